// Run by hand: the individual and team result lists of 1000 archers with 144 arrows each, from the data
// module to the written HTML file, beside the lower bound measured in the same run: one query that returns
// every archer's total, hits, tens, X and nines ordered by the ranking.
//   TALLYX_TEST_DBDIR=<a folder the server can write> build/scoring/bench/results_bench [--slow]
// --slow also times reading every archer with his arrows one by one.

#include "CompetitionFixture.h"
#include "IndividualResult.h"
#include "PrintoutHtml.h"
#include "Query.h"
#include "TeamResult.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int Archers = 1000;

QStringList seed()
{
    QStringList sql{"insert into RESULTLISTS values ('All', '', 'INDIVIDUAL')",
                    "insert into RESULTLISTS values ('Teams', '', 'TEAM')"};
    for (int country = 1; country <= 40; ++country)
        sql << QStringLiteral("insert into COUNTRY (COUNTRYNUMBER, NAME) values (%1, 'Country %1')")
                   .arg(country);
    // 4 rounds of 36 arrows; values 5 to 10 spread so that some archers tie.
    sql << QStringLiteral(
               "INSERT INTO ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE, ENABLETEAM, LANENO, LANELETTER) "
               "WITH RECURSIVE N AS (SELECT CAST(1 AS INTEGER) AS I FROM RDB$DATABASE UNION ALL SELECT "
               "CAST(I + 1 AS INTEGER) FROM N "
               "WHERE I < %1) "
               "SELECT I, MOD(I, 40) + 1, 'Archer ' || CAST(I AS VARCHAR(5)), CAST(CAST(MOD(I, 250) + 1 AS "
               "INTEGER) AS "
               "VARCHAR(4)) || 'A', 'T', MOD(I, 250) + 1, "
               "'A' FROM N")
               .arg(Archers);
    sql << QStringLiteral("INSERT INTO POINTS "
                          "WITH RECURSIVE R AS (SELECT CAST(1 AS INTEGER) AS I FROM RDB$DATABASE UNION ALL "
                          "SELECT CAST(I + 1 AS INTEGER) FROM R "
                          "WHERE I < 4), "
                          "W AS (SELECT CAST(1 AS INTEGER) AS I FROM RDB$DATABASE UNION ALL SELECT CAST(I + "
                          "1 AS INTEGER) FROM W WHERE I < 36) "
                          "SELECT A.ARCHERID, R.I, W.I, 5 + MOD(A.ARCHERID * 7 + R.I * 13 + W.I * 31, 6), "
                          "IIF(MOD(A.ARCHERID + W.I, 5) = 0, 'T', 'F'), 'F' FROM ARCHER A, R, W");
    return sql;
}

// The fastest of `runs` runs, in milliseconds.
double fastest(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void lowerBound(TdmTallyx &dm)
{
    db::Transaction transaction(&dm.IBDBCompetition);
    db::Query query;
    query.setDatabase(&dm.IBDBCompetition);
    query.setTransaction(&transaction);
    // The arrows summed per archer first, then joined to the archers: the fastest form of this query tried.
    query.setSql({QStringLiteral(
        "SELECT A.ARCHERID, A.NAME, S.T, S.H, S.TE, S.X, S.N FROM ARCHER A JOIN ("
        "SELECT P.PARCHER, SUM(P.POINT) T, SUM(CASE WHEN P.POINT > 0 THEN 1 ELSE 0 END) H, "
        "SUM(CASE WHEN P.POINT = 10 THEN 1 ELSE 0 END) TE, SUM(CASE WHEN P.XFLAG = 'T' THEN 1 ELSE 0 END) X, "
        "SUM(CASE WHEN P.POINT = 9 THEN 1 ELSE 0 END) N "
        "FROM (SELECT * FROM POINTS) P (PARCHER, ROUNDNO, ARROWNO, POINT, XFLAG, EMPTYSCORE) GROUP BY "
        "P.PARCHER"
        ") S ON S.PARCHER = A.ARCHERID ORDER BY 3 DESC, 4 DESC, 5 DESC, 6 DESC, 7 DESC")});
    query.open();
    for (query.first(); !query.eof(); query.next())
        (void)query.field(2).asInteger();
    transaction.commit();
}

void report(const char *what, double program, double bound)
{
    std::printf("%-22s program %8.1f ms   lower bound %8.1f ms   ratio %.2f\n", what, program, bound,
                program / bound);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool slow = app.arguments().contains(QStringLiteral("--slow"));
    std::printf("Seeding %d archers x 144 arrows...\n", Archers);
    CompetitionFixture fixture(seed());
    TdmTallyx &dm = fixture.dm;
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("results.htm"));
    const PageHead head{QStringLiteral("Bench"), QStringLiteral("1.6.24"), QString()};

    lowerBound(dm); // warms the server's cache
    const double bound = fastest(5, [&] { lowerBound(dm); });
    const double individual = fastest(5, [&] {
        WriteHtmlFile(fileName, [&](HtmlOutput &out) { WriteIndividualResultsHtml(out, dm, head, {"All"}); });
    });
    const double team = fastest(5, [&] {
        WriteHtmlFile(fileName, [&](HtmlOutput &out) {
            WriteTeamResultsHtml(out, dm, head, {"Teams"}, TeamOptions{true, true});
        });
    });
    report("individual list", individual, bound);
    report("team list", team, bound);
    if (slow) {
        const double oneByOne = fastest(1, [&] {
            std::vector<RankedArcher> archers = ReadArcherStatistics(dm, QString());
            SortByRanking(archers);
        });
        report("archer by archer", oneByOne, bound);
    }
    return 0;
}
