// The threaded timer's rules, with short intervals.

#include "ThdTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <stdexcept>
#include <vector>

class tst_thdtimer : public QObject
{
    Q_OBJECT

    QElapsedTimer clock;
    std::vector<qint64> ticks; // ms after clock's start
    std::unique_ptr<TThreadedTimer> timer;

    void countTicks()
    {
        timer->OnTimer = [this](TThreadedTimer *sender) {
            QCOMPARE(sender, timer.get());
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            ticks.push_back(clock.elapsed());
        };
    }

private slots:
    void init()
    {
        ticks.clear();
        timer = std::make_unique<TThreadedTimer>();
        countTicks();
        clock.start();
    }
    void cleanup() { timer.reset(); }

    void startsDisabledWithItsDefaults()
    {
        QVERIFY(!timer->Enabled());
        QVERIFY(!timer->AllowZero());
        QCOMPARE(timer->Interval(), 1000u);
        QCOMPARE(timer->ThreadPriority(), tpNormal);
        QTest::qWait(50);
        QVERIFY(ticks.empty());
    }

    void ticksEveryIntervalOnTheWindowThread()
    {
        timer->setThreadPriority(tpTimeCritical);
        QCOMPARE(timer->ThreadPriority(), tpTimeCritical);
        timer->setInterval(100);
        clock.restart();
        timer->setEnabled(true);
        QVERIFY(QTest::qWaitFor([&] { return ticks.size() >= 3; }, 5000));
        QVERIFY2(ticks[0] >= 99 && ticks[0] < 500, qPrintable(QString::number(ticks[0])));
        for (size_t i = 1; i < ticks.size(); ++i)
            QVERIFY(ticks[i] - ticks[i - 1] >= 99);
    }

    void writingTheCurrentValueRestartsNothing()
    {
        timer->setInterval(300);
        clock.restart();
        timer->setEnabled(true);
        QTest::qWait(150);
        timer->setEnabled(true);
        timer->setInterval(300);
        QVERIFY(QTest::qWaitFor([&] { return !ticks.empty(); }, 5000));
        // A restarted wait would end near 450 ms.
        QVERIFY2(ticks[0] >= 299 && ticks[0] < 420, qPrintable(QString::number(ticks[0])));

        timer->setEnabled(false);
        timer->setEnabled(false);
        const size_t count = ticks.size();
        QTest::qWait(400);
        QCOMPARE(ticks.size(), count);
    }

    void disablingInTheHandlerEndsTheTicks()
    {
        timer->setInterval(60);
        timer->OnTimer = [this](TThreadedTimer *sender) {
            ticks.push_back(clock.elapsed());
            sender->setEnabled(false);
        };
        timer->setEnabled(true);
        QVERIFY(QTest::qWaitFor([&] { return !ticks.empty(); }, 5000));
        QTest::qWait(250);
        QCOMPARE(ticks.size(), size_t(1));

        const qint64 enabledAt = clock.elapsed();
        timer->setEnabled(true);
        QVERIFY(QTest::qWaitFor([&] { return ticks.size() == 2; }, 5000));
        QVERIFY(ticks[1] - enabledAt >= 59);
    }

    void changingTheIntervalStartsAFullWait()
    {
        timer->setInterval(300);
        clock.restart();
        timer->setEnabled(true);
        QTest::qWait(200);
        timer->setInterval(250);
        QVERIFY(timer->Enabled());
        QVERIFY(QTest::qWaitFor([&] { return !ticks.empty(); }, 5000));
        // The old wait would have ended at 300 ms; the new one ends 250 ms after the change.
        QVERIFY2(ticks[0] >= 449, qPrintable(QString::number(ticks[0])));
    }

    void zeroInterval()
    {
        timer->setInterval(0);
        timer->setEnabled(true);
        QVERIFY(timer->Enabled());
        QTest::qWait(150);
        QVERIFY(ticks.empty());
        timer->setAllowZero(true);
        QTest::qWait(100);
        QVERIFY2(ticks.empty(), "AllowZero alone starts nothing");
        timer->setEnabled(false);
        timer->setEnabled(true);
        // A plain event loop: QTest::qWait sleeps between its rounds.
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        timer->setEnabled(false);
        QVERIFY2(ticks.size() > 20, qPrintable(QString::number(ticks.size())));
    }

    void handlerErrorsAreDropped()
    {
        timer->setInterval(30);
        timer->OnTimer = [this](TThreadedTimer *) {
            ticks.push_back(clock.elapsed());
            throw std::runtime_error("tick failed");
        };
        timer->setEnabled(true);
        QVERIFY(QTest::qWaitFor([&] { return ticks.size() >= 3; }, 5000));
        QVERIFY(timer->Enabled());
    }

    void aTickOnItsWayBeforeReenablingIsDropped()
    {
        timer->setInterval(50);
        timer->setEnabled(true);
        // The window thread is busy: the worker's tick waits in the queue.
        QThread::msleep(150);
        timer->setEnabled(false);
        timer->setEnabled(true);
        const qint64 enabledAt = clock.elapsed();
        QVERIFY(QTest::qWaitFor([&] { return !ticks.empty(); }, 5000));
        QVERIFY2(ticks[0] - enabledAt >= 49, qPrintable(QString::number(ticks[0] - enabledAt)));
    }

    void destruction()
    {
        // Never enabled: its worker ends at once.
        clock.restart();
        timer.reset();
        QVERIFY(clock.elapsed() < 1000);

        // Running, with a tick already requested: the tick is never delivered.
        timer = std::make_unique<TThreadedTimer>();
        countTicks();
        timer->setInterval(50);
        timer->setEnabled(true);
        QThread::msleep(150);
        timer.reset();
        QCoreApplication::processEvents();
        QTest::qWait(100);
        QVERIFY(ticks.empty());

        // Stopped.
        timer = std::make_unique<TThreadedTimer>();
        timer->setInterval(50);
        timer->setEnabled(true);
        timer->setEnabled(false);
        timer.reset();
    }
};

QTEST_GUILESS_MAIN(tst_thdtimer)
#include "tst_thdtimer.moc"
