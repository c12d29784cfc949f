/*
 * Keeps text from being read as rich text: tool tips by escaping it, labels by setting the plain
 * format, and ElidedLabel by painting the text itself, cut with an ellipsis. ElidedLabel measures,
 * paints and picks its tool tip all through textRect, so the cut text and the tip always agree.
 */
#include "PlainText.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace ui {

QString plainToolTip(const QString &text)
{
    // Empty text gets no markup.
    if (text.isEmpty()) return {};
    // Rich text that holds the text escaped: shown exactly, blanks and line breaks kept.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setPlainText(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // An ignored width lets layouts give the label any width, even one below its hints.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::sizeHint() const
{
    return {minimumSizeHint().width(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // For example, a frame width of 1 and a margin of 2 give 6 pixels plus one ellipsis.
    const int frame = 2 * (frameWidth() + margin());
    return {frame + fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

QRect ElidedLabel::textRect() const
{
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Left-aligned text moves in by the indent or, without one, by half an "x" on a framed label.
    const int shift = indent() > 0
                          ? indent()
                          : (frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0);
    if (alignment() & Qt::AlignLeft) area.setLeft(area.left() + shift);
    return area;
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    // This paints only the frame, because QLabel's own painting would draw the uncut text.
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, textRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

bool ElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString shown = shownText();
        // The tip shows only while the text is cut. Returning true keeps QLabel from showing its
        // own tip.
        if (shown != text())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), plainToolTip(text()), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

} // namespace ui
