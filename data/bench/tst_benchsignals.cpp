// The benchmark ended by SIGTERM or SIGINT at any moment (connecting, filling, while its children run) ends
// as the signal's default action does, never by a crash or a status of its own, leaves none of its files,
// and a run straight after a killed one works.
#include "ChildProcess.h"
#include "TestDatabase.h"
#include "TestEnd.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

class TestBenchSignals : public QObject
{
    Q_OBJECT
private slots:
    void endsByTheSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("after"); // its output holds this first; empty: at once
        QTest::addColumn<int>("wait");         // then at most this many milliseconds, at random
        QTest::newRow("SIGTERM while connecting") << SIGTERM << QByteArray() << 300;
        QTest::newRow("SIGINT while connecting") << SIGINT << QByteArray() << 300;
        QTest::newRow("SIGTERM while filling") << SIGTERM << QByteArray() << 1500;
        QTest::newRow("SIGTERM while its children run") << SIGTERM << QByteArray("filled ") << 1000;
        QTest::newRow("SIGINT while its children run") << SIGINT << QByteArray("filled ") << 1000;
    }
    void endsByTheSignal()
    {
        QFETCH(int, signal);
        QFETCH(QByteArray, after);
        QFETCH(int, wait);
        const QString folder = TestDatabase::folder();
        ChildProcess bench(QStringLiteral(BENCH_PATH), {folder});
        QVERIFY(bench.started());
        // A run straight after a killed one gets this far only when it could make and fill its files.
        if (!after.isEmpty()) QVERIFY2(bench.waitForOutput(after, 60000), bench.output().constData());
        QTest::qWait(int(QRandomGenerator::global()->bounded(wait)));
        bench.sendSignal(signal);
        QVERIFY2(bench.waitForEnd(15000), "the benchmark did not end");
        QVERIFY2(bench.endSignal() == signal, qPrintable(bench.endText()));
        const QStringList left =
            QDir(folder).entryList({QStringLiteral("bench-%1-*").arg(bench.pid())}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }
};

TALLYX_TEST_GUILESS_MAIN(TestBenchSignals)
#include "tst_benchsignals.moc"
