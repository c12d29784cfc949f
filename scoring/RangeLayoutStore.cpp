/*
 * Stores the range layout dialog's result in one transaction and keeps the dialog's grids usable
 * across the transaction's end. A RangeLayoutState is taken from the current archer list and both
 * grids before anything else. Ending the transaction replaces the list's archer objects, so
 * restore copies the saved lanes and order onto the new objects by ID and rebinds each grid row to
 * the new object. StoreRangeLayout calls restore after the opening commit, and again after a
 * rollback, so the grids are left pointing at the archers of the rebuilt list.
 */
#include "RangeLayoutStore.h"

#include "ArcherSorting.h"
#include "StoreFailure.h"
#include "StringGrid.h"
#include "uTallyxData.h"

#include <climits>

namespace {

QHash<int, qint32> archersOfRows(const TStringGrid &grid, int column)
{
    QHash<int, qint32> rows;
    // Row 0 is the header row and is skipped. Only rows holding an archer object are recorded,
    // keyed by row number.
    for (int row = 1; row < grid.rows(); ++row) {
        if (const TArcher *archer = grid.object(column, row)) rows.insert(row, archer->ID);
    }
    return rows;
}

// The eight values of a row start at `column`.
void rebind(TStringGrid &grid, int column, const QHash<int, qint32> &rows, const TArcherList &list)
{
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        TArcher *archer = list.FindByID(it.value());
        grid.setObject(column, it.key(), archer);
        if (archer) continue;
        // When an archer is no longer in the list, its row keeps a null object and blank cells.
        for (int c = column; c < column + 8; ++c)
            grid.setCell(c, it.key(), QString());
    }
}

} // namespace

RangeLayoutState::RangeLayoutState(const TArcherList &list, const TStringGrid &archers,
                                   const TStringGrid &range)
    : m_archersRows(archersOfRows(archers, 0)), m_rangeRows(archersOfRows(range, 1))
{
    for (const TArcher *archer : list) {
        m_order.push_back(archer->ID);
        m_lanes.insert(archer->ID, {archer->Lane, archer->oldLane});
    }
}

void RangeLayoutState::restore(TArcherList &list, TStringGrid &archers, TStringGrid &range) const
{
    QHash<qint32, int> position;
    for (size_t i = 0; i < m_order.size(); ++i)
        position.insert(m_order[i], int(i));
    for (TArcher *archer : list) {
        const auto lanes = m_lanes.constFind(archer->ID);
        if (lanes == m_lanes.cend()) continue;
        archer->Lane = lanes->lane;
        archer->oldLane = lanes->oldLane;
    }
    StableSort(list, [&position](const TArcher *first, const TArcher *second) {
        return position.value(first->ID, INT_MAX) < position.value(second->ID, INT_MAX) ? -1 : 0;
    });
    rebind(archers, 0, m_archersRows, list);
    rebind(range, 1, m_rangeRows, list);
}

QString StoreRangeLayout(const RangeSize &range, TStringGrid &archers, TStringGrid &rangeGrid)
{
    // The snapshot must be taken before the transaction ends, while the list and the grids still
    // point at the same objects.
    const RangeLayoutState layout(*dmTallyx->ArcherList, archers, rangeGrid);
    const QString nothing = QStringLiteral("Nothing of the range layout was stored. ");
    QString failed = QStringLiteral("The range layout was not stored");
    QString lockedBy;
    try {
        // A transaction of its own, which sees what others committed while the dialog was open and whose
        // rollback takes back nothing but this store. What the opening cleared is committed here.
        dmTallyx->EndCompetitionTransaction(true);
        // Restore runs on the list rebuilt by the commit, so the lanes saved below are the
        // dialog's, not the ones just read from the database.
        layout.restore(*dmTallyx->ArcherList, archers, rangeGrid);
        failed = nothing + QStringLiteral("The range size could not be stored");
        // Each step sets failed and lockedBy before it runs, so the catch reports the step that
        // threw and what a lock conflict would concern.
        lockedBy = QStringLiteral("the competition");
        db::Query &competition = dmTallyx->IBQryCompetition;
        competition.edit();
        competition.fieldByName(QStringLiteral("RANGELASTLETTER")).setAsString(QString(range.lastLetter));
        competition.fieldByName(QStringLiteral("RANGENUMBERLANES")).setAsInteger(range.lanes);
        competition.post();
        lockedBy = QStringLiteral("this archer");
        for (TArcher *archer : *dmTallyx->ArcherList) {
            // The message is set per archer before the save, so a throw names that archer and its
            // lane.
            failed = nothing +
                     QStringLiteral("The lane of \"%1\" (%2) could not be stored")
                         .arg(archer->Name, archer->Lane.isEmpty() ? QStringLiteral("none") : archer->Lane);
            archer->SaveLaneToDatabase();
        }
        // A failing commit is reported with the plain message, without the "Nothing ... was
        // stored" prefix and with no lock owner.
        failed = QStringLiteral("The range layout was not stored");
        lockedBy.clear();
        dmTallyx->IBTransCompetition.commit();
        return {};
    } catch (...) {
        const QString message =
            StoreFailureMessage(failed, QStringLiteral("press Cancel to leave it"), lockedBy);
        try {
            // Rolling back also rebuilds the archer list, which is why the grids are restored once
            // more below.
            dmTallyx->EndCompetitionTransaction(false);
        } catch (...) {
            // The store's own error is the one to report; the next OK connects and reopens again.
        }
        layout.restore(*dmTallyx->ArcherList, archers, rangeGrid);
        return message;
    }
}
