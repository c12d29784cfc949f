/*
 * Builds a side bar from a header widget above a body widget. The body holds the items in
 * m_itemsLayout, in the same order as m_items. The header reads caption, icon, font and roll state
 * back from its bar to size and paint itself, and a click on it toggles setRolledUp. Rolling up
 * hides the body. Setters for images, colour and font store the value and have every item
 * re-measure and repaint, since items read these from their bar.
 */
#include "SideBar.h"

#include "SideBarItem.h"
#include "SideBarTheme.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ui {

namespace {

// The bar's header: icon, caption and, on a rollable bar, the roll button; a click rolls the bar.
class SideBarHeader : public QWidget
{
public:
    explicit SideBarHeader(SideBar *bar) : QWidget(bar), m_bar(bar)
    {
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(m_bar->headerFont());
        // The header is at least the theme's height and taller for large fonts: a 13-pixel font
        // gives max(25, 23) = 25, a 20-pixel one gives 30.
        const int height = qMax(theme::HeaderHeight, metrics.height() + 10);
        // Width is icon, two gaps, caption and one more header height as room for the roll button.
        // The zero minimum lets layouts cut it, and the caption is then elided.
        return {theme::HeaderIcon + 2 * theme::Gap + metrics.horizontalAdvance(m_bar->caption()) + height, height};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The rounded shape reaches 4 pixels below the header and is clipped to it, so only the
        // top corners show round.
        shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 4), 4, 4);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, theme::HeaderLeft);
        gradient.setColorAt(1, theme::HeaderRight);
        painter.setClipRect(rect());
        painter.fillPath(shape, gradient);

        int left = theme::Gap;
        if (!m_bar->icon().isNull()) {
            const int side = qMin(theme::HeaderIcon, height() - 4);
            m_bar->icon().paint(&painter, QRect(left, (height() - side) / 2, side, side));
            left += side + theme::Gap;
        }
        const bool rollable = m_bar->isRollable();
        // The roll button's side is the header height less 8, e.g. 17 for a 25-pixel header; the
        // caption's width leaves it out.
        const int button = rollable ? height() - 8 : 0;
        const bool hot = rollable && underMouse();
        painter.setFont(m_bar->headerFont());
        painter.setPen(hot ? theme::Hot : theme::Caption);
        const QRect textRect(left, 0, width() - left - button - 2 * theme::Gap, height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(m_bar->caption(), Qt::ElideRight, textRect.width()));
        if (rollable)
            paintRollButton(painter, QRectF(width() - theme::Gap - button, 4, button, button), hot);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left release still inside the header toggles, so dragging off cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_bar->isRollable())
            m_bar->setRolledUp(!m_bar->isRolledUp());
        QWidget::mouseReleaseEvent(event);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }

private:
    // A round button with a double chevron: up to roll the items up, down to show them again.
    void paintRollButton(QPainter &painter, const QRectF &area, bool hot) const
    {
        painter.setPen(QPen(theme::HeaderRight.darker(115), 1));
        painter.setBrush(Qt::white);
        painter.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(QPen(hot ? theme::Hot : theme::Caption, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const QPointF centre = area.center();
        // For a 17-pixel button, half is 3.4 and the chevrons sit 2.55 above and below the centre,
        // each tip 3.4 from its ends. Rolled up (direction 1), the tips lie below the ends and
        // point down; otherwise they point up.
        const qreal half = area.width() / 5;
        const qreal direction = m_bar->isRolledUp() ? 1 : -1;
        for (const qreal offset : {-half * 0.75, half * 0.75}) {
            const qreal y = centre.y() + offset - direction * half / 2;
            const QPointF points[] = {{centre.x() - half, y}, {centre.x(), y + direction * half},
                                      {centre.x() + half, y}};
            painter.drawPolyline(points, 3);
        }
    }

    SideBar *m_bar;
};

} // namespace

SideBar::SideBar(const QString &caption, QWidget *parent)
    : QWidget(parent), m_caption(caption), m_itemColor(theme::Caption)
{
    // For queued connections and spies of itemClicked().
    qRegisterMetaType<SideBarItem *>();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new SideBarHeader(this);
    layout->addWidget(m_header);
    m_body = new QWidget(this);
    m_itemsLayout = new QVBoxLayout(m_body);
    m_itemsLayout->setContentsMargins(10, 6, 10, 8);
    m_itemsLayout->setSpacing(0);
    layout->addWidget(m_body);
}

void SideBar::setCaption(const QString &caption)
{
    m_caption = caption;
    m_header->updateGeometry();
    m_header->update();
}

void SideBar::setIcon(const QIcon &icon)
{
    m_icon = icon;
    m_header->update();
}

void SideBar::setRollable(bool rollable)
{
    m_rollable = rollable;
    m_header->setCursor(rollable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Unrolls first, so a fixed bar never stays hidden; setRolledUp refuses only to roll a fixed
    // bar up.
    if (!rollable)
        setRolledUp(false);
    m_header->update();
}

void SideBar::setRolledUp(bool rolledUp)
{
    // No signal is emitted for an unchanged state. A fixed bar can be unrolled but not rolled up.
    if (rolledUp == m_rolledUp || (rolledUp && !m_rollable))
        return;
    m_rolledUp = rolledUp;
    m_body->setVisible(!rolledUp);
    m_header->update();
    emit rolledUpChanged(rolledUp);
}

void SideBar::setShowImages(bool show)
{
    m_showImages = show;
    refreshItems();
}

void SideBar::setImages(const ImageList &images)
{
    m_images = images;
    refreshItems();
}

void SideBar::setItemColor(const QColor &color)
{
    m_itemColor = color;
    refreshItems();
}

QFont SideBar::headerFont() const
{
    // Without a font of its own, the bold font is derived on each call, so it follows later font
    // changes.
    if (m_ownHeaderFont)
        return m_headerFont;
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

void SideBar::setHeaderFont(const QFont &font)
{
    m_headerFont = font;
    m_ownHeaderFont = true;
    m_header->updateGeometry();
    m_header->update();
}

SideBarItem *SideBar::addActionItem(QAction *action)
{
    return insertActionItem(count(), action);
}

SideBarItem *SideBar::insertActionItem(int index, QAction *action)
{
    SideBarItem *item = insertNew(index);
    item->bindAction(action);
    // With the item as context, the connection goes away if the item goes first. removeItem
    // ignores an item that is no longer listed.
    connect(action, &QObject::destroyed, item, [this, item] { removeItem(item); });
    return item;
}

SideBarItem *SideBar::addItem(const QString &caption, int tag, int imageIndex)
{
    return insertItem(count(), caption, tag, imageIndex);
}

SideBarItem *SideBar::insertItem(int index, const QString &caption, int tag, int imageIndex)
{
    SideBarItem *item = insertNew(index);
    item->setCaption(caption);
    item->setTag(tag);
    item->setImageIndex(imageIndex);
    return item;
}

SideBarItem *SideBar::insertNew(int index)
{
    // Indices clamp: with 3 items, -2 inserts first and 9 appends at 3.
    index = qBound(0, index, count());
    auto *item = new SideBarItem(this, m_body);
    m_items.insert(index, item);
    m_itemsLayout->insertWidget(index, item);
    connect(item, &SideBarItem::clicked, this, &SideBar::itemClicked);
    return item;
}

void SideBar::removeItem(SideBarItem *item)
{
    // An item not in this bar, or already removed, is left alone.
    if (!m_items.removeOne(item))
        return;
    m_itemsLayout->removeWidget(item);
    // Hidden and disconnected at once, so the item neither shows nor emits itemClicked before
    // deleteLater deletes it.
    item->hide();
    item->disconnect(this);
    item->deleteLater();
}

void SideBar::clear()
{
    while (!m_items.isEmpty())
        removeItem(m_items.constLast());
}

int SideBar::indexOf(const SideBarItem *item) const
{
    return int(m_items.indexOf(const_cast<SideBarItem *>(item)));
}

SideBarItem *SideBar::findTag(int tag) const
{
    for (SideBarItem *item : m_items)
        if (item->tag() == tag)
            return item;
    return nullptr;
}

void SideBar::refreshItems()
{
    for (SideBarItem *item : std::as_const(m_items)) {
        item->updateGeometry();
        item->update();
    }
}

void SideBar::paintEvent(QPaintEvent *)
{
    // A rolled-up bar paints nothing; the header paints itself.
    if (m_body->isHidden())
        return;
    QPainter painter(this);
    const QRect body = m_body->geometry();
    painter.fillRect(body, theme::Body);
    painter.setPen(theme::Border);
    // The border starts one pixel above the body, over the header's edge. It is one pixel smaller
    // on the right and bottom because drawRect's outline reaches one pixel past the rectangle.
    painter.drawRect(body.adjusted(0, -1, -1, -1));
}

void SideBar::changeEvent(QEvent *event)
{
    // The header's default font and the items' fonts follow this font, so both are re-measured.
    if (event->type() == QEvent::FontChange) {
        m_header->updateGeometry();
        refreshItems();
    }
    QWidget::changeEvent(event);
}

} // namespace ui
