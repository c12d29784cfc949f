#pragma once
// Individual result lists: the archers of a result-list definition with their statistics, in ranking order,
// and their rows with places (archers equal on every ranking key share a place, printed bold).

#include "uTallyxClasses.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class HtmlOutput;
struct PageHead;
class TdmTallyx;
namespace db {
class Query;
}

// The LISTFILTER of the list of that name in `lists` (letter case ignored); none when there is no such list.
std::optional<QString> ResultListFilter(db::Query &lists, const QString &listName);

// An archer of a built list with the number of his country, which the teams are formed by.
struct RankedArcher
{
    std::unique_ptr<TArcher> archer;
    qint32 countryNumber = 0;
};

// The archers that `filter` selects (every archer when empty), read with their statistics and round sums
// through one aggregate query over their arrows. Only the statistics the lists use are filled: TotalPoints,
// Hits, Tens, Crosses, Nines and RoundPoints. Up to `lookedUpArchers` archers are looked up through the key
// of POINTS; for more, one pass over every arrow is faster, and arrows of archers not on the list are passed
// over.
std::vector<RankedArcher> QueryArcherStatistics(TdmTallyx &dm, const QString &filter,
                                                int lookedUpArchers = 100);
// The same archers read one by one with all their arrows, the slow way; kept to check the query against.
std::vector<RankedArcher> ReadArcherStatistics(TdmTallyx &dm, const QString &filter);

// Sorts into ranking order. Archers equal on every ranking key keep a reproducible order: by name, then
// country name, then archer ID.
void SortByRanking(std::vector<RankedArcher> &archers);
std::unique_ptr<TArcherList> ToArcherList(std::vector<RankedArcher> archers);

// The ranked archers of the individual list of that name; empty when there is no such list.
std::unique_ptr<TArcherList> BuildIndividualResult(TdmTallyx &dm, const QString &listName);

// The place of each archer of a ranked list: one more than the archers ranked strictly above; `shared` when
// another archer has the same place.
struct Place
{
    int place = 0;
    bool shared = false;
};
std::vector<Place> ResultPlaces(const TArcherList &list);

// The round numbers that get a column: every round any archer of the list has arrows in, ascending.
QList<qint32> RoundColumns(const TArcherList &list);

// The rows of one individual table; a round the archer has no arrows in is written as 0.
void WriteResultRows(HtmlOutput &out, const TArcherList &list, const QList<qint32> &rounds);
// The whole section of one list: heading, table with header and rows, and the breaks after it.
void WriteIndividualSection(HtmlOutput &out, const QString &listName, const TArcherList &list);

// A whole file of individual result lists: page head, one section per list that yields archers, page foot.
void WriteIndividualResultsHtml(HtmlOutput &out, TdmTallyx &dm, const PageHead &head,
                                const QStringList &listNames);
