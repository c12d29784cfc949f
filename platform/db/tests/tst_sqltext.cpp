/*
 * Checks the SQL text helpers without a server: named parameters turned into placeholders, an
 * update cut down to chosen assignments, the table a statement writes, quoting, and day counts
 * converted to times. Each data slot feeds rows to one free function in db and compares its
 * output, and day counts are checked in both directions.
 */
#include "DateTime.h"
#include "SqlText.h"
#include "TestEnd.h"

#include <QtTest>

class TestSqlText : public QObject
{
    Q_OBJECT
private slots:
    // Colons count as parameters only outside string literals, quoted names and both kinds of
    // comment. Names are listed in order of appearance, and each becomes one "?".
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

    // What a replay writes of an update: the columns the window changed, by the statement's own text.
    void keepAssignments_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("keep");
        QTest::addColumn<QString>("result");
        const QString rows =
            "update ARCHER\nset\n  NAME = :NAME,\n  LANE = :LANE,\n  LANENO = :LANENO\nwhere\n"
            "  ARCHERID = :OLD_ARCHERID";
        QTest::newRow("one of three")
            << rows << QStringList{"LANE"}
            << "update ARCHER\nset\nLANE = :LANE\nwhere\n  ARCHERID = :OLD_ARCHERID";
        // Names match whatever their case, and kept assignments keep the statement's order, not
        // the list's: "laneno", "name" gives NAME before LANENO.
        QTest::newRow("names in any case") << rows << QStringList{"laneno", "name"}
                                           << "update ARCHER\nset\nNAME = :NAME,\nLANENO = :LANENO\nwhere\n"
                                              "  ARCHERID = :OLD_ARCHERID";
        // With no assignment kept the result is a null string, not an update without columns.
        QTest::newRow("none left") << rows << QStringList{"SEX"} << QString();
        QTest::newRow("without a condition")
            << "update COMPETITION set NAME = :NAME, PLACE = :PLACE" << QStringList{"PLACE"}
            << "update COMPETITION set\nPLACE = :PLACE";
        // Only C = :C goes. The commas inside the literal and inside coalesce split no assignment,
        // and the literal's "where" is not taken for the condition.
        QTest::newRow("quoted name, literal and brackets")
            << "update T set \"CROSS\" = :CROSS, A = 'x, where', B = coalesce(:B, 1), C = :C where K = :OLD_K"
            << QStringList{"CROSS"}
            << "update T set\n\"CROSS\" = :CROSS,\nA = 'x, where',\nB = coalesce(:B, 1)\nwhere K = :OLD_K";
        QTest::newRow("not an update")
            << "delete from T where K = :OLD_K" << QStringList{} << "delete from T where K = :OLD_K";
    }
    void keepAssignments()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, keep);
        QFETCH(QString, result);
        QCOMPARE(db::keepAssignments(sql, keep), result);
    }

    void targetTable_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        // Unquoted names come back in upper case.
        QTest::newRow("update, lower case") << "update competition\nset NAME = :NAME" << "COMPETITION";
        QTest::newRow("insert") << "insert into ARCHER (ARCHERID) values (:ARCHERID)" << "ARCHER";
        // A quoted name keeps its case and loses its doubled quotes.
        QTest::newRow("delete, quoted name")
            << "delete from \"Odd \"\"Name\"\"\" where \"K\" = :OLD_K" << "Odd \"Name\"";
        QTest::newRow("after a comment") << "/* update X */ delete from POINTS where A = 1" << "POINTS";
        QTest::newRow("a select") << "select * from ARCHER" << "";
    }
    void targetTable()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QCOMPARE(db::targetTable(sql), table);
    }

    void quoting()
    {
        QCOMPARE(db::quoteString("O'Brien"), QString("'O''Brien'"));
        // Quotes inside are doubled before the whole is wrapped: A"B becomes "A""B".
        QCOMPARE(db::quoteIdentifier("A\"B"), QString("\"A\"\"B\""));
        QVERIFY(db::isPlainIdentifier("GEN_ARCHER_ID"));
        // A space, punctuation or a leading digit makes a name not plain.
        QVERIFY(!db::isPlainIdentifier("GEN; drop table X"));
        QVERIFY(!db::isPlainIdentifier("1A"));
    }

    void dayCounts_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("when");
        // Counts run from 30 December 1899 at midnight UTC, and the fraction is the time of day.
        QTest::newRow("zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        QTest::newRow("noon") << 45000.5 << QDateTime(QDate(2023, 3, 15), QTime(12, 0), Qt::UTC);
        // Below zero the fraction still counts forward from the whole day: -1.25 is day -1, 29
        // December, plus a quarter day, 06:00, not 28 December 18:00.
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

TALLYX_TEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
