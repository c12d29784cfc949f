/*
 * Unit tests for the tally classes: ranking and sort comparators, lane splitting, integer parsing,
 * key filters, arrow statistics, and the TArcher and TArcherList records with their errors. Each
 * data-driven slot is paired with a matching _data function that declares columns and rows, which
 * the slot reads back with QFETCH. The helpers in the anonymous namespace build throwaway archers,
 * held by unique_ptr or handed to a list by add. The record tests use archers whose dataset stays
 * null, so each database operation is expected to throw ENoDataSetError.
 */
#include "TestEnd.h"
#include "uTallyxClasses.h"
#include "TestArrows.h"
#include "uTallyxData.h"

#include <QLocale>
#include <QtTest>

namespace {

// Builds an archer that has only a lane and an optional country set, for the lane and country sort
// tests.
std::unique_ptr<TArcher> archer(const QString &lane, const QString &country = {})
{
    auto result = std::make_unique<TArcher>();
    result->Lane = lane;
    result->Country = country;
    return result;
}

// total, hits, tens, crosses, nines
std::unique_ptr<TArcher> scored(const QList<int> &keys)
{
    // keys must hold at least five values; each row in ranking_data supplies exactly five.
    auto result = std::make_unique<TArcher>();
    result->TotalPoints = keys[0];
    result->Hits = keys[1];
    result->Tens = keys[2];
    result->Crosses = keys[3];
    result->Nines = keys[4];
    return result;
}

using RoundSums = QList<QPair<int, int>>;

// Reduces a comparator result to -1, 0 or 1, so only the direction is checked; for example,
// sign(-42) is -1.
int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

} // namespace

class TestTallyxClasses : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives two records in scored() order and the expected sign of comparing first with
    // second, where -1 means first ranks ahead. Every row after the first ties all earlier keys,
    // so only one tiebreaker decides; in the first row, 301 points beats 300 even with fewer hits,
    // tens, crosses and nines.
    void ranking_data()
    {
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<QList<int>>("second");
        QTest::addColumn<int>("order");
        QTest::newRow("more points first") << QList<int>{301, 20, 0, 0, 0} << QList<int>{300, 36, 9, 9, 9} << -1;
        QTest::newRow("hits before tens") << QList<int>{300, 30, 10, 0, 0} << QList<int>{300, 29, 12, 0, 0} << -1;
        QTest::newRow("then tens") << QList<int>{300, 30, 9, 5, 9} << QList<int>{300, 30, 10, 0, 0} << 1;
        QTest::newRow("then X count") << QList<int>{300, 30, 10, 4, 0} << QList<int>{300, 30, 10, 3, 9} << -1;
        QTest::newRow("then nines") << QList<int>{300, 30, 10, 3, 5} << QList<int>{300, 30, 10, 3, 6} << 1;
        QTest::newRow("tie") << QList<int>{300, 30, 10, 3, 6} << QList<int>{300, 30, 10, 3, 6} << 0;
    }
    void ranking()
    {
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        QFETCH(int, order);
        // Comparing in both directions checks antisymmetry: swapping the arguments must flip the
        // sign, and the tie row must stay 0 both ways.
        QCOMPARE(sign(CompareArcherRanking(scored(first).get(), scored(second).get())), order);
        QCOMPARE(sign(CompareArcherRanking(scored(second).get(), scored(first).get())), -order);
    }

    void teamsByTotal()
    {
        TObjectList<TCountry> teams;
        // The two equal totals of 700 show that duplicates end up next to each other; the check
        // cannot tell which of the two comes first.
        for (int total : {700, 830, 700, 900}) {
            auto team = std::make_unique<TCountry>();
            team->TeamTotal = total;
            teams.add(std::move(team));
        }
        teams.sort(CompareTeamTotal);
        QList<int> totals;
        for (const TCountry *team : teams)
            totals << team->TeamTotal;
        QCOMPARE(totals, (QList<int>{900, 830, 700, 700}));
    }

    // Rows record what SplitLane must produce: "1A2" gives 1 and "A2", while "12AB", "12", "B" and
    // "" all give 0 and an empty string. "$1A" reads its number with a hexadecimal prefix, giving
    // 1 and "A".
    void splitLane_data()
    {
        QTest::addColumn<QString>("lane");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("letters");
        QTest::newRow("12B") << "12B" << 12 << "B";
        QTest::newRow("7c") << "7c" << 7 << "c";
        QTest::newRow("1A2") << "1A2" << 1 << "A2";
        QTest::newRow("digits only") << "12" << 0 << "";
        QTest::newRow("letter only") << "B" << 0 << "";
        QTest::newRow("two letters") << "12AB" << 0 << "";
        QTest::newRow("empty") << "" << 0 << "";
        QTest::newRow("hexadecimal number part") << "$1A" << 1 << "A";
    }
    void splitLane()
    {
        QFETCH(QString, lane);
        QFETCH(int, number);
        QFETCH(QString, letters);
        // Both outputs start with junk values, so the failing rows prove that SplitLane overwrites
        // them with 0 and "" instead of leaving them untouched.
        qint32 gotNumber = -99;
        QString gotLetters = "junk";
        TdmTallyx::SplitLane(lane, gotNumber, gotLetters);
        QCOMPARE(gotNumber, number);
        QCOMPARE(gotLetters, letters);
    }

    void laneAndCountryOrder()
    {
        TArcherList list;
        for (const char *lane : {"2B", "10A", "2A", "", "12AB", "3"})
            list.add(archer(lane));
        list.sort(CompareArcherLane);
        QStringList lanes;
        for (const TArcher *a : list)
            lanes << a->Lane;
        // The three lanes without a usable number all split as 0 and sort first, in no defined order.
        QCOMPARE(QSet<QString>(lanes.begin(), lanes.begin() + 3), (QSet<QString>{"", "12AB", "3"}));
        // The order is numeric: 2 comes before 10. A plain string comparison would put "10A" ahead
        // of "2A".
        QCOMPARE(lanes.mid(3), (QStringList{"2A", "2B", "10A"}));

        TArcherList byCountry;
        for (const char *country : {"alpha", "Zeta", "", "Beta"})
            byCountry.add(archer({}, country));
        byCountry.sort(CompareArcherCountry);
        QStringList countries;
        for (const TArcher *a : byCountry)
            countries << a->Country;
        // The expected order puts the empty country first and "Zeta" before "alpha", which matches
        // comparing character codes case-sensitively rather than ignoring case.
        QCOMPARE(countries, (QStringList{"", "Beta", "Zeta", "alpha"}));
        // An archer compared with itself must give 0.
        QCOMPARE(CompareArcherCountry(byCountry[1], byCountry[1]), 0);
    }

    // The sign says which lane goes first; lane numbers far apart must not wrap round.
    void lanePairs_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("order");
        // Converts the Latin-1 literals into QString columns, so each case fits on one line.
        const auto pair = [](const char *name, const char *first, const char *second, int order) {
            QTest::newRow(name) << QString::fromLatin1(first) << QString::fromLatin1(second) << order;
        };
        pair("by number", "2A", "10A", -1);
        pair("by number, turned", "10A", "2A", 1);
        pair("by letter", "2B", "2A", 1);
        pair("same lane", "7C", "7C", 0);
        pair("no number sorts first", "", "1A", -1);
        // The number parts are $7FFFFFFF, which is 2147483647, and $80000000, which reads as
        // -2147483648 in the same way that $FFFFFFFF reads as -1 in isInteger_data. Their
        // difference does not fit in 32 bits, yet the expected sign is 1.
        pair("largest against lowest, hexadecimal", "$7FFFFFFFA", "$80000000A", 1);
        pair("lowest against largest, hexadecimal", "$80000000A", "$7FFFFFFFA", -1);
        pair("largest against lowest", "2147483647A", "-2147483648A", 1);
        pair("lowest against 1", "-2147483648B", "1A", -1);
        pair("largest against -1", "2147483647A", "-1A", 1);
    }
    void lanePairs()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, order);
        const std::unique_ptr<TArcher> a = archer(first), b = archer(second);
        const int result = CompareArcherLane(a.get(), b.get());
        // The same reduction to -1, 0 or 1 as sign(), written inline.
        QCOMPARE((result > 0) - (result < 0), order);
    }

    void arrowOrder()
    {
        TArcheryPointList arrows;
        arrows.add(arrow(2, 1));
        arrows.add(arrow(1, 3));
        arrows.add(arrow(1, 1));
        arrows.sort(CompareArrowOrder);
        QList<QPair<int, int>> order;
        for (const TArcheryPoint *a : arrows)
            order << qMakePair(a->RoundNo, a->ArrowNo);
        // The order is by round first, then by arrow number, whatever order the arrows were added
        // in.
        QCOMPARE(order, (QList<QPair<int, int>>{{1, 1}, {1, 3}, {2, 1}}));
    }

    // IsInteger and TryStrToInt must agree on every row. Accepted forms include a leading blank, a
    // sign, and the "$", "0x" and "X" hex prefixes. Eight hex digits wrap into the negative range,
    // while nine hex digits, or decimals above 2147483647, are rejected, as is a trailing blank.
    void isInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<int>("value");
        QTest::newRow("12") << "12" << true << 12;
        QTest::newRow("leading blank") << " 12" << true << 12;
        QTest::newRow("-5") << "-5" << true << -5;
        QTest::newRow("+7") << "+7" << true << 7;
        QTest::newRow("$1F") << "$1F" << true << 31;
        QTest::newRow("0x10") << "0x10" << true << 16;
        QTest::newRow("X10") << "X10" << true << 16;
        QTest::newRow("eight hex digits") << "$FFFFFFFF" << true << -1;
        // The bound is written as a long long literal and then cast, because 2147483648 alone does
        // not fit in an int.
        QTest::newRow("lowest") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("highest") << "2147483647" << true << 2147483647;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("X") << "X" << false << 0;
        QTest::newRow("M") << "M" << false << 0;
        QTest::newRow("1.5") << "1.5" << false << 0;
        QTest::newRow("too big") << "2147483648" << false << 0;
        QTest::newRow("nine hex digits") << "$100000000" << false << 0;
        QTest::newRow("prefix only") << "0x" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("arabic digit") << QString(QChar(0x0663)) << false << 0;
    }
    void isInteger()
    {
        QFETCH(QString, text);
        QFETCH(bool, integer);
        QFETCH(int, value);
        QCOMPARE(IsInteger(text), integer);
        qint32 converted = 0;
        QCOMPARE(TryStrToInt(text, converted), integer);
        // converted starts at 0 and every rejected row expects 0, so on failure TryStrToInt must
        // leave the value at 0 or write 0.
        QCOMPARE(converted, value);
    }

    void isIntegerOfOneCharacter()
    {
        // Across all codes from 1 to 255, only the ASCII digits count as an integer on their own;
        // a lone sign, "$", "X" or blank does not.
        for (int c = 1; c < 256; ++c)
            QCOMPARE(IsInteger(QString(QChar(c))), c >= '0' && c <= '9');
    }

    // Each row gives the key and then what it must become after FilterLetterKey, FilterNumberKey
    // for integers, and FilterNumberKey for decimals, where QChar(0) means the key was swallowed.
    // Letters are upper-cased, backspace passes every filter, digits pass both number filters, and
    // only the decimal filter lets the separator through.
    void keyFilters_data()
    {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<QChar>("integerKey");
        QTest::addColumn<QChar>("decimalKey");
        // The separator is taken from the current QLocale, so the row matches whichever decimal
        // point the test machine uses.
        const QChar none(0), backspace(8), separator = QLocale().decimalPoint().at(0);
        QTest::newRow("b") << QChar('b') << QChar('B') << none << none;
        QTest::newRow("Z") << QChar('Z') << QChar('Z') << none << none;
        QTest::newRow("backspace") << backspace << backspace << backspace << backspace;
        QTest::newRow("7") << QChar('7') << none << QChar('7') << QChar('7');
        QTest::newRow("blank") << QChar(' ') << none << none << none;
        QTest::newRow("percent") << QChar('%') << none << none << none;
        QTest::newRow("apostrophe") << QChar('\'') << none << none << none;
        QTest::newRow("minus") << QChar('-') << none << none << none;
        QTest::newRow("tab") << QChar('\t') << none << none << none;
        QTest::newRow("accented") << QChar(0xE9) << none << none << none;
        QTest::newRow("separator") << separator << none << none << separator;
    }
    void keyFilters()
    {
        QFETCH(QChar, key);
        QFETCH(QChar, letter);
        QFETCH(QChar, integerKey);
        QFETCH(QChar, decimalKey);
        QChar k = key;
        FilterLetterKey(nullptr, k);
        QCOMPARE(k, letter);
        k = key;
        FilterNumberKey(nullptr, k, true);
        QCOMPARE(k, integerKey);
        k = key;
        FilterNumberKey(nullptr, k, false);
        QCOMPARE(k, decimalKey);
    }

    void statistics_data()
    {
        // arrows as round, point, cross; expected total, hits, X, tens, nines, sevens, round sums
        QTest::addColumn<QList<QList<int>>>("arrows");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<RoundSums>("rounds");
        // The total is 10+10+9+0+7 = 36. Hits are 4 because the miss is excluded, and tens are 2,
        // with the X counted among them next to its cross count of 1.
        QTest::newRow("X, ten, nine, miss, seven")
            << QList<QList<int>>{{1, 10, 1}, {1, 10, 0}, {1, 9, 0}, {1, 0, 0}, {1, 7, 0}}
            << QList<int>{36, 4, 1, 2, 1, 1} << QList<QPair<int, int>>{{1, 36}};
        QTest::newRow("no arrows") << QList<QList<int>>{} << QList<int>{0, 0, 0, 0, 0, 0}
                                   << QList<QPair<int, int>>{};
        // Round sums keep the order in which rounds first appear: round 2 (5+4 = 9) is listed
        // before round 1 (8), so RoundPoints is not sorted by round.
        QTest::newRow("round 2 before round 1")
            << QList<QList<int>>{{2, 5, 0}, {1, 8, 0}, {2, 4, 0}} << QList<int>{17, 3, 0, 0, 0, 0}
            << QList<QPair<int, int>>{{2, 9}, {1, 8}};
    }
    void statistics()
    {
        QFETCH(QList<QList<int>>, arrows);
        QFETCH(QList<int>, counts);
        QFETCH(RoundSums, rounds);
        TArcher a;
        int number = 0;
        for (const QList<int> &item : arrows)
            a.Results.add(arrow(item[0], ++number, item[1], item[2] != 0));
        for (int pass = 0; pass < 2; ++pass) { // a second call counts the same
            a.FillStatistics();
            QCOMPARE((QList<int>{a.TotalPoints, a.Hits, a.Crosses, a.Tens, a.Nines, a.Sevens}), counts);
            RoundSums sums;
            for (const TRoundPoints *round : a.RoundPoints)
                sums << qMakePair(round->RoundNo, round->Points);
            QCOMPARE(sums, rounds);
        }
    }

    void archerRecord()
    {
        TArcher a;
        QCOMPARE(a.ID, 0);
        QCOMPARE(a.dataset, nullptr);
        // A fresh record has nine empty fields joined by ';'. The name is written as it stands, so
        // "Ann; Bee" appears unchanged.
        QCOMPARE(a.asString(), QString(";;;;;;;;"));
        a.Lane = "3C";
        a.Name = "Ann; Bee";
        a.sex = "F";
        a.UserDefined2 = "u2";
        QCOMPARE(a.asString(), QString("3C;Ann; Bee;;;;;F;;u2"));
        a.Results.add(arrow(1, 1, 10, true));
        a.FillStatistics();
        // Clear resets ID to -1 and empties Results and the text fields; statistics must already
        // be filled for the check below to mean anything.
        a.Clear();
        QCOMPARE(a.ID, -1);
        QVERIFY(a.Results.isEmpty());
        QCOMPARE(a.TotalPoints, 10); // statistics and round sums survive Clear
        QCOMPARE(a.RoundPoints.count(), 1);
        QVERIFY(a.Name.isEmpty() && a.Lane.isEmpty() && a.sex.isEmpty());
        a.Lane = "4A";
        a.cancelRangeChange(); // oldLane never set
        QVERIFY(a.Lane.isEmpty());

        // A replaced list is taken over, and the one it replaces is freed with its entries.
        TArcheryPointList replacement;
        replacement.add(arrow(3, 3, 3));
        // setResults takes the list by move, and the archer then owns the moved entries.
        a.setResults(std::move(replacement));
        QCOMPARE(a.Results.count(), 1);
        QCOMPARE(a.Results[0]->RoundNo, 3);
    }

    void archerList()
    {
        TArcherList list;
        QCOMPARE(list.FindByID(1), nullptr);
        for (int id : {5, 7, 5}) {
            auto a = std::make_unique<TArcher>();
            a->ID = id;
            a->oldLane = QString::number(id) + "A";
            list.add(std::move(a));
        }
        // With ID 5 stored twice, FindByID returns the first match, list[0], and never list[2].
        QCOMPARE(list.FindByID(5), list[0]);
        QCOMPARE(list.FindByID(7), list[1]);
        QCOMPARE(list.FindByID(9), nullptr);
        // Each archer's Lane is restored from oldLane, so the third archer gets back "5A".
        list.CancelRangeChanges();
        QCOMPARE(list[2]->Lane, QString("5A"));
        // Without a dataset the first archer's error ends the walk.
        QVERIFY_THROWS_EXCEPTION(ENoDataSetError, list.SaveLanes());
    }

    void errorsWithoutDatasets()
    {
        TArcher a;
        // Runs one operation and requires it to throw ENoDataSetError with exactly the given
        // message; returning normally fails the test.
        auto check = [](auto &&operation, const QString &message) {
            try {
                operation();
                QFAIL("no error");
            } catch (const ENoDataSetError &e) {
                QCOMPARE(e.message(), message);
                QCOMPARE(e.className(), QString("ENoDataSetError"));
            }
        };
        check([&] { a.ReadArcherInDatabase(-1, false); }, "There is no table connected to the TArcher");
        check([&] { a.ReadPointsInDatabase(); }, "There is no points table connected to the TArcher");
        check([&] { a.SaveLaneToDatabase(); }, "There is no database connected to the TArcher");
        check([&] { a.savePoints(); }, "There is no Pointstable connected to the TArcher");
        // Binding the temporary to a const reference keeps it alive. className() must report the
        // dynamic type, even when reached through the EArcherError base.
        const EArcherError &base = EOtherUserError(QString());
        QCOMPARE(base.className(), QString("EOtherUserError"));
        QVERIFY(base.message().isEmpty());
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp file.
TALLYX_TEST_GUILESS_MAIN(TestTallyxClasses)
#include "tst_tallyxclasses.moc"
