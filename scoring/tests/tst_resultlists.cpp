// The printouts against a real competition database: the lists built from the data module, the HTML files
// written from them line by line, and the aggregate query checked against reading every archer's arrows.

#include "CompetitionFixture.h"
#include "IndividualResult.h"
#include "ListFilter.h"
#include "OtherLists.h"
#include "PrintoutHtml.h"
#include "TeamResult.h"
#include "TestEnd.h"

#include <QBuffer>
#include <QtTest>

namespace {

// Builds one POINTS insert per arrow, numbering arrows from 1. `crosses` holds zero-based arrow
// indexes that get `flag` instead of 'F'. For example, arrows(10, 1, {10, 10, 9}, {0}) gives three
// rows, and only the first carries 'T'. The rows are joined by newlines, and competition() splits
// them apart again.
QString arrows(int archer, int round, const QList<int> &points, const QList<int> &crosses = {},
               const QString &flag = QStringLiteral("T"))
{
    QStringList rows;
    for (int i = 0; i < points.size(); ++i)
        rows << QStringLiteral("insert into POINTS values (%1, %2, %3, %4, '%5', 'F')")
                    .arg(archer)
                    .arg(round)
                    .arg(i + 1)
                    .arg(points[i])
                    .arg(crosses.contains(i) ? flag : QStringLiteral("F"));
    return rows.join(QLatin1Char('\n'));
}

// Doubles apostrophes in the name and in USERDEF1 so they survive as SQL literals. Lane, sex and
// team go in unescaped. The four-argument arg fills %3 to %6 in one pass, and the later single arg
// calls fill %7 to %10 in order. Age class and shooting class are fixed at 1.
QString archer(int id, int country, const QString &name, const QString &lane, int laneNo,
               const QString &letter, const QString &sex, int bow, const QString &team,
               const QString &user1 = {})
{
    return QStringLiteral("insert into ARCHER (ARCHERID, COUNTRYNUMBER, NAME, LANE, SEX, USERDEF1, BOWTYPE, "
                          "AGECLASSNO, SHOOTINGCLASS, ENABLETEAM, ENABLEFINALS, LANENO, LANELETTER) values "
                          "(%1, %2, '%3', '%4', '%5', '%6', %7, 1, 1, '%8', 'T', %9, '%10')")
        .arg(id)
        .arg(country)
        .arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''")), lane, sex,
             QString(user1).replace(QLatin1Char('\''), QStringLiteral("''")))
        .arg(bow)
        .arg(team)
        .arg(laneNo)
        .arg(letter);
}

// Five archers in three clubs. Anna and Carl tie on all five keys, Bo has one X less; Dan shot one round
// only; Eva has one empty arrow. Carl's lane was cleared and keeps the number and letter of 2A; Eva stands
// outside the two-lane range.
QStringList competition()
{
    // The list filters are SQL text with doubled quotes. 'Irish' matches USERDEF1 = O'Brien and
    // 'Nobody' matches no archer. Country 4 gets no archers, so it shows as an empty country or
    // team.
    QStringList sql{
        "update COMPETITION set NAME = 'Odense Open & Cup', STARTDATE = '2024-06-01', FINISHEDDATE = "
        "'2024-06-02', RANGELASTLETTER = 'B', RANGENUMBERLANES = 2",
        "insert into COUNTRY (COUNTRYNUMBER, NAME) values (1, 'Denmark')",
        "insert into COUNTRY (COUNTRYNUMBER, NAME) values (2, 'Sweden')",
        "insert into COUNTRY (COUNTRYNUMBER, NAME) values (3, 'B&B <Club>')",
        "insert into COUNTRY (COUNTRYNUMBER, NAME) values (4, 'Empty')",
        "insert into AGECLASS values (1, 'Senior')",
        "insert into SHOOTINGCLASSES values (1, 'Recurve Men')",
        "insert into BOWTYPES values (1, 'Recurve')",
        "insert into BOWTYPES values (2, 'Compound')",
        "insert into RESULTLISTS values ('All', '', 'INDIVIDUAL')",
        "insert into RESULTLISTS values ('Irish', '(USERDEF1 = ''O''''Brien'')', 'INDIVIDUAL')",
        "insert into RESULTLISTS values ('Women', '(SEX = ''F'')', 'INDIVIDUAL')",
        "insert into RESULTLISTS values ('Nobody', '(SEX = ''X'')', 'INDIVIDUAL')",
        "insert into RESULTLISTS values ('Teams', '', 'TEAM')",
    };
    // Carl's LANE is empty while LANENO and LANELETTER still say 2A. Æsa's 9A lies outside the
    // range of two lanes with last letter B.
    sql << archer(10, 1, "Anna", "1A", 1, "A", "F", 1, "T") << archer(11, 2, "Bo", "1B", 1, "B", "M", 1, "F")
        << archer(12, 1, "Carl", "", 2, "A", "M", 2, "T")
        << archer(13, 3, "Dan <O'Brien>", "2A", 2, "A", "M", 1, "T", "O'Brien")
        << archer(14, 1, "Æsa Ørsted", "9A", 9, "A", "F", 1, "T");
    // Anna scores 29 + 17 = 46 with 5 hits, 2 tens and 2 nines, and her first arrow is flagged.
    sql << arrows(10, 1, {10, 10, 9}, {0}) << arrows(10, 2, {9, 8});
    sql << arrows(11, 1, {10, 10, 9}) << arrows(11, 2, {9, 8});
    // Carl's round 2 is inserted before round 1, and his cross uses the flag "y". The expected
    // lists still rank him level with Anna on every key.
    sql << arrows(12, 2, {9, 8}) << arrows(12, 1, {10, 10, 9}, {1}, "y");
    // A zero scores no hit, so Dan ends with 7 points and 1 hit in a single round.
    sql << arrows(13, 1, {7, 0});
    // Æsa's only arrow has NULL points, which the lists show as 0 points and 0 hits.
    sql << "insert into POINTS values (14, 1, 1, NULL, 'F', 'T')";
    // Each multi-line arrows() block is split so every list entry is a single statement.
    QStringList statements;
    for (const QString &each : sql)
        statements += each.split(QLatin1Char('\n'));
    return statements;
}

// Title, date text and holder used by every page head below. The expected lines of pageHead()
// repeat them.
PageHead head()
{
    return {QStringLiteral("Odense Open & Cup"), QStringLiteral("1.6.24 - 2.6.24"),
            QStringLiteral("Odense BK")};
}

// Runs a writer into an in-memory buffer and returns its lines. The text is decoded as Latin-1, so
// the expected "Æsa Ørsted" matches only if the writer emits Latin-1 bytes.
QStringList written(const std::function<void(HtmlOutput &)> &write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    HtmlOutput out(buffer, QStringLiteral("buffer"));
    write(out);
    QStringList lines = QString::fromLatin1(buffer.data()).split(QStringLiteral("\r\n"));
    // Every line ends in CR LF, so the split leaves one empty element at the end.
    lines.removeLast(); // after the last CR LF
    return lines;
}

// One column heading with its width in percent, as the writers emit it.
QString th(int width, const QString &caption)
{
    return QStringLiteral("<th bgcolor=\"#02a7ca\" background=\"\" bordercolor=\"\" WIDTH=\"%1%\">%2</th>")
        .arg(width)
        .arg(caption);
}

// Texts starting with '<' are taken as whole cells, such as a bold rank or a team cell with line
// breaks. Any other text is wrapped in a plain td.
QStringList cells(const QStringList &texts)
{
    QStringList lines{"<tr>"};
    for (const QString &text : texts)
        lines << (text.startsWith(QLatin1Char('<')) ? text : QStringLiteral("<td>%1</td>").arg(text));
    lines << "</tr>";
    return lines;
}

const QString Table =
    QStringLiteral("<table cellspacing=\"\" cellpadding =\"3\" width=\"100%\" border = \"2\">");
const QString Foot = QStringLiteral("Created by Varnholt Tallyx Pro - <a href=\"https://www.example.org\" "
                                    "target=\"_blank\">www.example.org </a>");

// The four heading lines of a page. Result and class lists pass true and get two extra line breaks
// after the dates. Range and country lists pass false.
QStringList pageHead(const QString &title, bool longDates)
{
    return {QStringLiteral("<BIG><BIG><BIG><BIG>%1</BIG></BIG></BIG></BIG><br><br>").arg(title),
            "<BIG><BIG>Odense Open &amp; Cup</BIG></BIG><br><br>",
            longDates ? "<BIG><BIG>1.6.24 - 2.6.24</BIG></BIG><br><br><br><br>"
                      : "<BIG><BIG>1.6.24 - 2.6.24</BIG></BIG><br><br>",
            "<BIG><BIG>Tournament holder: Odense BK</BIG></BIG><br><br>"};
}

// Archer, country number and every statistic the lists use, for comparing the two ways of reading.
QStringList described(const std::vector<RankedArcher> &archers)
{
    // Rounds are listed in stored order, so two readings must agree on that order as well as on
    // the totals.
    QStringList lines;
    for (const RankedArcher &ranked : archers) {
        const TArcher &a = *ranked.archer;
        QStringList rounds;
        for (const TRoundPoints *round : a.RoundPoints)
            rounds << QStringLiteral("%1:%2").arg(round->RoundNo).arg(round->Points);
        lines << QStringLiteral("%1 %2 %3 %4 %5 | %6 %7 %8 %9 %10 | %11")
                     .arg(a.ID)
                     .arg(a.Name, a.Country, a.Lane)
                     .arg(ranked.countryNumber)
                     .arg(a.TotalPoints)
                     .arg(a.Hits)
                     .arg(a.Tens)
                     .arg(a.Crosses)
                     .arg(a.Nines)
                     .arg(rounds.join(QLatin1Char(' ')));
    }
    return lines;
}

} // namespace

// Each test gets a new database built from competition(), through init() and cleanup().
class TestResultLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<CompetitionFixture> fixture;

private slots:
    void init() { fixture = std::make_unique<CompetitionFixture>(competition()); }
    void cleanup() { fixture.reset(); }

    // "Nobody" selects no archer and "Missing" is no stored list, and neither produces a section.
    // "irish" still finds the list 'Irish', while its heading keeps the name as requested.
    void individualFile()
    {
        const QStringList file = written([&](HtmlOutput &out) {
            WriteIndividualResultsHtml(out, fixture->dm, head(), {"All", "Nobody", "Missing", "irish"});
        });
        QStringList expected = pageHead(QStringLiteral("Result Lists"), true);
        expected << "<B><FONT SIZE=4><P>Result list for All</P></B></FONT>" << Table << "<tr>" << th(4, "No.")
                 << th(5, "Lane") << th(35, "Name") << th(19, "Country") << th(4, "Round 1")
                 << th(4, "Round 2") << th(4, "Total") << th(4, "Hits") << th(4, "Tens") << th(4, "Nines")
                 << "</tr>";
        // Anna and Carl tie on all five keys; in name order.
        expected << cells({"<td><b>1</b></td>", "1A", "Anna", "Denmark", "29", "17", "46", "5", "2", "2"});
        // Anna and Carl share rank 1 in bold. Bo, level on points but with one X fewer, takes rank
        // 3.
        expected << cells({"<td><b>1</b></td>", "", "Carl", "Denmark", "29", "17", "46", "5", "2", "2"});
        expected << cells({"3", "1B", "Bo", "Sweden", "29", "17", "46", "5", "2", "2"});
        // The writer escapes <, > and &, but not the apostrophe.
        expected << cells(
            {"4", "2A", "Dan &lt;O'Brien&gt;", "B&amp;B &lt;Club&gt;", "7", "0", "7", "1", "0", "0"});
        expected << cells({"5", "9A", "Æsa Ørsted", "Denmark", "0", "0", "0", "0", "0", "0"});
        expected << "</table>"
                 << "<br>"
                 << "<br>"
                 << "<br>";
        // Only Dan is in this list and he shot one round, so the table has a single round column.
        expected << "<B><FONT SIZE=4><P>Result list for irish</P></B></FONT>" << Table << "<tr>"
                 << th(4, "No.") << th(5, "Lane") << th(35, "Name") << th(19, "Country") << th(4, "Round 1")
                 << th(4, "Total") << th(4, "Hits") << th(4, "Tens") << th(4, "Nines") << "</tr>";
        expected << cells(
            {"1", "2A", "Dan &lt;O'Brien&gt;", "B&amp;B &lt;Club&gt;", "7", "7", "1", "0", "0"});
        expected << "</table>"
                 << "<br>"
                 << "<br>"
                 << "<br>" << Foot;
        // Walks the longer of the two lists, so a missing or extra line fails at its own index.
        // value() yields an empty string past the end.
        for (int i = 0; i < std::max(file.size(), expected.size()); ++i)
            QCOMPARE(file.value(i), expected.value(i));
    }

    void queryAgreesWithReadingEveryArcher_data()
    {
        QTest::addColumn<QString>("filter");
        // An empty filter selects every archer.
        QTest::newRow("every archer") << QString();
        QTest::newRow("women") << "(SEX = 'F')";
        QTest::newRow("apostrophe") << BuildListFilter({"", "", "", "", "O'Brien", ""}, {}, {}, {});
        QTest::newRow("team archers") << TeamFilter(QStringLiteral("(BOWTYPE = '1' OR BOWTYPE = '2')"));
        QTest::newRow("nobody") << "(SEX = 'X')";
    }

    void queryAgreesWithReadingEveryArcher()
    {
        QFETCH(QString, filter);
        std::vector<RankedArcher> queried = QueryArcherStatistics(fixture->dm, filter);
        std::vector<RankedArcher> read = ReadArcherStatistics(fixture->dm, filter);
        // Both results are sorted by ranking first, so only their content is compared, not the
        // order each reading produced.
        SortByRanking(queried);
        SortByRanking(read);
        QCOMPARE(described(queried), described(read));
        // Only Dan has O'Brien in USERDEF1, so the escaped filter must select exactly one archer.
        if (filter.contains(QLatin1String("O''Brien"))) QCOMPARE(described(queried).size(), 1);
    }

    void teamsAgreeWithReadingEveryArcher_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<bool>("threeOnly");
        QTest::addColumn<QStringList>("teams");
        // When three archers are required, only Denmark qualifies: 46 + 46 + 0 = 92. Bo is not
        // enabled for teams, so Sweden never has a team archer.
        QTest::newRow("multiple, 3 required")
            << true << true << QStringList{"Denmark 92 (Anna, Carl, Æsa Ørsted)"};
        QTest::newRow("multiple, 3 not required")
            << true << false
            << QStringList{"Denmark 92 (Anna, Carl, Æsa Ørsted)", "B&B <Club> 7 (Dan <O'Brien>, , )"};
        // In this case countries without scoring team archers still appear with 0, in name order.
        QTest::newRow("single, 3 not required")
            << false << false
            << QStringList{"Denmark 92 (Anna, Carl, Æsa Ørsted)", "B&B <Club> 7 (Dan <O'Brien>, , )",
                           "Empty 0 (, , )", "Sweden 0 (, , )"};
    }

    void teamsAgreeWithReadingEveryArcher()
    {
        QFETCH(bool, multiple);
        QFETCH(bool, threeOnly);
        QFETCH(QStringList, teams);
        const TeamOptions options{multiple, threeOnly};
        const auto built = BuildTeamResult(fixture->dm, QStringLiteral("teams"), options);
        // The same ranking built a second way: countries by name, archers read one by one, then
        // ranked with the same options.
        const auto slow = RankTeams(CountriesByName(fixture->dm),
                                    ReadArcherStatistics(fixture->dm, TeamFilter(QString())), options);
        const auto describe = [](const TCountryList &list) {
            QStringList lines;
            for (const TCountry *team : list)
                lines << QStringLiteral("%1 %2 (%3, %4, %5)")
                             .arg(team->TeamName)
                             .arg(team->TeamTotal)
                             .arg(team->Archer1Name, team->Archer2Name, team->Archer3Name);
            return lines;
        };
        QCOMPARE(describe(*built), teams);
        QCOMPARE(describe(*slow), teams);
    }

    // With last letter B and two lanes the positions are 1A, 1B, 2A and 2B. Carl's cleared lane
    // and Æsa's 9A appear nowhere.
    void rangeLayout()
    {
        const QStringList file =
            written([&](HtmlOutput &out) { WriteRangeLayoutHtml(out, fixture->dm, head()); });
        QStringList expected = pageHead(QStringLiteral("Range Layout"), false);
        expected << Table << "<tr>" << th(7, "Lane") << th(41, "Name") << th(25, "Country") << th(9, "Bow")
                 << th(9, "Age") << th(9, "Class") << "</tr>";
        expected << cells({"1A", "Anna", "Denmark", "Recurve", "Senior", "Recurve Men"});
        expected << cells({"1B", "Bo", "Sweden", "Recurve", "Senior", "Recurve Men"});
        // Carl's cleared lane still says 2A in LANENO and LANELETTER; he is not on the range any more.
        expected << cells(
            {"2A", "Dan &lt;O'Brien&gt;", "B&amp;B &lt;Club&gt;", "Recurve", "Senior", "Recurve Men"});
        // An empty position still gets a row holding only its label.
        expected << cells({"2B"});
        // The range layout closes its table with "</Table>", unlike the other lists.
        expected << "</Table>"
                 << "<br><br><br><br>" << Foot;
        QCOMPARE(file, expected);
        // The archer query is left ordered by lane.
        QCOMPARE(fixture->dm.IBQryArcher.sql().last(), QStringLiteral("ORDER BY LANENO, LANELETTER"));
    }

    void rangeNotSet()
    {
        // Clears the stored range through the second connection, then ends the data module's
        // competition transaction before the layout is written.
        fixture->side.run("update COMPETITION set RANGELASTLETTER = NULL");
        fixture->dm.EndCompetitionTransaction(true);
        const QStringList file =
            written([&](HtmlOutput &out) { WriteRangeLayoutHtml(out, fixture->dm, head()); });
        QCOMPARE(file.mid(4, 2), (QStringList{Table, "<tr>"}));
        QCOMPARE(file.mid(file.size() - 4), (QStringList{"</tr>", "</Table>", "<br><br><br><br>", Foot}));
        // The 16 lines are the 4 heading lines, the table and row openings, 6 column headings, the
        // closing row tag and the 3 closing lines. No position row is written.
        QCOMPARE(file.size(), 4 + 2 + 6 + 1 + 3);
    }

    void countryList()
    {
        const QStringList file =
            written([&](HtmlOutput &out) { WriteCountryListHtml(out, fixture->dm, head()); });
        // The country list has no Country column and starts each country with its own heading and
        // table.
        QStringList header{Table,        "<tr>",       th(7, "Lane"),  th(41, "Name"),
                           th(9, "Bow"), th(9, "Age"), th(9, "Class"), "</tr>"};
        QStringList expected = pageHead(QStringLiteral("Country List"), false);
        expected << "<br><BIG><BIG>B&amp;B &lt;Club&gt;</BIG></BIG><br>" << header
                 << cells({"2A", "Dan &lt;O'Brien&gt;", "Recurve", "Senior", "Recurve Men"}) << "</table>";
        // Carl appears here with his empty lane, and with Compound as his bow.
        expected << "<br><BIG><BIG>Denmark</BIG></BIG><br>" << header
                 << cells({"1A", "Anna", "Recurve", "Senior", "Recurve Men"})
                 << cells({"", "Carl", "Compound", "Senior", "Recurve Men"})
                 << cells({"9A", "Æsa Ørsted", "Recurve", "Senior", "Recurve Men"}) << "</table>";
        // A country without archers gets its heading but no table.
        expected << "<br><BIG><BIG>Empty</BIG></BIG><br>";
        expected << "<br><BIG><BIG>Sweden</BIG></BIG><br>" << header
                 << cells({"1B", "Bo", "Recurve", "Senior", "Recurve Men"}) << "</table>" << Foot;
        QCOMPARE(file, expected);
    }

    void classLists()
    {
        const QStringList file = written([&](HtmlOutput &out) {
            // "Nobody" selects no archer and leaves no trace in the file.
            WriteClassListsHtml(out, fixture->dm, head(), {"Women", "Nobody", "Irish"});
        });
        QStringList header{Table,        "<tr>",       th(7, "Lane"),  th(41, "Name"), th(25, "Country"),
                           th(9, "Bow"), th(9, "Age"), th(9, "Class"), "</tr>"};
        QStringList expected = pageHead(QStringLiteral("Class List"), true);
        expected << "<BIG><BIG>Women</BIG></BIG><br><br>" << header
                 << cells({"1A", "Anna", "Denmark", "Recurve", "Senior", "Recurve Men"})
                 << cells({"9A", "Æsa Ørsted", "Denmark", "Recurve", "Senior", "Recurve Men"}) << "</table>"
                 << "<br><br><br>";
        expected << "<BIG><BIG>Irish</BIG></BIG><br><br>" << header
                 << cells({"2A", "Dan &lt;O'Brien&gt;", "B&amp;B &lt;Club&gt;", "Recurve", "Senior",
                           "Recurve Men"})
                 << "</table>"
                 << "<br><br><br>" << Foot;
        QCOMPARE(file, expected);
    }

    void teamFile()
    {
        const QStringList file = written([&](HtmlOutput &out) {
            // The options are multiple teams with three archers not required, as in the second
            // team case above. So B&B is listed with only Dan.
            WriteTeamResultsHtml(out, fixture->dm, head(), {"Teams"}, {true, false});
        });
        QStringList expected = pageHead(QStringLiteral("Result Lists for teams"), true);
        expected << "<B><FONT SIZE=4><P> Team result list for Teams</P></B></FONT>" << Table << "<tr>"
                 << th(5, "No.") << th(70, "Team") << th(25, "Points") << "</tr>";
        expected << cells({"1", "<td><b>Denmark</b><br>Anna<br>Carl<br>Æsa Ørsted</td>",
                           "<td><b>92</b><br>46<br>46<br>0</td>"});
        // Missing team members show as empty names with 0 points, after the team total in bold.
        expected << cells({"2", "<td><b>B&amp;B &lt;Club&gt;</b><br>Dan &lt;O'Brien&gt;<br><br></td>",
                           "<td><b>7</b><br>7<br>0<br>0</td>"});
        expected << "</table>"
                 << "<br>"
                 << "<br>"
                 << "<br>" << Foot;
        QCOMPARE(file, expected);
    }
};

TALLYX_TEST_MAIN(TestResultLists)
#include "tst_resultlists.moc"
