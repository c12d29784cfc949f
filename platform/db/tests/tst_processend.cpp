// The end of a process that has used the database: no crash of the database client at exit(), nor on a signal
// the program did not take over, whatever cursors are open or connections lost; the work given for the end
// runs with the connection still usable.
#include "ChildProcess.h"
#include "ConnectionCut.h"
#include "Database.h"
#include "Exception.h"
#include "ProcessEnd.h"
#include "Query.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
#include "TestDatabase.h"
#include "Transaction.h"

#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr auto ChildMode = "TALLYX_PROCESSEND_CHILD";
constexpr auto ChildDatabase = "TALLYX_PROCESSEND_DATABASE";

void run(db::Database &database, const QString &sql)
{
    db::Transaction transaction(&database);
    db::SqlStatement statement;
    statement.setDatabase(&database);
    statement.setTransaction(&transaction);
    statement.setSql({sql});
    statement.execQuery();
    transaction.commit();
}

// A process with a select open on the server (rows remain to be fetched), ending as `mode` says: "exit" and
// "leaked" (the database never destroyed, as a program's globals) by exit(), "signal" by the parent's signal,
// "lost" by exit() right after its connection was lost, "work" by exit() after storing a row at its end.
int runChild(const QString &mode)
{
    // As started from a terminal or a desktop, whatever started the tests.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    auto *database = new db::Database;
    database->setDatabaseName(qEnvironmentVariable(ChildDatabase));
    database->setUserName(TallyxSettings::databaseUser());
    database->setPassword(TallyxSettings::databasePassword());
    auto *transaction = new db::Transaction(database);
    auto *rows = new db::Query;
    rows->setDatabase(database);
    rows->setTransaction(transaction);
    rows->setSql({QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS")});
    rows->open();
    if (mode == QLatin1String("lost")) {
        cutConnection(*database);
        try {
            // Meets the cut: the connection's handles go to a thread of their own.
            run(*database, QStringLiteral("update COUNTRY set NAME = NAME where 1 = 0"));
            return 3;
        } catch (const db::ConnectionError &) {
        }
    }
    if (mode == QLatin1String("work"))
        db::atProcessEnd([database](int) {
            run(*database, QStringLiteral("insert into COUNTRY (COUNTRYNUMBER, NAME) "
                                          "values (77, 'Stored at the end')"));
        });
    std::puts("ready");
    std::fflush(stdout);
    if (mode == QLatin1String("signal")) {
        for (;;)
            ::pause();
    }
    if (mode == QLatin1String("leaked")) return 0;
    std::exit(0);
}

} // namespace

class TestProcessEnd : public QObject
{
    Q_OBJECT
private slots:
    void endsWithoutCrash_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");    // sent once the child is ready; 0 for none
        QTest::addColumn<int>("endSignal"); // the signal that ends it; 0 for exit code 0
        QTest::newRow("exit() with a cursor open") << "exit" << 0 << 0;
        QTest::newRow("return from main, objects never destroyed") << "leaked" << 0 << 0;
        QTest::newRow("exit() right after a lost connection") << "lost" << 0 << 0;
        QTest::newRow("exit() after the end's own work") << "work" << 0 << 0;
        // A program that did not take the signals over ends as their default action does.
        QTest::newRow("SIGTERM not taken over") << "signal" << SIGTERM << SIGTERM;
        QTest::newRow("SIGINT not taken over") << "signal" << SIGINT << SIGINT;
    }
    void endsWithoutCrash()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(int, endSignal);
        const TestDatabase file;
        ChildProcess child(QCoreApplication::applicationFilePath(), {},
                           {QStringLiteral("%1=%2").arg(ChildMode, mode),
                            QStringLiteral("%1=%2").arg(ChildDatabase, file.connectionName())});
        QVERIFY(child.started());
        QVERIFY2(child.waitForLine("ready", 20000), qPrintable(child.endText()));
        if (signal) child.sendSignal(signal);
        QVERIFY2(child.waitForEnd(15000), "the child did not end");
        if (endSignal)
            QVERIFY2(child.endSignal() == endSignal, qPrintable(child.endText()));
        else
            QVERIFY2(child.exited() && child.exitCode() == 0, qPrintable(child.endText()));

        if (mode == QLatin1String("work")) {
            db::Database database;
            file.aim(database);
            db::Transaction reader(&database);
            db::Query stored;
            stored.setDatabase(&database);
            stored.setTransaction(&reader);
            stored.setSql({QStringLiteral("select NAME from COUNTRY where COUNTRYNUMBER = 77")});
            stored.open();
            QCOMPARE(stored.fieldByName(QStringLiteral("NAME")).asString(),
                     QStringLiteral("Stored at the end"));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QString mode = qEnvironmentVariable(ChildMode);
    if (!mode.isEmpty()) return runChild(mode);
    TestProcessEnd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_processend.moc"
