// A test that is killed takes the processes it started with it: a killed test left an X server or a Tallyx
// running for good.
#include "ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {


// A test that has started a child, in its own process group with a child of its own ("group"), or a plain
// one; it says their numbers and waits to be killed.
int runTest(const QString &mode)
{
    QList<qint64> pids;
    std::unique_ptr<ChildProcess> child;
    if (mode == QLatin1String("group")) {
        child = std::make_unique<ChildProcess>(
            QStringLiteral("/usr/bin/setsid"),
            QStringList{"/bin/sh", "-c", "sleep 600 & echo $!; echo started; wait"});
        if (!child->waitForLine("started", 10000)) return 3;
        pids << child->output().split('\n').value(0).toLongLong();
    } else {
        child = std::make_unique<ChildProcess>(QStringLiteral("/bin/sleep"), QStringList{"600"});
    }
    if (!child->started()) return 3;
    pids.prepend(child->pid());
    for (const qint64 pid : pids)
        std::printf("%lld\n", pid);
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// Whether the process runs still (a zombie waiting for its reaper has ended).
bool runs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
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
        // Nothing runs in the test then: its child ends with it, the child's own children do not.
        QTest::newRow("SIGKILL") << "plain" << SIGKILL;
    }
    void childrenEndWithTheTest()
    {
        QFETCH(QString, children);
        QFETCH(int, signal);
        ChildProcess test(QCoreApplication::applicationFilePath(), {},
                          {childModeEntry(children)});
        QVERIFY(test.started());
        QVERIFY2(test.waitForLine("ready", 10000), qPrintable(test.endText()));
        QList<qint64> pids;
        for (const QByteArray &line : test.output().split('\n')) {
            if (line.toLongLong() > 0) pids << line.toLongLong();
        }
        QCOMPARE(pids.size(), children == QLatin1String("group") ? 2 : 1);
        for (const qint64 pid : pids)
            QVERIFY(runs(pid));

        test.sendSignal(signal);
        QVERIFY(test.waitForEnd(10000));
        QVERIFY2(test.endSignal() == signal, qPrintable(test.endText()));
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
    }
};

TALLYX_TEST_MAIN_WITH_CHILDREN(QCoreApplication, TestChildProcess, runTest)

#include "tst_childprocess.moc"
