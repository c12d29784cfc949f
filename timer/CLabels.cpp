/*
 * Draws a label as a web link and opens its address through the desktop when a click is released
 * over it. The text colour lives in the palette; whenever it changes while the label is at rest
 * (not pressed, pointer outside), fontChanged copies it into the link or visited colour of the
 * current state. The pressed and hot colours are shown with their flag raised first, so they are
 * not stored back as link colours.
 */
#include "CLabels.h"

#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>
#include <QUrl>

void OpenWithDesktop(const QString &target)
{
    QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

TOHUrlLabel::TOHUrlLabel(QWidget *parent) : QLabel(parent)
{
    setFontColor(QColor(0, 0, 255));
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    linkColor = QColor(0, 0, 255);
    aLinkColor = QColor(255, 0, 0);
    vLinkColor = QColor(0, 0, 128);
    hotColor = QColor(255, 0, 0);
    setCursor(Qt::PointingHandCursor);
}

QColor TOHUrlLabel::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TOHUrlLabel::setFontColor(const QColor &value)
{
    QPalette text = palette();
    text.setColor(QPalette::WindowText, value);
    setPalette(text);
    // Setting the same colour again raises no change event, but still counts as a change of the font.
    fontChanged();
}

void TOHUrlLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Covers palettes set from outside, which fontChanged takes as the new link colour of the
    // state.
    if (event->type() == QEvent::PaletteChange) fontChanged();
}

void TOHUrlLabel::fontChanged()
{
    // Pressed and hot colours last only for the moment; storing them would replace the colour the
    // label returns to.
    if (LinkPressed || MouseInside) return;
    if (LinkVisited)
        vLinkColor = FontColor();
    else
        linkColor = FontColor();
}

void TOHUrlLabel::setLinkColor(const QColor &value)
{
    if (value == linkColor) return;
    // Unvisited, the link colour is the one on screen: setFontColor shows it and fontChanged
    // stores it in linkColor.
    if (!LinkVisited)
        setFontColor(value);
    else
        linkColor = value;
}

void TOHUrlLabel::setVLinkColor(const QColor &value)
{
    if (value == vLinkColor) return;
    if (!LinkVisited)
        vLinkColor = value;
    else
        setFontColor(value);
}

void TOHUrlLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    // Raised before the colour changes, so fontChanged keeps the pressed colour out of linkColor.
    LinkPressed = true;
    setFontColor(aLinkColor);
}

void TOHUrlLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    const QPointF at = event->position();
    // The position is local, so the label's rectangle, edges included, decides whether the release
    // counts.
    const bool inside = at.x() >= 0 && at.x() <= width() && at.y() >= 0 && at.y() <= height();
    // A release over the label opens it only after a press on it; one outside puts the resting
    // colour back.
    if (inside && LinkPressed) {
        LinkVisited = true;
        setFontColor(vLinkColor);
        OpenWithDesktop(url.isEmpty() ? text() : url);
    } else if (!inside) {
        setFontColor(LinkVisited ? vLinkColor : linkColor);
    }
    LinkPressed = false;
}

void TOHUrlLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    // Set before the colour changes, so the hot colour is not taken as the new link colour.
    MouseInside = true;
    setFontColor(LinkPressed ? aLinkColor : hotColor);
}

void TOHUrlLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    setFontColor(LinkVisited ? vLinkColor : linkColor);
    MouseInside = false;
}
