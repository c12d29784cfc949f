/*
 * Builds individual result lists and writes them as HTML. A list name is turned into its stored
 * filter, and the archers the filter selects are read. Their arrow statistics are summed by one
 * grouped query, or archer by archer through ReadArcherStatistics. The archers are then sorted and
 * moved into a TArcherList, and places and round columns are derived from that list alone, so
 * ResultPlaces and WriteResultRows expect SortByRanking's order. The data module's queries are
 * shared state: each list reselects IBQryArcherForResultLists and moves the result-list query's
 * current row.
 */
#include "IndividualResult.h"

#include "PrintoutHtml.h"
#include "Query.h"
#include "Transaction.h"
#include "uTallyxData.h"

#include <QHash>

#include <algorithm>

namespace {

// The statistics of the arrows, one row per archer and round: of the archers given, or of every archer.
// POINTS is read through a derived table that renames its columns, since dialect 1 cannot name the column
// CROSS. The X flag counts as the data layer reads it (first letter T, t, Y or y); the usual T and F are
// tested first.
QString statisticsSql(const QList<qint32> &archerIDs)
{
    // With no IDs the query has no WHERE and sums the arrows of every archer; the caller drops the
    // rows of archers it did not read.
    QString where;
    if (!archerIDs.isEmpty()) {
        QStringList numbers;
        for (qint32 id : archerIDs)
            numbers << QString::number(id);
        where = QStringLiteral("WHERE P.PARCHER IN (%1) ").arg(numbers.join(QLatin1Char(',')));
    }
    return QStringLiteral(
               "SELECT P.PARCHER, P.ROUNDNO, SUM(P.POINT), SUM(CASE WHEN P.POINT > 0 THEN 1 ELSE 0 END), "
               "SUM(CASE WHEN P.POINT = 10 THEN 1 ELSE 0 END), "
               "SUM(CASE WHEN P.XFLAG = 'F' THEN 0 WHEN P.XFLAG = 'T' THEN 1 "
               "WHEN SUBSTRING(P.XFLAG FROM 1 FOR 1) IN ('T', 't', 'Y', 'y') THEN 1 ELSE 0 END), "
               "SUM(CASE WHEN P.POINT = 9 THEN 1 ELSE 0 END) "
               "FROM (SELECT * FROM POINTS) P (PARCHER, ROUNDNO, ARROWNO, POINT, XFLAG, EMPTYSCORE) "
               "%1GROUP BY P.PARCHER, P.ROUNDNO")
        .arg(where);
}

// Every archer the filter selects, read from the result-list query without arrows.
std::vector<RankedArcher> readArchers(TdmTallyx &dm, const QString &filter, bool withArrows)
{
    dm.SelectResultListArchers(filter);
    db::Query &rows = dm.IBQryArcherForResultLists;
    std::vector<RankedArcher> archers;
    archers.reserve(size_t(rows.recordCount()));
    for (rows.first(); !rows.eof(); rows.next()) {
        RankedArcher ranked;
        // Each archer is read from the shared query's current row, so the loop must set the row
        // before ReadArcherInDatabase.
        ranked.archer = std::make_unique<TArcher>();
        ranked.archer->dataset = &rows;
        ranked.archer->pointsDataset = &dm.IBQryPoints;
        ranked.archer->ReadArcherInDatabase(-1, withArrows, &dm);
        if (withArrows) ranked.archer->FillStatistics();
        ranked.countryNumber = rows.fieldByName(QStringLiteral("COUNTRYNUMBER")).asInteger();
        archers.push_back(std::move(ranked));
    }
    return archers;
}

// Inserts the round's sum keeping RoundPoints ascending by round number; an equal number goes
// after those already there. Example: rounds 1 and 3 present, round 2 arrives: at starts at 2,
// RoundPoints[1] holds 3 > 2 so at becomes 1, and the list reads 1, 2, 3.
void addRound(TArcher &archer, qint32 round, qint32 points)
{
    auto entry = std::make_unique<TRoundPoints>();
    entry->RoundNo = round;
    entry->Points = points;
    int at = archer.RoundPoints.count();
    while (at > 0 && archer.RoundPoints[at - 1]->RoundNo > round)
        --at;
    archer.RoundPoints.insert(at, std::move(entry));
}

// A case-sensitive comparison of UTF-16 code units that ignores the locale, so the tie order does
// not change with the system's settings.
int byteOrder(const QString &first, const QString &second)
{
    return QString::compare(first, second, Qt::CaseSensitive);
}

} // namespace

std::optional<QString> ResultListFilter(db::Query &lists, const QString &listName)
{
    // Opens the list query on first use; locate leaves it on the row found, which is where
    // LISTFILTER is read.
    if (!lists.active()) lists.open();
    if (!lists.locate(QStringLiteral("LISTNAME"), listName, db::LocateOption::CaseInsensitive))
        return std::nullopt;
    return lists.fieldByName(QStringLiteral("LISTFILTER")).asString();
}

std::vector<RankedArcher> QueryArcherStatistics(TdmTallyx &dm, const QString &filter, int lookedUpArchers)
{
    std::vector<RankedArcher> archers = readArchers(dm, filter, false);
    QHash<qint32, TArcher *> byID;
    for (const RankedArcher &ranked : archers)
        byID.insert(ranked.archer->ID, ranked.archer.get());
    // No archers selected: no statistics query is run.
    if (byID.isEmpty()) return archers;

    db::Transaction transaction(&dm.IBDBCompetition);
    db::Query statistics;
    statistics.setDatabase(&dm.IBDBCompetition);
    statistics.setTransaction(&transaction);
    // Up to lookedUpArchers IDs (100 by default) go into an IN list; above that the query runs
    // over every archer's arrows. Each result row is one archer and one round.
    statistics.setSql({statisticsSql(byID.size() <= lookedUpArchers ? byID.keys() : QList<qint32>())});
    statistics.open();
    for (statistics.first(); !statistics.eof(); statistics.next()) {
        TArcher *archer = byID.value(statistics.field(0).asInteger());
        // Skips rows of archers the filter did not select, which the pass without a WHERE returns.
        if (!archer) continue;
        const qint32 points = statistics.field(2).asInteger();
        // Each round's row adds to the archer's totals, so TotalPoints ends as the sum of the
        // round sums.
        archer->TotalPoints += points;
        archer->Hits += statistics.field(3).asInteger();
        archer->Tens += statistics.field(4).asInteger();
        archer->Crosses += statistics.field(5).asInteger();
        archer->Nines += statistics.field(6).asInteger();
        addRound(*archer, statistics.field(1).asInteger(), points);
    }
    statistics.close();
    transaction.commit();
    return archers;
}

std::vector<RankedArcher> ReadArcherStatistics(TdmTallyx &dm, const QString &filter)
{
    return readArchers(dm, filter, true);
}

void SortByRanking(std::vector<RankedArcher> &archers)
{
    // First a total order by name, country and ID. The stable sort by ranking below keeps that
    // order among archers that CompareArcherRanking finds equal.
    std::sort(archers.begin(), archers.end(), [](const RankedArcher &a, const RankedArcher &b) {
        if (const int order = byteOrder(a.archer->Name, b.archer->Name)) return order < 0;
        if (const int order = byteOrder(a.archer->Country, b.archer->Country)) return order < 0;
        return a.archer->ID < b.archer->ID;
    });
    std::stable_sort(archers.begin(), archers.end(), [](const RankedArcher &a, const RankedArcher &b) {
        return CompareArcherRanking(a.archer.get(), b.archer.get()) < 0;
    });
}

std::unique_ptr<TArcherList> ToArcherList(std::vector<RankedArcher> archers)
{
    auto list = std::make_unique<TArcherList>();
    for (RankedArcher &ranked : archers)
        list->add(std::move(ranked.archer));
    return list;
}

std::unique_ptr<TArcherList> BuildIndividualResult(TdmTallyx &dm, const QString &listName)
{
    const std::optional<QString> filter = ResultListFilter(dm.IBQryResultListsIndividual, listName);
    // An unknown list name gives an empty list, which WriteIndividualResultsHtml skips.
    if (!filter) return std::make_unique<TArcherList>();
    std::vector<RankedArcher> archers = QueryArcherStatistics(dm, *filter);
    SortByRanking(archers);
    return ToArcherList(std::move(archers));
}

std::vector<Place> ResultPlaces(const TArcherList &list)
{
    // A tied archer takes the place of the one above, so a run of ties keeps its first member's
    // place, while the next archer's place counts everyone above. Example: second and third equal:
    // places 1, 2, 2, 4, the middle two marked shared.
    std::vector<Place> places(size_t(list.count()));
    for (int i = 0; i < list.count(); ++i) {
        const bool tiesAbove = i > 0 && CompareArcherRanking(list[i - 1], list[i]) == 0;
        const bool tiesBelow = i + 1 < list.count() && CompareArcherRanking(list[i], list[i + 1]) == 0;
        places[size_t(i)].place = tiesAbove ? places[size_t(i - 1)].place : i + 1;
        places[size_t(i)].shared = tiesAbove || tiesBelow;
    }
    return places;
}

QList<qint32> RoundColumns(const TArcherList &list)
{
    QList<qint32> rounds;
    for (const TArcher *archer : list) {
        for (const TRoundPoints *round : archer->RoundPoints) {
            if (!rounds.contains(round->RoundNo)) rounds.append(round->RoundNo);
        }
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds;
}

void WriteResultRows(HtmlOutput &out, const TArcherList &list, const QList<qint32> &rounds)
{
    const std::vector<Place> places = ResultPlaces(list);
    for (int i = 0; i < list.count(); ++i) {
        const TArcher *archer = list[i];
        out.line(QStringLiteral("<tr>"));
        out.line(places[size_t(i)].shared ? "<td><b>%d</b></td>" : "<td>%d</td>", places[size_t(i)].place);
        out.line("<td>%s</td>", archer->Lane);
        out.line("<td>%s</td>", archer->Name);
        out.line("<td>%s</td>", archer->Country);
        for (qint32 round : rounds) {
            // A round the archer has no entry for prints 0; with more than one entry for a round,
            // the last one's points are printed.
            qint32 points = 0;
            for (const TRoundPoints *entry : archer->RoundPoints) {
                if (entry->RoundNo == round) points = entry->Points;
            }
            out.line("<td>%d</td>", points);
        }
        out.line("<td>%d</td>", archer->TotalPoints);
        out.line("<td>%d</td>", archer->Hits);
        out.line("<td>%d</td>", archer->Tens);
        out.line("<td>%d</td>", archer->Nines);
        out.line(QStringLiteral("</tr>"));
    }
}

void WriteIndividualSection(HtmlOutput &out, const QString &listName, const TArcherList &list)
{
    out.line("<B><FONT SIZE=4><P>Result list for %s</P></B></FONT>", listName);
    const QList<qint32> rounds = RoundColumns(list);
    // These cells must match WriteResultRows one for one: four archer columns, one per round of
    // the same rounds list, then Total, Hits, Tens and Nines.
    QList<HeaderCell> header{{4, QStringLiteral("No.")},
                             {5, QStringLiteral("Lane")},
                             {35, QStringLiteral("Name")},
                             {19, QStringLiteral("Country")}};
    for (qint32 round : rounds)
        header.append({4, QStringLiteral("Round %1").arg(round)});
    header += {{4, QStringLiteral("Total")},
               {4, QStringLiteral("Hits")},
               {4, QStringLiteral("Tens")},
               {4, QStringLiteral("Nines")}};
    WriteTableHead(out, header);
    WriteResultRows(out, list, rounds);
    WriteResultTableEnd(out);
}

void WriteIndividualResultsHtml(HtmlOutput &out, TdmTallyx &dm, const PageHead &head,
                                const QStringList &listNames)
{
    WritePageHead(out, QStringLiteral("Result Lists"), head, true);
    for (const QString &listName : listNames) {
        // Each list is rebuilt from the database; a list that is unknown or selects nobody writes
        // no heading and no table.
        const std::unique_ptr<TArcherList> list = BuildIndividualResult(dm, listName);
        if (!list->isEmpty()) WriteIndividualSection(out, listName, *list);
    }
    WritePageFoot(out);
}
