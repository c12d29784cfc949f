/*
 * Checks the mapping between position labels, a lane number followed by a letter such as 2B, and
 * 1-based row numbers in a range of lanes by letters. LaneRow gives the row for a label, or -1 for
 * any label or range it refuses; PositionLabel turns a row back into its label, and the round trip
 * is checked over a whole range. IsEvenLaneLabel and RangeFromEdits, which checks the two edits
 * that give the highest lane number and letter, are tested on their own.
 */
#include "RangeLanes.h"
#include "TestEnd.h"

#include <QtTest>

class TestRangeLanes : public QObject
{
    Q_OBJECT
private slots:
    void laneRow_data()
    {
        QTest::addColumn<QString>("lane");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<QString>("lastLetter");
        QTest::addColumn<int>("row");
        const auto row = [](const char *name, const char *lane, int lanes, const char *lastLetter,
                            int result) {
            QTest::newRow(name) << QString::fromLatin1(lane) << lanes << QString::fromLatin1(lastLetter)
                                << result;
        };
        // The row is (lane - 1) times the letters per lane plus the letter's place: 2B with
        // letters A to C gives 1 * 3 + 2 = 5.
        row("first position", "1A", 2, "C", 1);
        row("2B with three letters", "2B", 2, "C", 5);
        row("last position", "2C", 2, "C", 6);
        row("one lane past the range", "3A", 2, "C", -1);
        // Leading zeros are accepted and do not change the lane.
        row("leading zero", "01A", 2, "C", 1);
        row("many leading zeros", "000000002B", 2, "C", 5);
        // With letters A to D, 12B gives 11 * 4 + 2 = 46.
        row("two digits", "12B", 12, "D", 46);
        // 999Z gives 998 * 26 + 26, which equals 999 * 26.
        row("last position of the largest range", "999Z", 999, "Z", 999 * 26);
        row("past the largest range", "1000A", 999, "Z", -1);
        // 26 * (165191051 - 1) overflows 32 bits to 4: row 5, position 1E.
        row("overflowing to 1E", "165191051A", 2, "Z", -1);
        // Lane numbers at and past the 32-bit limit, and past 64 bits, are refused rather than
        // wrapped.
        row("largest integer", "2147483647A", 999, "Z", -1);
        row("past the largest integer", "2147483648A", 999, "Z", -1);
        row("past 64 bits", "99999999999999999999999A", 999, "Z", -1);
        row("letter after the last", "1D", 2, "C", -1);
        // Only capital letters count, and only up to the range's last letter.
        row("small letter", "1a", 2, "C", -1);
        row("letter first", "A1", 2, "C", -1);
        row("lane 0", "0A", 2, "C", -1);
        row("not a letter", "1@", 2, "C", -1);
        row("two letters", "12BB", 12, "C", -1);
        row("no number", "B", 2, "C", -1);
        row("digits only", "12", 12, "C", -1);
        // A sign, a leading blank or a "$" prefix is refused, not skipped.
        row("sign", "-1A", 2, "C", -1);
        row("blank", " 1A", 2, "C", -1);
        row("hexadecimal", "$1A", 2, "C", -1);
        row("empty", "", 2, "C", -1);
        row("no range letter", "1A", 2, "", -1);
        // "[" is the character right after Z.
        row("range letter not A-Z", "1A", 2, "[", -1);
        row("no lanes", "1A", 0, "C", -1);
    }
    void laneRow()
    {
        QFETCH(QString, lane);
        QFETCH(int, lanes);
        QFETCH(QString, lastLetter);
        QFETCH(int, row);
        // An empty last letter is passed as a null QChar.
        QCOMPARE(LaneRow(lane, RangeSize{lanes, lastLetter.isEmpty() ? QChar() : lastLetter.front()}), row);
    }

    void labelsRunLaneByLane()
    {
        QStringList labels;
        for (int row = 1; row <= 6; ++row)
            labels << PositionLabel(row, PositionsPerLane(QLatin1Char('C')));
        QCOMPARE(labels, QStringList({"1A", "1B", "1C", "2A", "2B", "2C"}));
        // Every label maps back to its own row.
        for (int row = 1; row <= 26 * 12; ++row)
            QCOMPARE(LaneRow(PositionLabel(row, 26), RangeSize{12, QLatin1Char('Z')}), row);
    }

    void evenLanes()
    {
        QVERIFY(IsEvenLaneLabel("2A"));
        QVERIFY(IsEvenLaneLabel("10C"));
        // Odd lane numbers, labels without a number, and the empty label are not even.
        QVERIFY(!IsEvenLaneLabel("1A"));
        QVERIFY(!IsEvenLaneLabel("XA"));
        QVERIFY(!IsEvenLaneLabel(""));
    }

    void edits_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<QString>("problem");
        const QString lanes = "Enter the highest lane number: a whole number from 1 to 999.";
        const QString letter = "Enter the highest lane letter: one letter from A to Z.";
        // Each row gives the two edits' text and either the refusal expected or an empty string
        // for a usable range; the lane count is checked only for usable rows.
        QTest::newRow("usable") << "12"
                                << "D" << 12 << "";
        QTest::newRow("999 Z") << "999"
                               << "Z" << 999 << "";
        QTest::newRow("empty number") << ""
                                      << "D" << 0 << lanes;
        QTest::newRow("no lanes") << "0"
                                  << "D" << 0 << lanes;
        // 1000 is past the allowed 1 to 999.
        QTest::newRow("too many") << "1000"
                                  << "D" << 0 << lanes;
        QTest::newRow("empty letter") << "3"
                                      << "" << 0 << letter;
        QTest::newRow("small letter") << "3"
                                      << "d" << 0 << letter;
        // A capital letter outside A to Z is refused like a small letter.
        QTest::newRow("accented") << "3"
                                  << "\u00c6" << 0 << letter;
    }
    void edits()
    {
        QFETCH(QString, number);
        QFETCH(QString, letter);
        QFETCH(int, lanes);
        QFETCH(QString, problem);
        QString refusal;
        const RangeSize range = RangeFromEdits(number, letter, refusal);
        QCOMPARE(refusal, problem);
        // The range is valid exactly when no refusal text was set.
        QCOMPARE(range.valid(), problem.isEmpty());
        if (range.valid()) QCOMPARE(range.lanes, lanes);
    }
};

TALLYX_TEST_GUILESS_MAIN(TestRangeLanes)
#include "tst_rangelanes.moc"
