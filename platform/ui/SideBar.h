#pragma once
// A side bar: a header with caption and icon above a list of items (SideBarItem). A rollable bar rolls its
// items up and down when its header is clicked; a fixed one always shows them. Bars are stacked from the
// top in a SideBarContainer.
//
//     auto *bar = new ui::SideBar(QStringLiteral("Competition"));
//     bar->setRollable(false);
//     bar->addActionItem(acNew);                          // follows acNew, runs it when clicked
//     bar->addItem(QStringLiteral("GERMANY"), 12, -1);    // caption, tag, image index
//     connect(bar, &ui::SideBar::itemClicked, this, ui::guarded(this, &TfrmAdmin::CountryItemClick));

#include "tallyxui_export.h"

#include "ImageList.h"

#include <QIcon>
#include <QList>
#include <QWidget>

class QAction;
class QVBoxLayout;

namespace ui {

class SideBarItem;

class TALLYXUI_EXPORT SideBar : public QWidget
{
    Q_OBJECT
public:
    explicit SideBar(const QString &caption = {}, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // The header's icon.
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon);

    // A rollable bar (the default) rolls up and down when its header is clicked; a fixed one never.
    bool isRollable() const { return m_rollable; }
    void setRollable(bool rollable);
    bool isRolledUp() const { return m_rolledUp; }
    void setRolledUp(bool rolledUp);

    // Whether items show pictures (the action's icon, or the run-time item's image); on by default.
    bool showsImages() const { return m_showImages; }
    void setShowImages(bool show);
    // The pictures of run-time items, by their image index.
    const ImageList &images() const { return m_images; }
    void setImages(const ImageList &images);
    // The colour of enabled items' text.
    QColor itemColor() const { return m_itemColor; }
    void setItemColor(const QColor &color);
    // The header's font; by default the bar's font in bold.
    QFont headerFont() const;
    void setHeaderFont(const QFont &font);

    // An item that follows `action` and runs it when clicked; it goes when the action is destroyed.
    SideBarItem *addActionItem(QAction *action);
    SideBarItem *insertActionItem(int index, QAction *action);
    // A run-time item; it reports clicks through itemClicked().
    SideBarItem *addItem(const QString &caption, int tag = 0, int imageIndex = -1);
    SideBarItem *insertItem(int index, const QString &caption, int tag = 0, int imageIndex = -1);
    // Takes the item out at once and deletes it later, so an item may be removed from its own click.
    void removeItem(SideBarItem *item);
    void clear();

    int count() const { return int(m_items.size()); }
    SideBarItem *item(int index) const { return m_items.value(index); }
    int indexOf(const SideBarItem *item) const;
    QList<SideBarItem *> items() const { return m_items; }
    // The first item with this tag, or null.
    SideBarItem *findTag(int tag) const;

signals:
    // Any item was clicked (after its action, if it has one, ran).
    void itemClicked(ui::SideBarItem *item);
    void rolledUpChanged(bool rolledUp);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    SideBarItem *insertNew(int index);
    void refreshItems();

    QString m_caption;
    QIcon m_icon;
    bool m_rollable = true;
    bool m_rolledUp = false;
    bool m_showImages = true;
    ImageList m_images;
    QColor m_itemColor;
    QFont m_headerFont;
    bool m_ownHeaderFont = false;
    QWidget *m_header;
    QWidget *m_body;
    QVBoxLayout *m_itemsLayout;
    QList<SideBarItem *> m_items;
};

} // namespace ui
