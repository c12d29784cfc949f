// The end that the desktop asks for (SIGTERM, or Ctrl+C and a closed terminal) at the level of the process:
// Tallyx itself ends cleanly and at once, the handler gets through a message box that nobody answers, and a
// window thread that never comes back is ended by the watchdog.

#include "Database.h"
#include "Query.h"
#include "TallyxSettings.h"
#include "TerminationSignal.h"
#include "TestDatabase.h"
#include "Transaction.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr auto ChildMode = "TALLYX_TERMINATION_CHILD";

constexpr auto ChildDatabase = "TALLYX_TERMINATION_DATABASE";
// Exit code of a child whose connection did not survive the signal.
constexpr int ConnectionLost = 3;

// Whether the connection still answers.
bool answers(db::Database &database)
{
    try {
        db::Transaction transaction(&database);
        db::Query query;
        query.setDatabase(&database);
        query.setTransaction(&transaction);
        query.setSql({QStringLiteral("select 1 from RDB$DATABASE")});
        query.open();
        transaction.commit();
        return true;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return false;
    }
}

// A process of this program in the state `mode` names, a message box open: the handler ends the run as
// Tallyx does ("box"), never comes back ("hung", as a store waiting on the network would), or ends it after
// using the connection it made after taking the signal over, as Tallyx makes its connections ("connected").
int runChild(const QString &mode)
{
    // As started from a terminal, whatever started the tests; or under nohup, which ignores SIGHUP.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, mode == QLatin1String("nohup") ? SIG_IGN : SIG_DFL);
    db::Database database;
    const TerminationSignal termination(
        [mode, &database] {
            if (mode == QLatin1String("hung")) std::this_thread::sleep_for(std::chrono::minutes(1));
            std::_Exit(mode == QLatin1String("connected") && !answers(database) ? ConnectionLost : 0);
        },
        std::chrono::seconds(1));
    if (mode == QLatin1String("connected")) {
        database.setDatabaseName(qEnvironmentVariable(ChildDatabase));
        database.setUserName(TallyxSettings::databaseUser());
        database.setPassword(TallyxSettings::databasePassword());
        database.connect();
    }
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    QMessageBox::information(nullptr, QStringLiteral("Tallyx"), QStringLiteral("Nobody answers this box."));
    return 1;
}

// Sends `signal` to a started process that has said it is ready; the time it took to end.
qint64 terminate(QProcess &process, int signal = SIGTERM)
{
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(process.processId()), signal);
    if (!process.waitForFinished(10000)) return -1;
    return clock.elapsed();
}

} // namespace

class TestTermination : public QObject
{
    Q_OBJECT
private slots:
    // Tallyx ends on SIGTERM by its own handler: a normal exit with code 0, not the signal's default end.
    void tallyxEndsAtOnce()
    {
        QProcess tallyx;
        tallyx.start(QStringLiteral(TALLYX_PATH), {});
        QVERIFY(tallyx.waitForStarted());
        QVERIFY2(!tallyx.waitForFinished(1500), tallyx.readAllStandardError().constData());
        const qint64 took = terminate(tallyx);
        QVERIFY2(took >= 0 && took < 3000, qPrintable(QString::number(took)));
        QCOMPARE(tallyx.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tallyx.exitCode(), 0);
    }

    void endsWithinSeconds_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("signal");
        QTest::newRow("message box open") << "box" << 0 << SIGTERM;
        QTest::newRow("handler hung") << "hung" << TerminationSignal::WatchdogExitCode << SIGTERM;
        // The database client's own handler, put in front at the first connection, leaves it working; Ctrl+C
        // and a closed terminal end the run the same way.
        QTest::newRow("connection kept") << "connected" << 0 << SIGTERM;
        QTest::newRow("connection kept, Ctrl+C") << "connected" << 0 << SIGINT;
        QTest::newRow("connection kept, terminal closed") << "connected" << 0 << SIGHUP;
    }
    void endsWithinSeconds()
    {
        QFETCH(QString, mode);
        QFETCH(int, exitCode);
        QFETCH(int, signal);
        QProcess child;
        const TestDatabase file;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(ChildMode), mode);
        environment.insert(QLatin1String(ChildDatabase), file.connectionName());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(10000));
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("ready"));
        const qint64 took = terminate(child, signal);
        QVERIFY2(took >= 0 && took < 4000, qPrintable(QString::number(took)));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == exitCode, child.readAllStandardError().constData());
    }

    // A SIGHUP the program inherited as ignored (started under nohup) stays ignored: closing the terminal
    // does not end the run; SIGTERM still does.
    void inheritedIgnoredHangUpStaysIgnored()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(ChildMode), QStringLiteral("nohup"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(10000));
        ::kill(pid_t(child.processId()), SIGHUP);
        QVERIFY2(!child.waitForFinished(1000), child.readAllStandardError().constData());
        QVERIFY(terminate(child) >= 0);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QString mode = qEnvironmentVariable(ChildMode);
    if (!mode.isEmpty()) return runChild(mode);
    TestTermination test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_termination.moc"
