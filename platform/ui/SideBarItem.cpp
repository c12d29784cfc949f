/*
 * Paints and drives one side-bar line: an icon column when the bar shows images, then the caption
 * elided to fit, hot and underlined under the mouse, with a dotted frame while focused. Action
 * items copy caption, tool tip, enabled state and visibility from their action each time it
 * changes, while run-time items get theirs through setters. Both a mouse release and Space or
 * Enter go through click(), which triggers any action and then emits clicked().
 */
#include "SideBarItem.h"

#include "SideBar.h"
#include "SideBarTheme.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

namespace {

// An action's text as a caption: "&&" is an ampersand, a single "&" only marks the shortcut letter.
QString withoutMnemonic(const QString &text)
{
    QString caption;
    caption.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each '&' is skipped and the next character kept: "A&&B" gives "A&B" and "Save &As" gives
        // "Save As", while a final '&' stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        caption += text[i];
    }
    return caption;
}

} // namespace

SideBarItem::SideBarItem(SideBar *bar, QWidget *parent) : QWidget(parent), m_bar(bar)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void SideBarItem::bindAction(QAction *action)
{
    m_action = action;
    connect(action, &QAction::changed, this, &SideBarItem::followAction);
    followAction();
}

void SideBarItem::followAction()
{
    if (!m_action)
        return;
    setCaption(withoutMnemonic(m_action->text()));
    const QString tip = m_action->toolTip();
    // A tool tip equal to the caption adds nothing, so it is dropped.
    setToolTip(tip == m_caption ? QString() : tip);
    setEnabled(m_action->isEnabled());
    setHidden(!m_action->isVisible());
    update();
}

void SideBarItem::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    setAccessibleName(caption);
    updateGeometry();
    update();
}

void SideBarItem::setImageIndex(int index)
{
    m_imageIndex = index;
    update();
}

void SideBarItem::click()
{
    if (!isEnabled())
        return;
    // The triggered action may delete this item, so clicked() is emitted only if the item still
    // exists.
    QPointer<SideBarItem> self = this;
    if (m_action)
        m_action->trigger();
    if (self)
        emit clicked(this);
}

QIcon SideBarItem::picture() const
{
    if (!m_bar->showsImages())
        return {};
    // Run-time items look up their picture in the bar's image list by index.
    return m_action ? m_action->icon() : m_bar->images().icon(m_imageIndex);
}

int SideBarItem::textLeft() const
{
    return m_bar->showsImages() ? theme::ItemIcon + theme::Gap : 0;
}

QSize SideBarItem::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Tall enough for both text and icon: a 13-pixel font with images gives max(19, 20) = 20.
    const int height = qMax(metrics.height() + 6, m_bar->showsImages() ? theme::ItemIcon + 4 : 0);
    return {textLeft() + metrics.horizontalAdvance(m_caption) + 2, height};
}

QSize SideBarItem::minimumSizeHint() const
{
    // The minimum width is the icon column only; the caption is elided to whatever width is left.
    return {textLeft(), sizeHint().height()};
}

void SideBarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QIcon icon = picture();
    if (!icon.isNull())
        icon.paint(&painter, QRect(0, (height() - theme::ItemIcon) / 2, theme::ItemIcon, theme::ItemIcon),
                   Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    QFont text = font();
    const bool hot = m_hovered && isEnabled();
    text.setUnderline(hot);
    painter.setFont(text);
    // Disabled grey wins over hot, and hot wins over the bar's item colour.
    painter.setPen(!isEnabled() ? theme::Disabled : hot ? theme::Hot : m_bar->itemColor());
    const QRect textRect(textLeft(), 0, width() - textLeft(), height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_caption, Qt::ElideRight, textRect.width()));
    if (hasFocus()) {
        painter.setPen(QPen(m_bar->itemColor(), 1, Qt::DotLine));
        painter.drawRect(textRect.adjusted(-2, 1, -1, -2));
    }
}

void SideBarItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void SideBarItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void SideBarItem::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void SideBarItem::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    // A click needs both a left press and its release on the item; dragging off cancels it.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

void SideBarItem::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        click();
    else
        QWidget::keyPressEvent(event);
}

void SideBarItem::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace ui
