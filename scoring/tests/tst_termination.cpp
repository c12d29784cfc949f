// The ends of a run by a signal (SIGTERM, or Ctrl+C and a closed terminal) at the level of the process:
// Tallyx itself ends at once as the signal's default action would, Administration's half-typed archer is
// named, the signal reaches the window thread through a message box that nobody answers, and a window thread
// that never comes back is ended within the time limit.

#include "ChildProcess.h"
#include "CompetitionFixture.h"
#include "DataGrid.h"
#include "Database.h"
#include "ProcessEnd.h"
#include "Query.h"
#include "RunEnd.h"
#include "TallyxSettings.h"
#include "TerminationSignal.h"
#include "TestDatabase.h"
#include "Transaction.h"
#include "XServer.h"
#include "ZintString.h"
#include "uArcherAdmin.h"
#include "uTallyxMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr auto ChildDatabase = "TALLYX_TERMINATION_DATABASE";
constexpr auto ChildCompetition = "TALLYX_TERMINATION_COMPETITION";
constexpr auto ChildBase = "TALLYX_TERMINATION_BASE";
constexpr auto ChildTyping = "TALLYX_TERMINATION_TYPING";
// Exit code of a child whose connection did not survive the signal.
constexpr int ConnectionLost = 3;
const int TimeLimit = int(std::chrono::milliseconds(db::EndTimeLimit).count());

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

void sayReady()
{
    std::puts("ready");
    std::fflush(stdout);
}

// Tallyx's main window and Administration on the competition, "Erik" typed into the grid as a new archer or
// over the first one's name, not posted; the run's end waits for the signal.
int runAdministration()
{
    TContest contest;
    contest.Server = LocalComputerName();
    contest.CompetitionFile = qEnvironmentVariable(ChildCompetition);
    contest.BaseFile = qEnvironmentVariable(ChildBase);
    const RunEnd runEnd;
    // Never destroyed, as the globals of a run that a signal ends.
    dmTallyx = new TdmTallyx;
    dmTallyx->SetContest(&contest);
    dmTallyx->OpenCompetition();
    frmMainTallyx = new TfrmMainTallyx;
    frmMainTallyx->show();
    auto *typing = new QTimer;
    typing->setInterval(5);
    QObject::connect(typing, &QTimer::timeout, [typing] {
        if (!frmAdmin || QApplication::activeModalWidget() != frmAdmin) return;
        typing->stop();
        frmAdmin->activateWindow();
        if (!QTest::qWaitForWindowActive(frmAdmin)) return;
        ui::DataGrid *grid = frmAdmin->wwdbgArcher;
        grid->setFocus();
        const auto &columns = grid->dataModel()->columns();
        for (int c = 0; c < columns.size(); ++c) {
            if (columns[c].field == QLatin1String("NAME")) grid->setCurrentIndex(grid->model()->index(0, c));
        }
        // A new row, or the first archer's name typed over.
        if (qEnvironmentVariable(ChildTyping) == QLatin1String("new")) QTest::keyClick(grid, Qt::Key_Insert);
        QTest::keyClick(grid, 'E'); // opens the editor, which takes the rest
        if (QWidget *editor = QApplication::focusWidget(); editor && editor != grid)
            QTest::keyClicks(editor, "rik");
        sayReady();
    });
    typing->start();
    ShowAdministration();
    return 1;
}

// A process of this program in the state `mode` names, a message box open: the handler ends the run as
// Tallyx does ("box"), never comes back ("hung", as a store waiting on the network would), or ends it after
// using the connection it made after taking the signals over, as Tallyx makes its connections ("connected").
int runChild(const QString &mode)
{
    // As started from a terminal, whatever started the tests; or under nohup, which ignores SIGHUP.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, mode == QLatin1String("nohup") ? SIG_IGN : SIG_DFL);
    if (mode == QLatin1String("administration")) return runAdministration();
    if (mode == QLatin1String("taking")) {
        // Threads started before the end signals were taken over, which take them themselves.
        for (int i = 0; i < 3; ++i)
            std::thread([] {
                for (;;)
                    ::pause();
            }).detach();
    }
    db::Database database;
    const TerminationSignal termination(
        [mode, &database](int) {
            if (mode == QLatin1String("hung")) std::this_thread::sleep_for(std::chrono::minutes(1));
            std::_Exit(mode == QLatin1String("connected") && !answers(database) ? ConnectionLost : 0);
        },
        true);
    if (mode == QLatin1String("connected")) {
        database.setDatabaseName(qEnvironmentVariable(ChildDatabase));
        database.setUserName(TallyxSettings::databaseUser());
        database.setPassword(TallyxSettings::databasePassword());
        database.connect();
    }
    QTimer::singleShot(0, sayReady);
    QMessageBox::information(nullptr, QStringLiteral("Tallyx"), QStringLiteral("Nobody answers this box."));
    return 1;
}

// Sends `signal` to a started process that has said it is ready; the time it took to end, -1 when it did not.
qint64 terminate(ChildProcess &process, int signal, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    process.sendSignal(signal);
    if (!process.waitForEnd(milliseconds)) return -1;
    return clock.elapsed();
}

// The threads of a process that do not block all of SIGTERM, SIGINT and SIGHUP, by name.
QStringList threadsTakingEndSignals(pid_t pid)
{
    const quint64 endSignals = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));
    QStringList taking;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = status.readAll();
        const qsizetype at = text.indexOf("SigBlk:");
        const quint64 blocked =
            text.mid(at + 7, text.indexOf('\n', at) - at - 7).trimmed().toULongLong(nullptr, 16);
        if ((blocked & endSignals) != endSignals)
            taking << QString::fromLatin1(text.mid(6, text.indexOf('\n') - 6).trimmed());
    }
    return taking;
}

// The desktop's end, Ctrl+C and the terminal closed.
void endSignalRows()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

QStringList childEnvironment(const QString &mode, const QString &database = {})
{
    return {childModeEntry(mode),
            QStringLiteral("%1=%2").arg(ChildDatabase, database)};
}

} // namespace

class TestTermination : public QObject
{
    Q_OBJECT
private slots:
    // Tallyx ends on each signal by its own end, then as the signal's default action would. No thread of it
    // takes the signals itself (the run's end has its own), so the database client's handlers, put in during
    // the first connection, can never run.
    void tallyxEndsAtOnce_data() { endSignalRows(); }
    void tallyxEndsAtOnce()
    {
        QFETCH(int, signal);
        // On a display, where the window system has threads of its own.
        XServer display;
        QVERIFY2(!display.name.isEmpty(), "Xvfb did not start");
        ChildProcess tallyx(QStringLiteral(TALLYX_PATH), {},
                            {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name});
        QVERIFY(tallyx.started());
        QVERIFY2(!tallyx.waitForEnd(1500), qPrintable(tallyx.endText()));
        QCOMPARE(threadsTakingEndSignals(tallyx.pid()), QStringList());
        const qint64 took = terminate(tallyx, signal, 10000);
        QVERIFY2(took >= 0 && took < 3000, qPrintable(QString::number(took)));
        QVERIFY2(tallyx.endSignal() == signal, qPrintable(tallyx.endText()));
    }

    // A signal while Administration holds an archer typed and not posted: that archer is named on the error
    // output, nothing of him is stored, and Tallyx ends by the signal.
    void halfTypedArcherIsNamed_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("typing");
        QTest::addColumn<QString>("named");
        QTest::newRow("SIGTERM, a new archer") << SIGTERM << "new"
                                               << "the new archer \"Erik\"";
        QTest::newRow("SIGINT, a new archer") << SIGINT << "new"
                                              << "the new archer \"Erik\"";
        QTest::newRow("SIGHUP, a name typed over") << SIGHUP << "over"
                                                   << "the archer \"Erik\" (ID 10)";
    }
    void halfTypedArcherIsNamed()
    {
        QFETCH(int, signal);
        QFETCH(QString, typing);
        QFETCH(QString, named);
        const CompetitionFixture seeded(sampleCompetition() +
                                        QStringList{"set generator GEN_ARCHER_ID to 20"});
        ChildProcess tallyx(QCoreApplication::applicationFilePath(), {},
                            {childModeEntry("administration"),
                             QStringLiteral("%1=%2").arg(ChildTyping, typing),
                             QStringLiteral("%1=%2").arg(ChildCompetition, seeded.competitionFile.path()),
                             QStringLiteral("%1=%2").arg(ChildBase, seeded.baseFile.path())});
        QVERIFY(tallyx.started());
        QVERIFY2(tallyx.waitForLine("ready", 30000), qPrintable(tallyx.endText()));
        QVERIFY2(terminate(tallyx, signal, 10000) >= 0, "Tallyx did not end");
        QVERIFY2(tallyx.endSignal() == signal, qPrintable(tallyx.endText()));
        const QStringList lines = QString::fromLocal8Bit(tallyx.errorOutput()).split('\n');
        QVERIFY2(lines.contains("Tallyx ended while \"Administration\" was open: what was done there was not "
                                "stored, " +
                                named + " being typed included."),
                 tallyx.errorOutput().constData());
        SideConnection side(seeded.competitionFile);
        QCOMPARE(side.value("select count(*) from ARCHER").toInt(), 3);
        QCOMPARE(side.value("select NAME from ARCHER where ARCHERID = 10").toString(), QString("Anna"));
    }

    void endsWithinSeconds_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode"); // -1: ended by the signal
        QTest::addColumn<int>("from");     // milliseconds
        QTest::addColumn<int>("to");
        QTest::newRow("message box open") << "box" << SIGTERM << 0 << 0 << 3000;
        // The time limit ends it as the signal would.
        QTest::newRow("handler hung") << "hung" << SIGTERM << -1 << TimeLimit - 200 << TimeLimit + 3000;
        // The signals reach the run's end also after a connection, in which the database client puts its own
        // handlers in; Ctrl+C and a closed terminal end the run the same way.
        QTest::newRow("connection kept") << "connected" << SIGTERM << 0 << 0 << 3000;
        QTest::newRow("connection kept, Ctrl+C") << "connected" << SIGINT << 0 << 0 << 3000;
        QTest::newRow("connection kept, terminal closed") << "connected" << SIGHUP << 0 << 0 << 3000;
    }
    void endsWithinSeconds()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        QFETCH(int, from);
        QFETCH(int, to);
        const TestDatabase file;
        ChildProcess child(QCoreApplication::applicationFilePath(), {},
                           childEnvironment(mode, file.connectionName()));
        QVERIFY(child.started());
        QVERIFY2(child.waitForLine("ready", 10000), qPrintable(child.endText()));
        const qint64 took = terminate(child, signal, to + 2000);
        QVERIFY2(took >= from && took < to, qPrintable(QString::number(took)));
        if (exitCode < 0)
            QVERIFY2(child.endSignal() == signal, qPrintable(child.endText()));
        else
            QVERIFY2(child.exited() && child.exitCode() == exitCode, qPrintable(child.endText()));
    }

    // A thread started before the signals were taken over takes them through the handler, also while the
    // run's end is about to read them itself.
    void signalTakenByAnotherThread()
    {
        for (int run = 0; run < 10; ++run) {
            ChildProcess child(QCoreApplication::applicationFilePath(), {}, childEnvironment("taking"));
            QVERIFY(child.started());
            QVERIFY2(child.waitForLine("ready", 10000), qPrintable(child.endText()));
            const qint64 took = terminate(child, SIGTERM, 5000);
            QVERIFY2(took >= 0 && took < 3000, qPrintable(QStringLiteral("run %1: %2").arg(run).arg(took)));
            QVERIFY2(child.exited() && child.exitCode() == 0, qPrintable(child.endText()));
        }
    }

    // A SIGHUP the program inherited as ignored (started under nohup) stays ignored: closing the terminal
    // does not end the run; SIGTERM still does.
    void inheritedIgnoredHangUpStaysIgnored()
    {
        ChildProcess child(QCoreApplication::applicationFilePath(), {}, childEnvironment("nohup"));
        QVERIFY(child.started());
        QVERIFY2(child.waitForLine("ready", 10000), qPrintable(child.endText()));
        child.sendSignal(SIGHUP);
        QVERIFY2(!child.waitForEnd(1000), qPrintable(child.endText()));
        QVERIFY(terminate(child, SIGTERM, 10000) >= 0);
        QVERIFY2(child.exited() && child.exitCode() == 0, qPrintable(child.endText()));
    }
};

TALLYX_TEST_MAIN_WITH_CHILDREN(QApplication, TestTermination, runChild)

#include "tst_termination.moc"
