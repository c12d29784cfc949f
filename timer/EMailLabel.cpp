/*
 * Shows a mail address as a label that opens a mailto: link through OpenWithDesktop when a release
 * lands inside it. Colour and underline follow the pointer, and once it is clicked the visited
 * colour stays.
 */
#include "EMailLabel.h"

#include "CLabels.h"

#include <QMouseEvent>

namespace {
const QColor restColour(0, 0, 0);
const QColor hotColour(0, 0, 255);
const QColor visitedColour(128, 0, 0);
} // namespace

TEMailLabel::TEMailLabel(const QString &address, QWidget *parent) : QLabel(address, parent)
{
    setCursor(Qt::PointingHandCursor);
    setLook(restColour, false);
}

void TEMailLabel::setLook(const QColor &colour, bool underlined)
{
    QPalette text = palette();
    text.setColor(QPalette::WindowText, colour);
    setPalette(text);
    QFont look = font();
    look.setUnderline(underlined);
    setFont(look);
}

void TEMailLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // A release outside the label, after dragging off it, opens nothing and changes no look.
    if (!rect().contains(event->position().toPoint())) return;
    visited = true;
    setLook(visitedColour, true);
    OpenWithDesktop(QStringLiteral("mailto:") + text());
}

void TEMailLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    setLook(visited ? visitedColour : hotColour, true);
}

void TEMailLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    setLook(visited ? visitedColour : restColour, false);
}
