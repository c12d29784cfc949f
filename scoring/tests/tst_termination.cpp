// The ends of a run by a signal (SIGTERM, or Ctrl+C and a closed terminal) at the level of the process:
// Tallyx itself ends at once as the signal's default action would, Administration's half-typed archer is
// named, the signal reaches the window thread through a message box that nobody answers, and a window thread
// that never comes back is ended within the time limit.

#include "ChildProcess.h"
#include "CompetitionFixture.h"
#include "ConnectionCut.h"
#include "DataGrid.h"
#include "Database.h"
#include "Exception.h"
#include "ModalButton.h"
#include "ProcessEnd.h"
#include "Query.h"
#include "RunEnd.h"
#include "SqlStatement.h"
#include "TallyxSettings.h"
#include "TcpRelay.h"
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
#include <unistd.h>

namespace {

constexpr auto ChildDatabase = "TALLYX_TERMINATION_DATABASE";
constexpr auto ChildCompetition = "TALLYX_TERMINATION_COMPETITION";
constexpr auto ChildBase = "TALLYX_TERMINATION_BASE";
constexpr auto ChildTyping = "TALLYX_TERMINATION_TYPING";
constexpr auto ChildLost = "TALLYX_TERMINATION_LOST";
constexpr auto ChildExit = "TALLYX_TERMINATION_EXIT";
constexpr auto ChildAnswerLost = "TALLYX_TERMINATION_ANSWER_LOST";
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
// over the first one's name, not posted; with "lost" the network went before the name was typed, and a click
// on a country met the lost connection; with "answer lost", OK was pressed and its commit landed but lost its
// answer (the connection cut, or the network gone), and the box that says so is open. The run's end waits for
// the signal, or with "exit" comes by exit(1), as Qt calls it when the display goes.
int runAdministration()
{
    TContest contest;
    contest.Server = LocalComputerName();
    contest.CompetitionFile = qEnvironmentVariable(ChildCompetition);
    contest.BaseFile = qEnvironmentVariable(ChildBase);
    const RunEnd runEnd;
    const bool lost = qEnvironmentVariableIsSet(ChildLost);
    const QString answerLost = qEnvironmentVariable(ChildAnswerLost);
    // Never destroyed, as the globals of a run that a signal ends.
    TcpRelay *network = lost || answerLost == QLatin1String("network") ? new TcpRelay : nullptr;
    if (network) contest.Server = QStringLiteral("localhost/%1").arg(network->port());
    dmTallyx = new TdmTallyx;
    dmTallyx->SetContest(&contest);
    dmTallyx->OpenCompetition();
    frmMainTallyx = new TfrmMainTallyx;
    frmMainTallyx->show();
    auto *typing = new QTimer;
    typing->setInterval(5);
    QObject::connect(typing, &QTimer::timeout, [typing, network, lost, answerLost] {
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
        if (lost) {
            network->stop();
            try {
                // What a click on a country reads first, without its box.
                dmTallyx->IBQryCountry.refresh();
            } catch (const db::ConnectionError &) {
            }
        }
        QTest::keyClick(grid, 'E'); // opens the editor, which takes the rest
        if (QWidget *editor = QApplication::focusWidget(); editor && editor != grid)
            QTest::keyClicks(editor, "rik");
        if (!answerLost.isEmpty()) {
            db::Transaction::setAfterServerCommit([network, once = true](db::Transaction &committed) mutable {
                if (&committed != &dmTallyx->IBTransCompetition || !std::exchange(once, false)) return;
                network ? network->stop() : cutConnection(dmTallyx->IBDBCompetition);
                dmTallyx->IBDBCompetition.tableNames(); // meets the cut
            });
            // Ready once the box is open.
            QTimer::singleShot(0, [] {
                QTimer::singleShot(0, sayReady);
                QTest::mouseClick(frmAdmin->dxbOK, Qt::LeftButton);
            });
            return;
        }
        sayReady();
        if (qEnvironmentVariableIsSet(ChildExit)) QTimer::singleShot(0, [] { std::exit(1); });
    });
    typing->start();
    ShowAdministration();
    return 1;
}

// Tallyx's run with work in the competition transaction, which the end's disconnect commits: "held", on a
// network that stops answering (the disconnect waits for ever); "busy", with a long action on the window
// thread when the signals come.
int runTallyx(const QString &mode)
{
    const RunEnd runEnd;
    // Never destroyed, as the globals of a run that a signal ends.
    dmTallyx = new TdmTallyx;
    TcpRelay *network = mode == QLatin1String("held") ? new TcpRelay : nullptr;
    db::Database &database = dmTallyx->IBDBCompetition;
    const QString name = qEnvironmentVariable(ChildDatabase);
    database.setDatabaseName(
        network
            ? QStringLiteral("localhost/%1:%2").arg(network->port()).arg(name.section(QLatin1Char(':'), 1))
            : name);
    database.setUserName(TallyxSettings::databaseUser());
    database.setPassword(TallyxSettings::databasePassword());
    db::SqlStatement work;
    work.setDatabase(&database);
    work.setTransaction(&dmTallyx->IBTransCompetition);
    work.setSql(
        {QStringLiteral("insert into COUNTRY (COUNTRYNUMBER, NAME) values (77, 'Stored at the end')")});
    work.execQuery();
    if (network) network->holdAfterNextAnswer();
    frmMainTallyx = new TfrmMainTallyx;
    frmMainTallyx->show();
    QTimer::singleShot(0, [network] {
        sayReady();
        if (!network) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    });
    return QApplication::exec();
}

// A process of this program in the state `mode` names, a message box open: the handler ends the run as
// Tallyx does ("box"), never comes back ("hung", as a store waiting on the network would; "stderr", writing
// to an error output that nobody reads), or ends it after using the connection it made after taking the
// signals over, as Tallyx makes its connections ("connected").
int runChild(const QString &mode)
{
    // As started from a terminal, whatever started the tests; or under nohup, which ignores SIGHUP.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, mode == QLatin1String("nohup") ? SIG_IGN : SIG_DFL);
    if (mode == QLatin1String("administration")) return runAdministration();
    if (mode == QLatin1String("held") || mode == QLatin1String("busy")) return runTallyx(mode);
    if (mode == QLatin1String("stderr")) {
        // The error output a pipe that nobody reads (a log reader that stopped): once it is full, a write
        // waits for ever, holding the stream.
        int unread[2];
        if (::pipe(unread) == 0) ::dup2(unread[1], STDERR_FILENO);
    }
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
            if (mode == QLatin1String("stderr")) {
                const QByteArray line(1000, 'x');
                for (;;)
                    std::fprintf(stderr, "%s\n", line.constData());
            }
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
    // output, nothing of him is stored, and Tallyx ends by the signal. Also after a lost connection, and at
    // exit() (the display gone): naming him stores, connects and shows nothing.
    void halfTypedArcherIsNamed_data()
    {
        QTest::addColumn<int>("signal"); // 0: exit(1)
        QTest::addColumn<QString>("typing");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("line");
        const QString typed = "Tallyx ended while \"Administration\" was open: what was done there was not "
                              "stored, %1 being typed included.";
        QTest::newRow("SIGTERM, a new archer")
            << SIGTERM << "new" << false << typed.arg("the new archer \"Erik\"");
        QTest::newRow("SIGINT, a new archer")
            << SIGINT << "new" << false << typed.arg("the new archer \"Erik\"");
        QTest::newRow("SIGHUP, a name typed over")
            << SIGHUP << "over" << false << typed.arg("the archer \"Erik\" (ID 10)");
        QTest::newRow("exit(), a new archer") << 0 << "new" << false << typed.arg("the new archer \"Erik\"");
        QTest::newRow("SIGTERM, a name typed over after a lost connection")
            << SIGTERM << "over" << true << typed.arg("the archer \"Erik\" (ID 10)");
        QTest::newRow("SIGINT, a new archer's name typed after a lost connection")
            << SIGINT << "new" << true << typed.arg("the new archer \"Erik\"");
        QTest::newRow("exit(), a name typed over after a lost connection")
            << 0 << "over" << true << typed.arg("the archer \"Erik\" (ID 10)");
        // OK posted the name, and its commit landed but lost its answer; its box is open when the signal
        // comes. Connected again, the window read that it landed; with the network gone, that is not known.
        QTest::newRow("SIGTERM, OK's commit lost its answer")
            << SIGTERM << "answer lost" << false
            << "Tallyx ended while \"Administration\" was open: what was done there up to its last OK was "
               "stored, though the connection went before the answer came; what was done after it was not "
               "stored.";
        QTest::newRow("SIGTERM, OK's commit lost its answer with the network")
            << SIGTERM << "answer lost" << true
            << "Tallyx ended while \"Administration\" was open: what was done there may not have been stored "
               "(the connection went after the database was asked to store it, before any answer came).";
    }
    void halfTypedArcherIsNamed()
    {
        QFETCH(int, signal);
        QFETCH(QString, typing);
        QFETCH(bool, lost);
        QFETCH(QString, line);
        const bool answerLost = typing == "answer lost";
        if (answerLost) typing = "over";
        const CompetitionFixture seeded(sampleCompetition() +
                                        QStringList{"set generator GEN_ARCHER_ID to 20"});
        QStringList environment{childModeEntry("administration"),
                                QStringLiteral("%1=%2").arg(ChildTyping, typing),
                                QStringLiteral("%1=%2").arg(ChildCompetition, seeded.competitionFile.path()),
                                QStringLiteral("%1=%2").arg(ChildBase, seeded.baseFile.path())};
        if (answerLost)
            environment << QStringLiteral("%1=%2").arg(ChildAnswerLost, lost ? "network" : "cut");
        else if (lost)
            environment << QStringLiteral("%1=1").arg(ChildLost);
        if (!signal) environment << QStringLiteral("%1=1").arg(ChildExit);
        ChildProcess tallyx(QCoreApplication::applicationFilePath(), {}, environment);
        QVERIFY(tallyx.started());
        QVERIFY2(tallyx.waitForLine("ready", 30000), qPrintable(tallyx.endText()));
        if (signal) {
            QVERIFY2(terminate(tallyx, signal, 10000) >= 0, "Tallyx did not end");
            QVERIFY2(tallyx.endSignal() == signal, qPrintable(tallyx.endText()));
        } else {
            QVERIFY2(tallyx.waitForEnd(10000), "Tallyx did not end");
            QVERIFY2(tallyx.exited() && tallyx.exitCode() == 1, qPrintable(tallyx.endText()));
        }
        const QStringList lines = QString::fromLocal8Bit(tallyx.errorOutput()).split('\n');
        QVERIFY2(lines.contains(line), tallyx.errorOutput().constData());
        // Nothing tried to connect again, nor told of the lost connection.
        QVERIFY2(!tallyx.errorOutput().contains("database server"), tallyx.errorOutput().constData());
        SideConnection side(seeded.competitionFile);
        QCOMPARE(side.value("select count(*) from ARCHER").toInt(), 3);
        QCOMPARE(side.value("select NAME from ARCHER where ARCHERID = 10").toString(),
                 QString(answerLost ? "Erik" : "Anna"));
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
        // The time limit takes no lock of the output streams, which the window thread may hold for ever.
        QTest::newRow("handler writing to a full error output")
            << "stderr" << SIGTERM << -1 << TimeLimit - 200 << TimeLimit + 3000;
        // Tallyx's own end: its disconnect waits on a network that no longer answers.
        QTest::newRow("Tallyx's store waiting on the network")
            << "held" << SIGTERM << -1 << TimeLimit - 200 << TimeLimit + 3000;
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

    // Ctrl+C pressed again while Tallyx ends: the end runs once, as the first signal began it, and stores the
    // work its disconnect commits before the process ends by that signal.
    void secondSignalLeavesTheEndToTheFirst()
    {
        const TestDatabase file;
        ChildProcess tallyx(QCoreApplication::applicationFilePath(), {},
                            childEnvironment("busy", file.connectionName()));
        QVERIFY(tallyx.started());
        QVERIFY2(tallyx.waitForLine("ready", 10000), qPrintable(tallyx.endText()));
        // Both come while the window thread is busy: the end has not begun yet.
        tallyx.sendSignal(SIGTERM);
        QThread::msleep(200);
        QVERIFY2(terminate(tallyx, SIGINT, 10000) >= 0, "Tallyx did not end");
        QVERIFY2(tallyx.endSignal() == SIGTERM, qPrintable(tallyx.endText()));
        SideConnection side(file);
        QCOMPARE(side.value("select NAME from COUNTRY where COUNTRYNUMBER = 77").toString(),
                 QString("Stored at the end"));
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
