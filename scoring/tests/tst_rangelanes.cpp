#include "RangeLanes.h"

#include <QtTest>

class TestRangeLanes : public QObject
{
    Q_OBJECT
private slots:
    void laneRow_data()
    {
        QTest::addColumn<QString>("lane");
        QTest::addColumn<QString>("lastLetter");
        QTest::addColumn<int>("row");
        QTest::newRow("first position") << "1A"
                                        << "C" << 1;
        QTest::newRow("2B with three letters") << "2B"
                                               << "C" << 5;
        QTest::newRow("last letter") << "2C"
                                     << "C" << 6;
        QTest::newRow("past the end is still a row") << "3A"
                                                     << "C" << 7;
        QTest::newRow("leading zero") << "01A"
                                      << "C" << 1;
        QTest::newRow("two digits") << "12B"
                                    << "D" << 46;
        QTest::newRow("letter after the last") << "1D"
                                               << "C" << -1;
        QTest::newRow("small letter") << "1a"
                                      << "C" << -1;
        QTest::newRow("letter first") << "A1"
                                      << "C" << -1;
        QTest::newRow("lane 0") << "0A"
                                << "C" << -1;
        QTest::newRow("not a letter") << "1@"
                                      << "C" << -1;
        QTest::newRow("two letters") << "12BB"
                                     << "C" << -1;
        QTest::newRow("no number") << "B"
                                   << "C" << -1;
        QTest::newRow("digits only") << "12"
                                     << "C" << -1;
        QTest::newRow("sign") << "-1A"
                              << "C" << -1;
        QTest::newRow("blank") << " 1A"
                               << "C" << -1;
        QTest::newRow("hexadecimal") << "$1A"
                                     << "C" << -1;
        QTest::newRow("empty") << ""
                               << "C" << -1;
        QTest::newRow("no range letter") << "1A"
                                         << "" << -1;
        QTest::newRow("range letter not A-Z") << "1A"
                                              << "[" << -1;
    }
    void laneRow()
    {
        QFETCH(QString, lane);
        QFETCH(QString, lastLetter);
        QFETCH(int, row);
        QCOMPARE(LaneRow(lane, lastLetter.isEmpty() ? QChar() : lastLetter.front()), row);
    }

    void labelsRunLaneByLane()
    {
        QStringList labels;
        for (int row = 1; row <= 6; ++row)
            labels << PositionLabel(row, PositionsPerLane(QLatin1Char('C')));
        QCOMPARE(labels, QStringList({"1A", "1B", "1C", "2A", "2B", "2C"}));
        // Every label maps back to its own row.
        for (int row = 1; row <= 26 * 12; ++row)
            QCOMPARE(LaneRow(PositionLabel(row, 26), QLatin1Char('Z')), row);
    }

    void evenLanes()
    {
        QVERIFY(IsEvenLaneLabel("2A"));
        QVERIFY(IsEvenLaneLabel("10C"));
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
        QTest::newRow("usable") << "12"
                                << "D" << 12 << "";
        QTest::newRow("999 Z") << "999"
                               << "Z" << 999 << "";
        QTest::newRow("empty number") << ""
                                      << "D" << 0 << lanes;
        QTest::newRow("no lanes") << "0"
                                  << "D" << 0 << lanes;
        QTest::newRow("too many") << "1000"
                                  << "D" << 0 << lanes;
        QTest::newRow("empty letter") << "3"
                                      << "" << 0 << letter;
        QTest::newRow("small letter") << "3"
                                      << "d" << 0 << letter;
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
        QCOMPARE(range.valid(), problem.isEmpty());
        if (range.valid()) QCOMPARE(range.lanes, lanes);
    }
};

QTEST_GUILESS_MAIN(TestRangeLanes)
#include "tst_rangelanes.moc"
