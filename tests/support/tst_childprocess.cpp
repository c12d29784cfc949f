// A test that is ended by a signal ends by its own end, not by Qt Test's crash handler (which ran a debugger
// on it for up to a minute), takes the processes it started and theirs with it (a killed test left an X
// server, a Tallyx or a child's child running for good) and removes its folder; an X server it started leaves
// nothing behind in /tmp (its locks once filled every display a test would try).
#include "ChildProcess.h"
#include "TestDatabase.h"
#include "TestEnd.h"
#include "XServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::puts(qPrintable(line));
    std::fflush(stdout);
}

// A test started by the test, with its own folder and children as `children` says: a process group of its own
// with a child of its own ("group"), a child whose shell ended at once ("orphan"), an X server ("display"), a
// test of its own that has a process group ("nested"), a plain one otherwise. It says their numbers, its
// folder and display and waits to be ended.
class StartedTest : public QObject
{
    Q_OBJECT
public:
    explicit StartedTest(const QString &children) : m_children(children) {}

private slots:
    void waitsForItsEnd()
    {
        const QString folder = TestDatabase::folder();
        QFile made(folder + QStringLiteral("/made.fdb"));
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        const QTemporaryDir temporary;
        QVERIFY(temporary.path().startsWith(folder));
        say("folder " + folder);
        std::unique_ptr<ChildProcess> child;
        std::unique_ptr<XServer> display;
        if (m_children == QLatin1String("group")) {
            child = std::make_unique<ChildProcess>(
                QStringLiteral("/usr/bin/setsid"),
                QStringList{"/bin/sh", "-c", "sleep 600 & echo $!; echo started; wait"});
            QVERIFY(child->waitForLine("started", 10000));
            say(child->output().split('\n').value(0));
        } else if (m_children == QLatin1String("orphan")) {
            child = std::make_unique<ChildProcess>(QStringLiteral("/bin/sh"),
                                                   QStringList{"-c", "sleep 600 >/dev/null 2>&1 & echo $!"});
            QVERIFY(child->waitForEnd(10000));
            say(child->output().split('\n').value(0));
        } else if (m_children == QLatin1String("display")) {
            display = std::make_unique<XServer>();
            QVERIFY(!display->name.isEmpty());
            say("display " + display->name.mid(1));
            say(QString::number(display->server->pid()));
        } else if (m_children == QLatin1String("nested")) {
            child = std::make_unique<ChildProcess>(QCoreApplication::applicationFilePath(), QStringList{},
                                                   QStringList{childModeEntry("test:group")});
            QVERIFY(child->waitForLine("ready", 10000));
            for (const QByteArray &line : child->output().split('\n')) {
                if (line.toLongLong() > 0 || line.startsWith("folder ")) say(QString::fromLocal8Bit(line));
            }
        } else {
            child = std::make_unique<ChildProcess>(QStringLiteral("/bin/sleep"), QStringList{"600"});
        }
        if (child && !child->ended()) say(QString::number(child->pid()));
        say("ready");
        for (;;)
            QTest::qWait(1000);
    }

private:
    QString m_children;
};

// As a test program's main() runs it.
int runChild(const QString &mode)
{
    QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
    char *arguments[] = {program.data(), nullptr};
    int argc = 1;
    char **argv = arguments;
    beginTest(argc, argv);
    StartedTest test(mode.section(QLatin1Char(':'), 1));
    return QTest::qExec(&test, argc, argv);
}

// Whether the process runs still (a zombie waiting for its reaper has ended).
bool runs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

// What an X server on `display` has in /tmp: its socket, and a lock (only where the display was named).
QStringList filesOf(const QString &display)
{
    return {QStringLiteral("/tmp/.X11-unix/X%1").arg(display), QStringLiteral("/tmp/.X%1-lock").arg(display)};
}

QStringList existing(const QStringList &paths)
{
    QStringList found;
    for (const QString &path : paths)
        if (QFile::exists(path)) found << path;
    return found;
}

} // namespace

class TestChildProcess : public QObject
{
    Q_OBJECT
private slots:
    void childrenEndWithTheTest_data()
    {
        QTest::addColumn<QString>("children");
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM, a process group") << "group" << SIGTERM;
        QTest::newRow("SIGINT, a process group") << "group" << SIGINT;
        QTest::newRow("SIGHUP, a process group") << "group" << SIGHUP;
        QTest::newRow("SIGTERM, a child's orphaned child") << "orphan" << SIGTERM;
        QTest::newRow("SIGTERM, an X server") << "display" << SIGTERM;
        // The test's end asks a test it started to end, which then ends its own children.
        QTest::newRow("SIGTERM, a test started by the test") << "nested" << SIGTERM;
        // Nothing runs in the test then: its child gets SIGTERM from the kernel; what is left in its
        // folder goes with the folder of the test that started it.
        QTest::newRow("SIGKILL") << "plain" << SIGKILL;
    }
    void childrenEndWithTheTest()
    {
        QFETCH(QString, children);
        QFETCH(int, signal);
        ChildProcess test(QCoreApplication::applicationFilePath(), {}, {childModeEntry("test:" + children)});
        QVERIFY(test.started());
        QVERIFY2(test.waitForLine("ready", 20000), qPrintable(test.endText() + test.output()));
        QList<qint64> pids;
        QStringList folders;
        QString display;
        for (const QByteArray &line : test.output().split('\n')) {
            if (line.toLongLong() > 0) pids << line.toLongLong();
            if (line.startsWith("folder ")) folders << QString::fromLocal8Bit(line.mid(7));
            if (line.startsWith("display ")) display = QString::fromLatin1(line.mid(8));
        }
        QCOMPARE(pids.size(), children == "group" ? 2 : children == "nested" ? 3 : 1);
        for (const qint64 pid : pids)
            QVERIFY(runs(pid));
        QCOMPARE(folders.size(), children == "nested" ? 2 : 1);
        for (const QString &folder : folders)
            QVERIFY(QFileInfo(folder + "/made.fdb").exists());
        if (children == "display") QVERIFY(QFile::exists(filesOf(display).first()));

        test.sendSignal(signal);
        QVERIFY(test.waitForEnd(20000));
        QVERIFY2(test.endSignal() == signal, qPrintable(test.endText()));
        QVERIFY2(!test.errorOutput().contains("Received signal"), "Qt Test's crash handler took the signal");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && std::any_of(pids.begin(), pids.end(), runs))
            QTest::qWait(20);
        QStringList outlived;
        for (const qint64 pid : pids) {
            if (!runs(pid)) continue;
            ::kill(pid_t(pid), SIGKILL);
            outlived << QString::number(pid);
        }
        QVERIFY2(outlived.isEmpty(), qPrintable("outlived the test: " + outlived.join(", ")));
        if (signal == SIGKILL) return;
        for (const QString &folder : folders)
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        if (!display.isEmpty()) QCOMPARE(existing(filesOf(display)), QStringList());
    }

    // Also in a test that passes, each X server goes with what it made in /tmp.
    void xServerLeavesNothing()
    {
        QString display;
        {
            const XServer server;
            QVERIFY2(!server.name.isEmpty(), "Xvfb did not start");
            display = server.name.mid(1);
            QVERIFY(QFile::exists(filesOf(display).first()));
        }
        QCOMPARE(existing(filesOf(display)), QStringList());
    }
};

TALLYX_TEST_MAIN_WITH_CHILDREN(QCoreApplication, TestChildProcess, runChild)

#include "tst_childprocess.moc"
