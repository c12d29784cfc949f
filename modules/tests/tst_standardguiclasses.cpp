#include "TestEnd.h"
#include "uStandardGUIClasses.h"

#include "Exception.h"

#include <QSignalSpy>
#include <QtTest>

class TestStandardGUIClasses : public QObject
{
    Q_OBJECT
private slots:
    void pointValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points"); // -1: the conversion error
        // clang-format off
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("M") << "M" << 0;
        QTest::newRow("m") << "m" << 0;
        QTest::newRow("X") << "X" << 10;
        QTest::newRow("x") << "x" << 10;
        QTest::newRow("10") << "10" << 10;
        QTest::newRow("7") << "7" << 7;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("01") << "01" << 1;
        QTest::newRow("XX") << "XX" << -1;
        QTest::newRow("MX") << "MX" << -1;
        QTest::newRow("A") << "A" << -1;
        QTest::newRow("blank") << " " << -1;
        // clang-format on
    }

    void pointValue()
    {
        QFETCH(QString, text);
        QFETCH(int, points);
        if (points >= 0) {
            QCOMPARE(PointValue(text), points);
            return;
        }
        try {
            PointValue(text);
            QFAIL("no conversion error");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QString("'%1' is not a valid integer value").arg(text));
        }
    }

    void keyFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QString>("accepted");
        const QString all = "0123456789XxMm\b";
        // clang-format off
        QTest::newRow("empty edit") << "" << false << all;
        QTest::newRow("after 1") << "1" << false << "0\b";
        QTest::newRow("after 10") << "10" << false << "\b";
        QTest::newRow("after X") << "X" << false << "\b";
        QTest::newRow("after M") << "M" << false << "\b";
        QTest::newRow("after 7") << "7" << false << "\b";
        QTest::newRow("selected text") << "9" << true << all;
        // clang-format on
    }

    // Every character from blank to "~", backspace and a Latin-1 letter, against the accepted ones.
    void keyFilter()
    {
        QFETCH(QString, text);
        QFETCH(bool, selection);
        QFETCH(QString, accepted);
        QString keys = "\b\xe6";
        for (char c = ' '; c <= '~'; ++c)
            keys += QLatin1Char(c);
        for (QChar key : keys)
            QVERIFY2(AcceptPointKey(text, selection, key) == accepted.contains(key),
                     qPrintable(QString(key)));
    }

    void pointTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // clang-format off
        for (const char *ok : {"", "0", "1", "5", "9", "10", "X", "x", "M", "m"})
            QTest::newRow(ok) << ok << true;
        for (const char *bad : {"90", "11", "-5", "$1F", "01", "100", "XX", " ", "1 ", "A", "0x1"})
            QTest::newRow(bad) << bad << false;
        // clang-format on
    }

    // Whatever reaches an edit (typing, pasting, replacing a selection) must leave a point text.
    void pointTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        TPointEdit edit;
        edit.setText("7");
        edit.selectAll();
        edit.insert(text); // as a paste over the whole text
        QCOMPARE(edit.text(), valid ? text : QString("7"));
    }

    // Three arrows into an end, two ends into a pair, the pair into the round and the round into a total.
    void sumsChainAndStopAtAnUnchangedSum()
    {
        TSumEdit total, round, pair, end1, end2;
        TPointEdit a1, a2, a3, b1;
        end1.sumOfList = {&a1, &a2, &a3};
        end2.sumOfList = {&b1};
        pair.sumOfList = {&end1, &end2};
        round.sumOfList = {&pair};
        total.sumOfList = {&round};
        for (TPointEdit *edit : {&a1, &a2, &a3})
            edit->sumEdit = &end1;
        b1.sumEdit = &end2;
        end1.sumEdit = end2.sumEdit = &pair;
        pair.sumEdit = &round;
        round.sumEdit = &total;
        // The window's change handler: recalculate the sum the edit names.
        for (QLineEdit *edit :
             std::initializer_list<QLineEdit *>{&a1, &a2, &a3, &b1, &end1, &end2, &pair, &round}) {
            connect(edit, &QLineEdit::textChanged, this, [edit] {
                TSumEdit *next = qobject_cast<TPointEdit *>(edit) ? static_cast<TPointEdit *>(edit)->sumEdit
                                                                  : static_cast<TSumEdit *>(edit)->sumEdit;
                if (next) Recalculate(next);
            });
        }
        QCOMPARE(total.text(), QString()); // empty until a first change
        a1.setText("X");
        a2.setText("10");
        a3.setText("M");
        b1.setText("9");
        QCOMPARE(end1.text(), QString("20"));
        QCOMPARE(pair.text(), QString("29"));
        QCOMPARE(total.text(), QString("29"));

        // "X" to "10" leaves the end's value: the chain stops there.
        QSignalSpy endChanges(&end1, &QLineEdit::textChanged);
        QSignalSpy pairChanges(&pair, &QLineEdit::textChanged);
        a1.setText("10");
        QCOMPARE(endChanges.count(), 0);
        QCOMPARE(pairChanges.count(), 0);
        a2.setText("9");
        QCOMPARE(end1.text(), QString("19"));
        QCOMPARE(pairChanges.count(), 1);
        QCOMPARE(total.text(), QString("28"));

        // A text that cannot be a point (set by the program, past the validator) leaves the sum and raises.
        a3.blockSignals(true);
        a3.setValidator(nullptr);
        a3.setText("A");
        a3.blockSignals(false);
        QVERIFY_THROWS_EXCEPTION(Exception, Recalculate(&end1));
        QCOMPARE(end1.text(), QString("19"));

        // Empty addends give "0" once recalculated.
        TSumEdit empty;
        TPointEdit none;
        empty.sumOfList = {&none};
        Recalculate(&empty);
        QCOMPARE(empty.text(), QString("0"));
    }

    void controlsAsConstructed()
    {
        TRoundPanel panel;
        panel.RoundNo = 3;
        TPointEdit onPanel(&panel);
        QCOMPARE(onPanel.RoundNo, 3);
        QVERIFY(!onPanel.ChangedByUser);
        QCOMPARE(onPanel.width(), 30);
        TSumEdit sum;
        QVERIFY(sum.isReadOnly());
        QCOMPARE(sum.focusPolicy(), Qt::ClickFocus);
        QVERIFY(sum.sumOfList.isEmpty());
    }
};

TALLYX_TEST_MAIN(TestStandardGUIClasses)
#include "tst_standardguiclasses.moc"
