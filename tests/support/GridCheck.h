#pragma once
// For widget tests: where a grid cell's check box is drawn, to click it as a user does.

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace ui {

inline QPoint checkBoxCentre(QAbstractItemView &view, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = view.visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view).center();
}

} // namespace ui
