/*
 * Addresses a QTableWidget as (column, row) with row 0 mapped to the horizontal header items, so
 * grid row r is table row r - 1. A cell's text and its archer pointer share one item, which is
 * created only when something non-empty is stored. A left press records where it happened; once
 * the pointer has moved the drag distance and the owner's canBeginDrag agrees, a drag carrying
 * only a private format starts. Each receiving grid judges every cell through accepts before
 * onDragDrop runs, and records itself in the static lastDropTarget. The source reads that after
 * exec returns, to tell onEndDrag where the drag went.
 */
#include "StringGrid.h"

#include "ErrorHandling.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

// Shared by every grid: the grid that takes a drop sets it, and the grid that began the drag reads
// and clears it. This lets a drag between two grids report its target.
QObject *TStringGrid::lastDropTarget = nullptr;

namespace {

// The archer is kept as void*, so TArcher needs no metatype; the item only points at it.
constexpr int ArcherRole = Qt::UserRole + 1;
// The payload stays empty: the format only marks the drag as one of these grids', and the owner
// works out what moves from `source`.
const QString DragFormat = QStringLiteral("application/x-tallyx-grid-cell");

// Draws a cell the grid's own way, then lets the window paint over it.
class CellPainter : public QStyledItemDelegate
{
public:
    explicit CellPainter(TStringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // Row + 1 gives the callback the same row numbers as cell(); save/restore keeps its pen
        // and brush out of the next cell's drawing.
        if (!m_grid->onDrawCell) return;
        painter->save();
        m_grid->onDrawCell(*painter, index.column(), index.row() + 1, option.rect);
        painter->restore();
    }

private:
    TStringGrid *m_grid;
};

} // namespace

TStringGrid::TStringGrid(int columns, QWidget *parent) : QTableWidget(0, columns, parent)
{
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setDragDropMode(NoDragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(15);
    verticalHeader()->setMinimumSectionSize(10);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setWordWrap(false);
    setItemDelegate(new CellPainter(this));
    // Header items are made up front, so row 0 always has an item and setCell(column, 0, ...)
    // changes the title.
    for (int column = 0; column < columns; ++column)
        setHorizontalHeaderItem(column, new QTableWidgetItem);
}

void TStringGrid::setRows(int rows)
{
    // The count includes the title row, so setRows(5) gives 4 table rows; 1 or less leaves only
    // the title.
    setRowCount(std::max(rows - 1, 0));
}

QTableWidgetItem *TStringGrid::itemAt(int column, int row, bool create)
{
    // Out-of-range addresses, including the -1s from cellAt, give null, so getters read empty and
    // setters do nothing.
    if (column < 0 || column >= columnCount() || row < 0 || row >= rows()) return nullptr;
    if (row == 0) return horizontalHeaderItem(column);
    QTableWidgetItem *cellItem = item(row - 1, column);
    if (!cellItem && create) {
        cellItem = new QTableWidgetItem;
        // The flags leave out ItemIsEditable; cells change only through setCell and setObject.
        cellItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row - 1, column, cellItem);
    }
    return cellItem;
}

QString TStringGrid::cell(int column, int row) const
{
    // With create false, itemAt adds no item, so reading leaves the table as it was.
    const QTableWidgetItem *cellItem = const_cast<TStringGrid *>(this)->itemAt(column, row, false);
    return cellItem ? cellItem->text() : QString();
}

void TStringGrid::setCell(int column, int row, const QString &text)
{
    // Empty text on a cell without an item creates none; on an existing item it clears the text
    // and keeps any archer.
    if (QTableWidgetItem *cellItem = itemAt(column, row, !text.isEmpty())) cellItem->setText(text);
}

TArcher *TStringGrid::object(int column, int row) const
{
    const QTableWidgetItem *cellItem = const_cast<TStringGrid *>(this)->itemAt(column, row, false);
    return cellItem ? static_cast<TArcher *>(cellItem->data(ArcherRole).value<void *>()) : nullptr;
}

void TStringGrid::setObject(int column, int row, TArcher *archer)
{
    // The title row carries no archer. A null archer on a cell without an item creates none; on an
    // existing item it clears the stored pointer.
    if (row == 0) return;
    if (QTableWidgetItem *cellItem = itemAt(column, row, archer != nullptr))
        cellItem->setData(ArcherRole, archer ? QVariant::fromValue<void *>(archer) : QVariant());
}

bool TStringGrid::cellEmpty(int column, int row) const
{
    return cell(column, row).isEmpty() && !object(column, row);
}

void TStringGrid::cellAt(const QPoint &viewportPos, int &column, int &row) const
{
    const QModelIndex index = indexAt(viewportPos);
    column = index.isValid() ? index.column() : -1;
    // The header is not part of the viewport, so a valid index always gives row 1 or more.
    row = index.isValid() ? index.row() + 1 : -1;
}

QRect TStringGrid::cellRect(int column, int row) const
{
    return visualRect(model()->index(row - 1, column));
}

void TStringGrid::mousePressEvent(QMouseEvent *event)
{
    QTableWidget::mousePressEvent(event);
    int column = -1, row = -1;
    // Outside the cells onMouseDown gets -1, -1; m_pressed is set only for the left button.
    cellAt(event->position().toPoint(), column, row);
    m_pressed = event->button() == Qt::LeftButton;
    m_pressPos = event->position().toPoint();
    if (onMouseDown) onMouseDown(event->button(), column, row);
}

void TStringGrid::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is Manhattan: with a drag distance of 10, a press at (5,5) and a move to (12,9)
    // give 7 + 4 = 11, so a drag starts.
    const bool dragging =
        m_pressed && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance();
    if (!dragging || !canBeginDrag || !canBeginDrag()) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    // Cleared so that one press starts at most one drag.
    m_pressed = false;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(DragFormat, QByteArray());
    drag->setMimeData(data);
    // It is reset before the blocking exec so that an earlier drag's target cannot count. A target
    // is kept only when the drop ended as a move.
    lastDropTarget = nullptr;
    const Qt::DropAction result = drag->exec(Qt::MoveAction);
    QObject *target = result == Qt::MoveAction ? lastDropTarget : nullptr;
    lastDropTarget = nullptr;
    if (onEndDrag) ui::runGuarded([&] { onEndDrag(target); });
}

bool TStringGrid::accepts(QDropEvent *event)
{
    // Drags from outside these grids, and a grid without onDragOver, accept nothing.
    if (!event->mimeData()->hasFormat(DragFormat) || !onDragOver) return false;
    int column = -1, row = -1;
    cellAt(event->position().toPoint(), column, row);
    return column >= 0 && onDragOver(event->source(), column, row);
}

void TStringGrid::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is always allowed; each cell decides as the pointer moves over it.
    if (event->mimeData()->hasFormat(DragFormat))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TStringGrid::dragMoveEvent(QDragMoveEvent *event)
{
    if (accepts(event)) {
        // Setting the move action here is what lets the source's exec return Qt::MoveAction.
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TStringGrid::dropEvent(QDropEvent *event)
{
    if (!accepts(event)) {
        event->ignore();
        return;
    }
    int column = -1, row = -1;
    cellAt(event->position().toPoint(), column, row);
    QObject *source = event->source();
    // Only when runGuarded returns true does the drop count and this grid become lastDropTarget.
    // Otherwise the source's onEndDrag gets null.
    if (ui::runGuarded([&] { onDragDrop(source, column, row); })) {
        lastDropTarget = this;
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}
