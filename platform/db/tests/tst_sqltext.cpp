#include "DateTime.h"
#include "SqlText.h"

#include <QtTest>

class TestSqlText : public QObject
{
    Q_OBJECT
private slots:
    void parameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("new and old") << "update T set A = :A where K = :OLD_K" << "update T set A = ? where K = ?"
                                     << QStringList{"A", "OLD_K"};
        QTest::newRow("colon in literal") << "select ':X' from T where A = :A" << "select ':X' from T where A = ?"
                                          << QStringList{"A"};
        QTest::newRow("doubled apostrophe") << "select 'it''s :X' from T" << "select 'it''s :X' from T"
                                            << QStringList{};
        QTest::newRow("quoted name") << "update T set \"CROSS\" = :CROSS" << "update T set \"CROSS\" = ?"
                                     << QStringList{"CROSS"};
        QTest::newRow("comments") << "select 1 -- :A\n/* :B */ from T" << "select 1 -- :A\n/* :B */ from T"
                                  << QStringList{};
    }
    void parameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        const db::ParsedSql parsed = db::parseParameters(sql);
        QCOMPARE(parsed.text, text);
        QCOMPARE(parsed.parameters, names);
    }

    void quoting()
    {
        QCOMPARE(db::quoteString("O'Brien"), QString("'O''Brien'"));
        QCOMPARE(db::quoteIdentifier("A\"B"), QString("\"A\"\"B\""));
        QVERIFY(db::isPlainIdentifier("GEN_ARCHER_ID"));
        QVERIFY(!db::isPlainIdentifier("GEN; drop table X"));
        QVERIFY(!db::isPlainIdentifier("1A"));
    }

    void dayCounts_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        QTest::newRow("noon") << 45000.5 << QDateTime(QDate(2023, 3, 15), QTime(12, 0), Qt::UTC);
        QTest::newRow("before epoch") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC);
    }
    void dayCounts()
    {
        QFETCH(double, days);
        QFETCH(QDateTime, when);
        QCOMPARE(db::dayCountToDateTime(days), when);
        QCOMPARE(db::dateTimeToDayCount(when), days);
    }
};

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
