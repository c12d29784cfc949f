#pragma once
// For widget tests of grids: where a cell's check box is drawn, to click it as a user does, and Enter in a
// cell editor.

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QtTest>

namespace ui {

inline QPoint checkBoxCentre(QAbstractItemView &view, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = view.visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view).center();
}

// Presses Enter in a cell editor and lets the grid take its value, which it does after the key.
inline void enterInEditor(QWidget *editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace ui
