#pragma once
// The range layout dialog: the size of the range (highest lane number and last position letter) and the
// archers' positions on it, placed by dragging them between the archers without a position and the range.
// OK stores the range size in the competition row and every archer's lane.

#include "RangeLanes.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QSplitter;
class QWidget;
class TArcher;
class TStringGrid;

namespace ui {
class ModalButton;
}

class TfrmRangeLayout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRangeLayout(QWidget *parent = nullptr);

    QWidget *Panel1;
    QLabel *lblRangeNoLetter;
    QLineEdit *edNoRange;
    QLineEdit *edRangeLetter;
    ui::ModalButton *dxBtnCreateRange;
    QWidget *Panel2;
    QLabel *lblArchers;
    ui::ModalButton *dxBtnReSort;
    TStringGrid *sgArchers;
    QSplitter *Splitter1;
    QWidget *Panel3;
    QLabel *lblRangeLayout;
    TStringGrid *sgRange;
    QWidget *Panel4;
    ui::ModalButton *dxBtnOK;
    ui::ModalButton *dxBtnCancel;

    void SetupRangeLayout();
    void FillRangeGrids();
    // The range row of a lane label on the range in the grid; -1 for a label that is no position of it.
    int LaneRow(const QString &lane) const;
    int FirstFreeArcherRow(const TStringGrid &grid) const;
    void MoveToArchers(int row);
    void ReplaceArchers();

    // `fromButton` false: the call from SetupRangeLayout, which asks nothing.
    void dxBtnCreateRangeClick(bool fromButton);
    void dxBtnReSortClick();
    void dxBtnOKClick();
    void dxBtnCancelClick();

    void sgArchersMouseDown(Qt::MouseButton button, int column, int row);
    bool sgArchersDragOver(QObject *source, int column, int row) const;
    void sgArchersDragDrop(QObject *source, int column, int row);
    void sgArchersEndDrag(QObject *target);
    void sgRangeMouseDown(Qt::MouseButton button, int column, int row);
    bool sgRangeDragOver(QObject *source, int column, int row) const;
    void sgRangeDragDrop(QObject *source, int column, int row);
    void sgRangeEndDrag(QObject *target);
    void sgRangeDrawCell(QPainter &painter, int column, int row, const QRect &rect) const;

    // The range last built in the grid (none before the first build).
    RangeSize builtRange() const { return m_built; }
    int dragCol() const { return DragCol; }
    int dragRow() const { return DragRow; }

private:
    void setUpGrid(TStringGrid *grid, bool range);
    // Widens the lane column as far as its longest label needs, or back to its own width.
    void fitLaneColumn();
    bool canBeginDrag(bool fromRange) const;
    // Refuses unusable edits with a message; the range they describe otherwise.
    bool editsUsable(RangeSize &range);
    void putOnRange(int row, TArcher *archer);
    void putOnArchers(int row, TArcher *archer);
    void clearRangeRow(int row);
    void clearArchersRow(int row);
    // Places an archer with a lane on its row when that row exists and is free.
    bool placeOnRange(TArcher *archer, const QString &lane);

    int DragCol = -1;
    int DragRow = -1;
    bool RangeDefined = false;
    RangeSize m_built;
};

// The dialog while ShowRangeLayout runs; null otherwise.
extern TfrmRangeLayout *frmRangeLayout;

// Opens the range layout on the data module's archers; the competition transaction is committed before
// and after, whatever closed the dialog.
void ShowRangeLayout();
