#pragma once
// What the range layout tests share: reading the grids, running the dialog as Tallyx does, dragging as the
// grids do, and another program holding an archer's row.

#include "Database.h"
#include "ModalButton.h"
#include "OpenCompetition.h"
#include "SqlStatement.h"
#include "StringGrid.h"
#include "TallyxSettings.h"
#include "Transaction.h"
#include "uRangeLayout.h"

#include <QtTest>

namespace {

const QString RangeC2 = "update COMPETITION set RANGELASTLETTER = 'C', RANGENUMBERLANES = 2";

// "label name" of every range row that holds an archer.
QStringList onRange(const TfrmRangeLayout &dialog)
{
    QStringList rows;
    for (int row = 1; row < dialog.sgRange->rows(); ++row) {
        if (dialog.sgRange->object(1, row))
            rows << dialog.sgRange->cell(0, row) + QLatin1Char(' ') + dialog.sgRange->cell(1, row);
    }
    return rows;
}

QStringList offRange(const TfrmRangeLayout &dialog)
{
    QStringList names;
    for (int row = 1; row < dialog.sgArchers->rows(); ++row) {
        if (TArcher *archer = dialog.sgArchers->object(0, row))
            names << archer->Name;
        else if (!dialog.sgArchers->cell(0, row).isEmpty())
            names << "text without archer";
    }
    return names;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

int rowOf(const TStringGrid &grid, int column, const QString &name)
{
    for (int row = 1; row < grid.rows(); ++row) {
        if (grid.object(column, row) && grid.object(column, row)->Name == name) return row;
    }
    return -1;
}

// The dialog as ShowRangeLayout fills it, without its modal loop.
std::unique_ptr<TfrmRangeLayout> filledDialog()
{
    dmTallyx->EndCompetitionTransaction(true);
    auto dialog = std::make_unique<TfrmRangeLayout>();
    dialog->SetupRangeLayout();
    dialog->FillRangeGrids();
    return dialog;
}

// Runs ShowRangeLayout; `inside` runs in its modal loop and then closes it with `button`. A failed check or a
// button that leaves the dialog open fails the test without hanging it.
void showRangeLayout(const std::function<void(TfrmRangeLayout &)> &inside, const char *button)
{
    bool ran = false;
    bool closed = true;
    QTimer::singleShot(0, [&] {
        if (!frmRangeLayout || !frmRangeLayout->isVisible()) return;
        inside(*frmRangeLayout);
        ran = !QTest::currentTestFailed();
        if (ran) frmRangeLayout->findChild<ui::ModalButton *>(QLatin1String(button))->click();
        if (frmRangeLayout->isVisible()) {
            closed = !ran;
            frmRangeLayout->done(QDialog::Rejected);
        }
    });
    ShowRangeLayout();
    QVERIFY(ran);
    QVERIFY2(closed, button);
    QVERIFY(!frmRangeLayout);
}

// Drags the archer of `fromRow` in `from` onto the range row `toRow`, as the grids call the handlers.
void dragOntoRange(TfrmRangeLayout &dialog, TStringGrid *from, int fromRow, int toRow)
{
    const bool fromRange = from == dialog.sgRange;
    if (fromRange)
        dialog.sgRangeMouseDown(Qt::LeftButton, 1, fromRow);
    else
        dialog.sgArchersMouseDown(Qt::LeftButton, 0, fromRow);
    QVERIFY(dialog.sgRangeDragOver(from, 1, toRow));
    dialog.sgRangeDragDrop(from, 1, toRow);
    if (fromRange)
        dialog.sgRangeEndDrag(dialog.sgRange);
    else
        dialog.sgArchersEndDrag(dialog.sgRange);
}

// Every archer of the data module's list as "name:lane", in ID order.
QStringList lanesInMemory()
{
    QMap<int, QString> lanes;
    for (const TArcher *archer : *dmTallyx->ArcherList)
        lanes.insert(archer->ID, archer->Name + QLatin1Char(':') + archer->Lane);
    return lanes.values();
}

// Every archer the grids hold is one of the data module's list as it is now.
bool gridsHoldListedArchers(const TfrmRangeLayout &dialog)
{
    for (int row = 1; row < dialog.sgRange->rows(); ++row) {
        if (TArcher *archer = dialog.sgRange->object(1, row);
            archer && dmTallyx->ArcherList->indexOf(archer) < 0)
            return false;
    }
    for (int row = 1; row < dialog.sgArchers->rows(); ++row) {
        if (TArcher *archer = dialog.sgArchers->object(0, row);
            archer && dmTallyx->ArcherList->indexOf(archer) < 0)
            return false;
    }
    return true;
}

// Another program's uncommitted change of one archer's row, as a table browser leaves it: the row stays
// locked until commit() or rollback().
class HeldArcherRow
{
public:
    HeldArcherRow(const QString &databasePath, int archerID)
    {
        m_database.setDatabaseName(QStringLiteral("localhost:") + databasePath);
        m_database.setUserName(TallyxSettings::databaseUser());
        m_database.setPassword(TallyxSettings::databasePassword());
        m_statement.setDatabase(&m_database);
        m_statement.setTransaction(&m_transaction);
        m_statement.setSql(
            {QStringLiteral("update ARCHER set USERDEF1 = 'held' where ARCHERID = %1").arg(archerID)});
        m_statement.execQuery();
    }
    ~HeldArcherRow()
    {
        if (m_transaction.active()) m_transaction.rollback();
    }
    void commit() { m_transaction.commit(); }
    void rollback() { m_transaction.rollback(); }

private:
    db::Database m_database;
    db::Transaction m_transaction{&m_database};
    db::SqlStatement m_statement;
};

// Every lane label of the grid reads in the lane column as it does in a column of ample width, and keeps at
// least `spare` pixels free before the cell's right edge: nothing of it is elided, clipped or touching. The
// grid draws each page of rows itself, odd and even lanes each their own way, at the width it gives a cell.
void checkEveryLabelReadable(TStringGrid *grid, int spare)
{
    const int width = grid->columnWidth(0);
    const int wideWidth = 300;
    for (int top = 1; top < grid->rows();) {
        grid->scrollTo(grid->model()->index(top - 1, 0), QAbstractItemView::PositionAtTop);
        int bottom = top;
        while (bottom + 1 < grid->rows() && grid->viewport()->rect().contains(grid->cellRect(0, bottom + 1)))
            ++bottom;
        const QRect first = grid->cellRect(0, top);
        const QRect page(first.topLeft(), grid->cellRect(0, bottom).bottomRight());
        const QImage narrow = grid->viewport()->grab(page).toImage();
        grid->setColumnWidth(0, wideWidth);
        const QImage wide = grid->viewport()->grab(page.adjusted(0, 0, wideWidth - width, 0)).toImage();
        grid->setColumnWidth(0, width);
        // The cell's rectangle leaves out the grid line.
        QVERIFY(first.width() < width && narrow.height() == wide.height() && wide.width() > wideWidth - 10);
        for (int row = top; row <= bottom; ++row) {
            const QString label = grid->cell(0, row);
            const int y0 = grid->cellRect(0, row).top() - first.top();
            for (int y = y0; y < y0 + first.height(); ++y) {
                const QRgb background = wide.pixel(wideWidth - 12, y);
                for (int x = 0; x < first.width(); ++x) {
                    if (narrow.pixel(x, y) != wide.pixel(x, y))
                        QFAIL(qPrintable(
                            QStringLiteral("%1 is drawn otherwise at %2, %3").arg(label).arg(x).arg(y - y0)));
                }
                for (int x = first.width() - spare; x < wideWidth - 15; ++x) {
                    if (wide.pixel(x, y) != background)
                        QFAIL(
                            qPrintable(QStringLiteral("%1 needs more than %2 pixels").arg(label).arg(width)));
                }
            }
        }
        top = bottom + 1;
    }
}

} // namespace
