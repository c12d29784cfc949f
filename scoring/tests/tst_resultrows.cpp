// The pieces of the printouts that need no database: encoding, escaping, places of ties, round columns, team
// forming, the filter language and checked file writes.

#include "IndividualResult.h"
#include "ListFilter.h"
#include "PrintoutHtml.h"
#include "TeamResult.h"
#include "TestEnd.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An archer with the five ranking keys and round sums.
std::unique_ptr<TArcher> scored(const QString &name, int total, int hits = 0, int tens = 0, int crosses = 0,
                                int nines = 0, const QList<QPair<int, int>> &rounds = {})
{
    // Each (round, points) pair becomes one TRoundPoints entry in the given order, moved into the
    // archer's RoundPoints; an empty list leaves the archer with no rounds, which
    // missingRoundsAreZero uses for gaps.
    auto archer = std::make_unique<TArcher>();
    archer->Name = name;
    archer->TotalPoints = total;
    archer->Hits = hits;
    archer->Tens = tens;
    archer->Crosses = crosses;
    archer->Nines = nines;
    for (const auto &[round, points] : rounds) {
        auto entry = std::make_unique<TRoundPoints>();
        entry->RoundNo = round;
        entry->Points = points;
        archer->RoundPoints.add(std::move(entry));
    }
    return archer;
}

QStringList lines(const QByteArray &bytes)
{
    // HtmlOutput ends every line with CRLF, so the split leaves one empty piece after the last
    // terminator, removed below; for example "a\r\nb\r\n" gives "a", "b", "" and then ["a", "b"].
    // Latin-1 decoding turns each byte into one character, so written bytes compare one to one.
    QStringList result = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    if (!result.isEmpty() && result.last().isEmpty()) result.removeLast();
    return result;
}

QByteArray written(const std::function<void(HtmlOutput &)> &write)
{
    // The buffer must be open for writing before HtmlOutput wraps it; the second argument is the
    // name that write errors carry, as failedWritesAreReported checks with a file path.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    HtmlOutput out(buffer, QStringLiteral("buffer"));
    write(out);
    return buffer.data();
}

// A device that takes `room` bytes and then refuses, like a full disk.
class FullDevice : public QIODevice
{
public:
    // The device opens itself so that writes are taken from construction on, with no open call by
    // the test.
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    // Only writes are ever made, so a read reports failure.
    qint64 readData(char *, qint64) override { return -1; }
    // A write larger than the room left is refused whole, not cut: -1 with an error string is how
    // QIODevice reports a failed write. With a room of 40, a 60-character line cannot fit even
    // alone.
    qint64 writeData(const char *, qint64 size) override
    {
        if (size > m_room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_room -= size;
        return size;
    }

private:
    // Bytes still accepted; each accepted write lowers it by its size.
    qint64 m_room;
};

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data feeds named rows to the slot of
// the same name, read back with QFETCH.
class TestResultRows : public QObject
{
    Q_OBJECT

private slots:
    void encodesWindows1252()
    {
        // Latin-1 letters, small and capital, become their one code byte each, with blanks kept
        // between them.
        QCOMPARE(EncodeWindows1252(QStringLiteral("æøå ÆØÅ é")),
                 QByteArray("\xE6\xF8\xE5 \xC6\xD8\xC5 \xE9"));
        // Characters Latin-1 lacks but the code page has get the code page's own byte, one per
        // character.
        QCOMPARE(EncodeWindows1252(QStringLiteral("€ “x” – Œ")), QByteArray("\x80 \x93x\x94 \x96 \x8C"));
        // Bytes of the database's Latin-1 text come back unchanged, also those the code page reads as € etc.
        QCOMPARE(EncodeWindows1252(QString(QChar(0x80)) + QChar(0x9D)), QByteArray("\x80\x9D"));
        // A character the code page cannot hold becomes a single question mark.
        QCOMPARE(EncodeWindows1252(QStringLiteral("Ł")), QByteArray("?"));
    }

    void escapesText()
    {
        // Only &, < and > are escaped; double and single quotes are left as they are.
        QCOMPARE(EscapeHtml(QStringLiteral("Smith & <Co> \"A\" 'B'")),
                 QStringLiteral("Smith &amp; &lt;Co&gt; \"A\" 'B'"));
        // Characters the code page can encode stay as text, others become a decimal character
        // reference of their code point.
        QCOMPARE(EscapeHtml(QStringLiteral("Łódź €")), QStringLiteral("&#321;ód&#378; €"));
        // A character beyond the 16-bit range, held as a surrogate pair in QString, becomes one
        // reference to the full code point, not two.
        QCOMPARE(EscapeHtml(QString::fromUtf8("\xF0\x9F\x8E\xAF")), QStringLiteral("&#127919;"));
        // line() takes a printf-like format: a %s argument is escaped and encoded like the text
        // above, %d prints a qint64, and each line gets CRLF.
        const QByteArray bytes = written([](HtmlOutput &out) {
            out.line("<td>%s</td>", QStringLiteral("Ærø & <b>"));
            out.line("<td>%d</td>", qint64(-3));
        });
        QCOMPARE(bytes, QByteArray("<td>\xC6r\xF8 &amp; &lt;b&gt;</td>\r\n<td>-3</td>\r\n"));
    }

    void places_data()
    {
        // Trailing keys left out of a row read as 0 through QList::value.
        QTest::addColumn<QList<QList<int>>>("keys"); // total, hits, tens, X, nines
        QTest::addColumn<QString>("expected");       // places, "*" for bold
        // Tied archers share a place and the next place skips past them: two at place 2 push the
        // next archer to 4; "*" marks a shared place.
        QTest::newRow("1,2,2,4") << QList<QList<int>>{{290, 30}, {280, 30}, {280, 30}, {270, 30}}
                                 << "1 2* 2* 4";
        // Equal totals are split by hits, so 30 hits beats 29 and no place is shared.
        QTest::newRow("hit breaks the tie")
            << QList<QList<int>>{{290, 30}, {280, 30}, {280, 29}, {270, 30}} << "1 2 3 4";
        QTest::newRow("1,1,3,3") << QList<QList<int>>{{300}, {300}, {250}, {250}} << "1* 1* 3* 3*";
        QTest::newRow("1,1,1,4") << QList<QList<int>>{{300}, {300}, {300}, {250}} << "1* 1* 1* 4";
        QTest::newRow("last two tie") << QList<QList<int>>{{300}, {280}, {280}} << "1 2* 2*";
        QTest::newRow("single") << QList<QList<int>>{{300}} << "1";
        QTest::newRow("X decides") << QList<QList<int>>{{300, 30, 10, 4, 0}, {300, 30, 10, 3, 9}} << "1 2";
        QTest::newRow("nines decide") << QList<QList<int>>{{300, 30, 10, 3, 5}, {300, 30, 10, 3, 4}} << "1 2";
        // Archers with all keys zero tie each other and share the last place.
        QTest::newRow("no arrows tie last") << QList<QList<int>>{{10, 1}, {0}, {0}} << "1 2* 2*";
    }

    void places()
    {
        QFETCH(QList<QList<int>>, keys);
        QFETCH(QString, expected);
        std::vector<RankedArcher> archers;
        // Names run A0, A1, … in row order, so equal keys fall back on that order in the sort.
        for (const QList<int> &key : keys)
            archers.push_back({scored(QStringLiteral("A%1").arg(archers.size()), key.value(0), key.value(1),
                                      key.value(2), key.value(3), key.value(4)),
                               0});
        // The archers are sorted before the list is built, as the expected places run from best to
        // worst.
        SortByRanking(archers);
        const std::unique_ptr<TArcherList> list = ToArcherList(std::move(archers));
        QStringList shown;
        for (const Place &place : ResultPlaces(*list))
            shown << QString::number(place.place) + (place.shared ? QStringLiteral("*") : QString());
        QCOMPARE(shown.join(QLatin1Char(' ')), expected);
    }

    // Equal totals are ordered by name and then by country, an empty country first: "Anna" before
    // "AnnaAland", both before "Carl", after Bo with the larger total.
    void equalArchersKeepNameOrder()
    {
        std::vector<RankedArcher> archers;
        archers.push_back({scored(QStringLiteral("Carl"), 100), 0});
        archers.push_back({scored(QStringLiteral("Anna"), 100), 0});
        archers.push_back({scored(QStringLiteral("Bo"), 200), 0});
        archers.push_back({scored(QStringLiteral("Anna"), 100), 0});
        archers[3].archer->Country = QStringLiteral("Aland");
        SortByRanking(archers);
        QStringList order;
        for (const RankedArcher &ranked : archers)
            order << ranked.archer->Name + ranked.archer->Country;
        QCOMPARE(order, (QStringList{"Bo", "Anna", "AnnaAland", "Carl"}));
    }

    void missingRoundsAreZero()
    {
        auto list = std::make_unique<TArcherList>();
        list->add(scored(QStringLiteral("Full"), 40, 4, 0, 0, 0, {{1, 10}, {2, 10}, {3, 10}, {4, 10}}));
        list->add(scored(QStringLiteral("Gap"), 20, 2, 0, 0, 0, {{1, 12}, {3, 8}}));
        // Round columns are the round numbers found across all archers, rising: rounds 1–4 and
        // rounds 1, 3 give 1, 2, 3, 4.
        QCOMPARE(RoundColumns(*list), (QList<qint32>{1, 2, 3, 4}));
        const QStringList rows = lines(written([&](HtmlOutput &out) {
            WriteResultRows(out, *list, {1, 2, 3, 4});
        }));
        // <tr>, place, lane, name, country, four rounds, total, hits, tens, nines, </tr>
        QCOMPARE(rows.size(), 2 * 14);
        // The second archer's lines start at 14; skipping <tr>, place, lane, name and country
        // lands on round 1: 12, missing round 2 as 0, 8, missing round 4 as 0, then total 20.
        QCOMPARE(rows.mid(14 + 5, 5),
                 (QStringList{"<td>12</td>", "<td>0</td>", "<td>8</td>", "<td>0</td>", "<td>20</td>"}));
    }

    // Teams take a country's three best archers: Denmark 70+60+50 = 180, then 40+30+20 = 90 as
    // "Denmark 2", and 10 alone as "Denmark 3"; Norway 65+5 = 70. Teams come out by total, and
    // threeOnly drops teams of fewer than three.
    void teams_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<bool>("threeOnly");
        QTest::addColumn<QStringList>("expected"); // name: members, total
        // Denmark a1..a7 (70 down to 10 points), Norway b1, b2 (65, 5), Sweden none.
        QTest::newRow("multiple, 3 required")
            << true << true << QStringList{"Denmark: a1 a2 a3 = 180", "Denmark 2: a4 a5 a6 = 90"};
        QTest::newRow("multiple, 3 not required")
            << true << false
            << QStringList{"Denmark: a1 a2 a3 = 180", "Denmark 2: a4 a5 a6 = 90", "Norway: b1 b2 = 70",
                           "Denmark 3: a7 = 10"};
        QTest::newRow("single, 3 not required")
            << false << false << QStringList{"Denmark: a1 a2 a3 = 180", "Norway: b1 b2 = 70", "Sweden: = 0"};
        // With single teams and three required, Norway's two archers and Sweden's none leave only
        // Denmark.
        QTest::newRow("single, 3 required") << false << true << QStringList{"Denmark: a1 a2 a3 = 180"};
    }

    void teams()
    {
        QFETCH(bool, multiple);
        QFETCH(bool, threeOnly);
        QFETCH(QStringList, expected);
        std::vector<RankedArcher> archers;
        // Archers go in weakest first (a7 at 10 up to a1 at 70), and b2 before b1, so the member
        // order and totals must come from RankTeams itself; the second value is the country
        // number.
        for (int i = 7; i >= 1; --i)
            archers.push_back({scored(QStringLiteral("a%1").arg(i), 80 - 10 * i), 1});
        archers.push_back({scored(QStringLiteral("b2"), 5), 2});
        archers.push_back({scored(QStringLiteral("b1"), 65), 2});
        const std::vector<TeamCountry> byName{
            {1, QStringLiteral("Denmark")}, {2, QStringLiteral("Norway")}, {3, QStringLiteral("Sweden")}};
        // The options are read as {multiple, threeOnly}, in the order of the data columns.
        const auto teams = RankTeams(byName, std::move(archers), {multiple, threeOnly});
        QStringList shown;
        for (const TCountry *team : *teams) {
            // trimmed() drops the blanks left by empty member names, so a team with no archers
            // shows "Sweden:" with no trailing blank.
            const QString members = QStringList{team->Archer1Name, team->Archer2Name, team->Archer3Name}
                                        .join(QLatin1Char(' '))
                                        .trimmed();
            shown << team->TeamName + QLatin1Char(':') +
                         (members.isEmpty() ? QString() : QLatin1Char(' ') + members) +
                         QStringLiteral(" = ") + QString::number(team->TeamTotal);
        }
        QCOMPARE(shown, expected);
    }

    // Both countries total 300 with three archers; Zeta's archers come first in the input, yet
    // Aland is listed first, by name.
    void equalTeamsKeepCountryOrder()
    {
        std::vector<RankedArcher> archers;
        for (int i = 0; i < 6; ++i)
            archers.push_back({scored(QStringLiteral("x%1").arg(i), 100), i < 3 ? 7 : 4});
        const auto teams = RankTeams({{4, QStringLiteral("Aland")}, {7, QStringLiteral("Zeta")}},
                                     std::move(archers), {true, true});
        QCOMPARE(teams->count(), 2);
        QCOMPARE(teams->at(0)->TeamName, QStringLiteral("Aland"));
        QCOMPARE(teams->at(1)->TeamName, QStringLiteral("Zeta"));
    }

    // The name cell holds the escaped team name in bold and the three members after <br>, empty
    // ones included; the points cell holds the bold total and then each member's points, 0 for
    // absent members.
    void teamRowsAreEscaped()
    {
        TCountryList teams;
        auto team = std::make_unique<TCountry>();
        team->TeamName = QStringLiteral("B&B <1>");
        team->Archer1Name = QStringLiteral("O'Brien");
        team->Archer1Points = 300;
        team->TeamTotal = 300;
        teams.add(std::move(team));
        const QStringList rows = lines(written([&](HtmlOutput &out) { WriteTeamRows(out, teams); }));
        QCOMPARE(rows,
                 (QStringList{"<tr>", "<td>1</td>", "<td><b>B&amp;B &lt;1&gt;</b><br>O'Brien<br><br></td>",
                              "<td><b>300</b><br>300<br>0<br>0</td>", "</tr>"}));
    }

    void valueLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        // Values are split at commas and trimmed; quotes keep commas and blanks in a value, a
        // doubled quote stands for one quote, and empty text gives no values while blanks alone
        // give one empty value.
        QTest::newRow("blanks around") << " A , B" << QStringList{"A", "B"};
        QTest::newRow("comma at end") << "A," << QStringList{"A", ""};
        QTest::newRow("two commas") << "A,,B" << QStringList{"A", "", "B"};
        QTest::newRow("only blanks") << "   " << QStringList{""};
        QTest::newRow("blank inside") << "Recurve Men" << QStringList{"Recurve Men"};
        QTest::newRow("quoted comma") << "\"Men, Open\",Women" << QStringList{"Men, Open", "Women"};
        QTest::newRow("quoted quote") << "\"The \"\"Best\"\"\"" << QStringList{"The \"Best\""};
        QTest::newRow("quoted blanks") << "\" A \"" << QStringList{" A "};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void valueLists()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        QCOMPARE(ValueList(text), values);
        // JoinValues must quote what ValueList would split or trim, such as "Men, Open" or " A ",
        // so that parsing the joined text gives the list back; lists with an empty value are left
        // out of this round trip.
        if (!values.isEmpty() && !values.contains(QString())) QCOMPARE(ValueList(JoinValues(values)), values);
    }

    void filters_data()
    {
        // Each nonempty field becomes a bracketed group of OR'd equalities, and the groups are
        // joined with AND in the field order.
        QTest::addColumn<QStringList>("fields"); // sex, bow, age, class, user 1, user 2
        QTest::addColumn<QString>("filter");
        QTest::newRow("empty") << QStringList{"", "", "", "", "", ""} << "";
        QTest::newRow("both sexes, user values")
            << QStringList{"Male,Female", "", "", "", " A , B", ""}
            << "(SEX = 'M' OR SEX = 'F') AND (USERDEF1 = 'A' OR USERDEF1 = 'B')";
        QTest::newRow("one sex") << QStringList{"Male", "", "", "", "", ""} << "(SEX = 'M')";
        // "Gone" is not in the key table, so the key function's '-1' is used for it.
        QTest::newRow("classes by number")
            << QStringList{"", "Recurve,Gone", "Senior", "\"Men, Open\"", "", ""}
            << "(BOWTYPE = '1' OR BOWTYPE = '-1') AND (AGECLASSNO = '5') AND (SHOOTINGCLASS = '9')";
        // An apostrophe in a user value is doubled inside the SQL literal.
        QTest::newRow("apostrophe doubled")
            << QStringList{"", "", "", "", "O'Brien", ""} << "(USERDEF1 = 'O''Brien')";
        QTest::newRow("comma at end")
            << QStringList{"", "", "", "", "A,", ""} << "(USERDEF1 = 'A' OR USERDEF1 = '')";
        QTest::newRow("only second") << QStringList{"", "", "", "", "", "x"} << "(USERDEF2 = 'x')";
        QTest::newRow("quoted user value")
            << QStringList{"", "", "", "", "", "\"a, b\""} << "(USERDEF2 = 'a, b')";
    }

    void filters()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, filter);
        // The key function returns a ready quoted literal, and the same one serves bow, age and
        // class.
        const QHash<QString, QString> numbers{{"Recurve", "'1'"}, {"Senior", "'5'"}, {"Men, Open", "'9'"}};
        const KeyFunction key = [&](const QString &value) {
            return numbers.value(value, QStringLiteral("'-1'"));
        };
        const ResultListFields values{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
        QCOMPARE(BuildListFilter(values, key, key, key), filter);
    }

    void failedWritesAreReported()
    {
        FullDevice full(40);
        HtmlOutput out(full, QStringLiteral("/media/usb/results.htm"));
        out.line(QStringLiteral("<tr>"));
        try {
            out.line(QString(60, QLatin1Char('x')));
            QFAIL("a refused write went unnoticed");
        } catch (const Exception &error) {
            // The error names both the device and the device's own error string.
            QVERIFY(error.message().contains(QStringLiteral("/media/usb/results.htm")));
            QVERIFY(error.message().contains(QStringLiteral("No space left on device")));
        }

        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("no/such/folder/list.htm"));
        try {
            // Writing into a folder that does not exist fails with the file's path in the message.
            WriteHtmlFile(missing, [](HtmlOutput &o) { o.line(QStringLiteral("x")); });
            QFAIL("a file in a missing folder was reported as written");
        } catch (const Exception &error) {
            QVERIFY(error.message().contains(missing));
        }

        // A printout that fails half way leaves the earlier file as it was, never a cut one.
        const QString existing = dir.filePath(QStringLiteral("list.htm"));
        WriteHtmlFile(existing, [](HtmlOutput &o) { o.line(QStringLiteral("old")); });
        // An exception thrown by the writing callback leaves WriteHtmlFile as an Exception.
        QVERIFY_THROWS_EXCEPTION(Exception, WriteHtmlFile(existing, [](HtmlOutput &o) {
                                     o.line(QStringLiteral("new"));
                                     throw Exception(QStringLiteral("database gone"));
                                 }));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old\r\n"));
    }

    void datesText()
    {
        // The C locale fixes the short date format, so the expected text is the same on every
        // machine.
        QLocale::setDefault(QLocale::c());
        const double start = db::dateTimeToDayCount(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
        const double finish = db::dateTimeToDayCount(QDateTime(QDate(2024, 6, 2), QTime(0, 0)));
        const QString first = QLocale().toString(QDate(2024, 6, 1), QLocale::ShortFormat);
        const QString second = QLocale().toString(QDate(2024, 6, 2), QLocale::ShortFormat);
        // A finish after the start gives "start - finish". A finish equal to the start, 0, or a
        // finish before the start gives only the date of the first argument, which is why the
        // swapped call shows the second date.
        QCOMPARE(DatesText(start, finish), first + QStringLiteral(" - ") + second);
        QCOMPARE(DatesText(start, start), first);
        QCOMPARE(DatesText(start, 0), first);
        QCOMPARE(DatesText(finish, start), second);
    }
};

TALLYX_TEST_GUILESS_MAIN(TestResultRows)
#include "tst_resultrows.moc"
