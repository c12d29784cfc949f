#pragma once
// A grid of text cells, each of which may carry an archer, addressed (column, row) with row 0 the fixed
// title row (shown as the column header). Drags start from a left press and are judged cell by cell by the
// window that owns the grid: it is asked whether a drag may start, whether a cell accepts it, what a drop
// does, and it is told how the drag ended.

#include <QTableWidget>

#include <functional>

class TArcher;

class TStringGrid : public QTableWidget
{
    Q_OBJECT
public:
    TStringGrid(int columns, QWidget *parent = nullptr);

    // Rows including the title row.
    int rows() const { return rowCount() + 1; }
    void setRows(int rows);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);
    TArcher *object(int column, int row) const;
    void setObject(int column, int row, TArcher *archer);
    // No text and no archer.
    bool cellEmpty(int column, int row) const;
    // The cell under a point of the viewport; -1, -1 outside the cells.
    void cellAt(const QPoint &viewportPos, int &column, int &row) const;
    // The cell's rectangle in the viewport.
    QRect cellRect(int column, int row) const;

    // A left or other button press on a cell.
    std::function<void(Qt::MouseButton button, int column, int row)> onMouseDown;
    // Whether the last press may start a drag.
    std::function<bool()> canBeginDrag;
    // Whether the cell accepts a drag from `source`.
    std::function<bool(QObject *source, int column, int row)> onDragOver;
    std::function<void(QObject *source, int column, int row)> onDragDrop;
    // The drag from this grid ended: `target` is the grid it was dropped on (null when refused or abandoned).
    std::function<void(QObject *target)> onEndDrag;
    // Paints over a cell after the grid has drawn it.
    std::function<void(QPainter &painter, int column, int row, const QRect &rect)> onDrawCell;

    // The drop target of the drag in progress, for the end of the drag.
    static QObject *lastDropTarget;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QTableWidgetItem *itemAt(int column, int row, bool create);
    bool accepts(QDropEvent *event);

    QPoint m_pressPos;
    bool m_pressed = false;
};
