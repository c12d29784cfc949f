// The end of a process that has used the database: no crash or hang of the database client at exit(), nor on
// a signal at any moment, whatever cursors are open or connections lost; the work given for the end runs with
// the connection still usable, and within the end's time limit.
#include "ChildProcess.h"
#include "ConnectionCut.h"
#include "Database.h"
#include "Exception.h"
#include "ProcessEnd.h"
#include "Query.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
#include "TcpRelay.h"
#include "TestDatabase.h"
#include "Transaction.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto ChildDatabase = "TALLYX_PROCESSEND_DATABASE";
// How often a child connects while the test sends it a signal; more by hand: TALLYX_SIGNAL_RUNS=200.
constexpr int SignalRuns = 12;

int exitHandlers = 0;

} // namespace

// The exit handlers the dataset layer registers, counted on their way to the C library.
extern "C" __attribute__((visibility("default"))) int on_exit(void (*function)(int, void *), void *argument) noexcept
{
    using OnExit = int (*)(void (*)(int, void *), void *);
    static const auto next = reinterpret_cast<OnExit>(::dlsym(RTLD_NEXT, "on_exit"));
    ++exitHandlers;
    return next(function, argument);
}

namespace {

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

void aim(db::Database &database, const QString &name)
{
    database.setDatabaseName(name);
    database.setUserName(TallyxSettings::databaseUser());
    database.setPassword(TallyxSettings::databasePassword());
}

volatile std::sig_atomic_t signalled = 0;

// Connects again and again from its start: a process that a signal meets inside one of its first
// connections. It ends by the signal's default action, or with "own" by its own handler (exit code 5).
[[noreturn]] void runConnecting(bool ownHandler)
{
    if (ownHandler) {
        std::signal(SIGTERM, [](int) { signalled = 1; });
        std::signal(SIGINT, [](int) { signalled = 1; });
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        db::Database database;
        aim(database, qEnvironmentVariable(ChildDatabase));
        database.connect();
        database.disconnect();
        if (signalled) std::exit(5);
    }
}

// Returns once the server no longer lists the connection `id` of the database `name`.
void waitUntilCut(const QString &name, qint64 id)
{
    db::Database side;
    aim(side, name);
    for (int attempt = 0; attempt < 200; ++attempt) {
        db::Transaction reader(&side);
        db::Query listed;
        listed.setDatabase(&side);
        listed.setTransaction(&reader);
        listed.setSql(
            {QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(id)});
        listed.open();
        const bool gone = listed.field(0).value().toInt() == 0;
        listed.close();
        reader.commit();
        if (gone) return;
        QThread::msleep(10);
    }
}

// A process with a select open on the server (rows remain to be fetched), ending as `mode` says: "exit" and
// "leaked" (the database never destroyed, as a program's globals) by exit(); "signal" by the parent's
// signal; "lost" by exit() right after its connection was lost, "held" the same while the release of the
// lost connection waits on a network that no longer answers; "work" by exit() after storing a row at its
// end, "hung" by exit(4) with work that never ends; "reconnected" by exit() after connecting five times,
// saying how often an exit handler was registered meanwhile.
int runChild(const QString &mode)
{
    // As started from a terminal or a desktop, whatever started the tests.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (mode == QLatin1String("connecting") || mode == QLatin1String("own"))
        runConnecting(mode == QLatin1String("own"));
    const QString name = qEnvironmentVariable(ChildDatabase);
    auto *database = new db::Database;
    aim(*database, name);
    TcpRelay *relay = nullptr;
    if (mode == QLatin1String("held")) {
        // Never destroyed: it goes on holding the connection while the process ends.
        relay = new TcpRelay;
        database->setDatabaseName(
            QStringLiteral("localhost/%1:%2").arg(relay->port()).arg(name.section(QLatin1Char(':'), 1)));
    }
    if (mode == QLatin1String("reconnected")) {
        for (int i = 0; i < 4; ++i) {
            database->connect();
            database->disconnect();
        }
    }
    auto *transaction = new db::Transaction(database);
    auto *rows = new db::Query;
    rows->setDatabase(database);
    rows->setTransaction(transaction);
    rows->setSql({QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS")});
    rows->open();
    if (mode == QLatin1String("lost") || mode == QLatin1String("held")) {
        const qint64 id = attachmentId(*database);
        cutConnection(*database);
        if (relay) {
            waitUntilCut(name, id);
            relay->holdAfterNextAnswer();
        }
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
    if (mode == QLatin1String("hung"))
        db::atProcessEnd([](int) { std::this_thread::sleep_for(std::chrono::hours(1)); });
    if (mode == QLatin1String("reconnected")) std::printf("registered %d\n", exitHandlers);
    std::puts("ready");
    std::fflush(stdout);
    if (mode == QLatin1String("signal")) {
        for (;;)
            ::pause();
    }
    if (mode == QLatin1String("leaked")) return 0;
    std::exit(mode == QLatin1String("hung") ? 4 : 0);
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
        QTest::addColumn<int>("endSignal"); // the signal that ends it; 0 for its exit code
        QTest::addColumn<int>("exitCode");
        // Started by a thread that blocks the end signals (as every thread of Tallyx does): the child gets
        // them unblocked all the same.
        QTest::addColumn<bool>("startedBlocked");
        QTest::newRow("exit() with a cursor open") << "exit" << 0 << 0 << 0 << false;
        QTest::newRow("return from main, objects never destroyed") << "leaked" << 0 << 0 << 0 << false;
        QTest::newRow("exit() right after a lost connection") << "lost" << 0 << 0 << 0 << false;
        QTest::newRow("exit() while a lost connection's release waits") << "held" << 0 << 0 << 0 << false;
        QTest::newRow("exit() after the end's own work") << "work" << 0 << 0 << 0 << false;
        // Past the time limit the process ends with its status all the same.
        QTest::newRow("exit() with work that never ends") << "hung" << 0 << 0 << 4 << false;
        // The exit handler is registered once, not at every connection; the client's own shutdown set up by
        // the first one still comes after it.
        QTest::newRow("exit() after connecting five times") << "reconnected" << 0 << 0 << 0 << false;
        // A program that did not take the signals over ends as their default action does.
        QTest::newRow("SIGTERM not taken over") << "signal" << SIGTERM << SIGTERM << 0 << false;
        QTest::newRow("SIGINT not taken over") << "signal" << SIGINT << SIGINT << 0 << false;
        QTest::newRow("SIGTERM not taken over, started with it blocked")
            << "signal" << SIGTERM << SIGTERM << 0 << true;
    }
    void endsWithoutCrash()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(int, endSignal);
        QFETCH(int, exitCode);
        QFETCH(bool, startedBlocked);
        const TestDatabase file;
        sigset_t held, mask;
        sigemptyset(&held);
        for (const int end : db::EndSignals) {
            if (startedBlocked) sigaddset(&held, end);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, &mask);
        ChildProcess child(QCoreApplication::applicationFilePath(), {},
                           {childModeEntry(mode),
                            QStringLiteral("%1=%2").arg(ChildDatabase, file.connectionName())});
        ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
        QVERIFY(child.started());
        QVERIFY2(child.waitForLine("ready", 20000), qPrintable(child.endText()));
        QElapsedTimer clock;
        clock.start();
        if (signal) child.sendSignal(signal);
        const int limit = int(std::chrono::milliseconds(db::EndTimeLimit).count());
        QVERIFY2(child.waitForEnd(limit + 5000), "the child did not end");
        if (endSignal)
            QVERIFY2(child.endSignal() == endSignal, qPrintable(child.endText()));
        else
            QVERIFY2(child.exited() && child.exitCode() == exitCode, qPrintable(child.endText()));
        if (mode == QLatin1String("hung")) QVERIFY2(clock.elapsed() >= limit - 100, qPrintable(child.endText()));
        if (mode == QLatin1String("reconnected"))
            QVERIFY2(child.output().split('\n').contains("registered 1"), child.output().constData());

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

    // A signal at any moment of the first connections, while the client puts its own handlers in: the
    // process ends as the program set it to, never by the client's shutdown (which hangs it or aborts it).
    void signalInsideConnecting_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM, default action") << "connecting" << SIGTERM;
        QTest::newRow("SIGINT, default action") << "connecting" << SIGINT;
        QTest::newRow("SIGTERM, own handler") << "own" << SIGTERM;
    }
    void signalInsideConnecting()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        const TestDatabase file;
        const int runs = qEnvironmentVariableIntValue("TALLYX_SIGNAL_RUNS");
        for (int run = 0; run < (runs > 0 ? runs : SignalRuns); ++run) {
            ChildProcess child(QCoreApplication::applicationFilePath(), {},
                               {childModeEntry(mode),
                                QStringLiteral("%1=%2").arg(ChildDatabase, file.connectionName())});
            QVERIFY(child.started());
            QVERIFY2(child.waitForLine("ready", 20000), qPrintable(child.endText()));
            // The first connection takes 50 to 200 ms, the later ones about 40.
            QThread::usleep(QRandomGenerator::global()->bounded(250000));
            child.sendSignal(signal);
            QVERIFY2(child.waitForEnd(15000), qPrintable(QStringLiteral("run %1: the child did not end").arg(run)));
            if (mode == QLatin1String("own"))
                QVERIFY2(child.exited() && child.exitCode() == 5,
                         qPrintable(QStringLiteral("run %1: %2").arg(run).arg(child.endText())));
            else
                QVERIFY2(child.endSignal() == signal,
                         qPrintable(QStringLiteral("run %1: %2").arg(run).arg(child.endText())));
        }
    }
};

TALLYX_TEST_MAIN_WITH_CHILDREN(QCoreApplication, TestProcessEnd, runChild)

#include "tst_processend.moc"
