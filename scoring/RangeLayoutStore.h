#pragma once
// Storing the range layout dialog's work: the range size and every archer's lane, all or nothing. Every end
// of the competition transaction rebuilds the data module's archer list with new archer objects, so the
// dialog's placing is kept by archer number and put back on the new list.

#include "RangeLanes.h"

#include <QHash>
#include <QString>
#include <vector>

class TArcherList;
class TStringGrid;

// The archers of the two grids' rows (column 0 of the archers grid, column 1 of the range), every archer's
// lanes and the list's order.
class RangeLayoutState
{
public:
    RangeLayoutState(const TArcherList &list, const TStringGrid &archers, const TStringGrid &range);

    // Gives the archers of `list` (found by number) the lanes and order taken and puts them back on their
    // rows. A row whose archer is no longer in the list is emptied; archers new to it keep what they read
    // and go last.
    void restore(TArcherList &list, TStringGrid &archers, TStringGrid &range) const;

private:
    struct Lanes
    {
        QString lane;
        QString oldLane;
    };
    std::vector<qint32> m_order;
    QHash<qint32, Lanes> m_lanes;
    QHash<int, qint32> m_archersRows;
    QHash<int, qint32> m_rangeRows;
};

// Stores `range` in the competition row and the lane of every archer of the data module's list, and commits,
// in a transaction of its own. Empty on success. On any failure everything is rolled back, the grids and
// lanes are put back as they were, and the result says what could not be stored and why.
QString StoreRangeLayout(const RangeSize &range, TStringGrid &archers, TStringGrid &rangeGrid);
