// The threaded timer's rules, with short intervals.

#include "TestEnd.h"
#include "ThdTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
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
        // Never before its deadline.
        for (size_t i = 1; i < ticks.size(); ++i)
            QVERIFY(ticks[i] >= qint64(i + 1) * 100 - 1);
    }

    // Each tick is aimed at the enabling time plus n intervals, however long the handler takes: a wait
    // started after each tick would end the twentieth tick at 20 intervals plus 20 handler times.
    void ticksKeepToTheirDeadlines_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("handlerMs");
        QTest::newRow("quick handler") << 50 << 0;
        QTest::newRow("handler half an interval") << 100 << 50;
        QTest::newRow("handler nearly an interval") << 60 << 50;
    }
    void ticksKeepToTheirDeadlines()
    {
        QFETCH(int, interval);
        QFETCH(int, handlerMs);
        constexpr int count = 20;
        timer->OnTimer = [&](TThreadedTimer *) {
            ticks.push_back(clock.elapsed());
            QThread::msleep(ulong(handlerMs));
        };
        timer->setInterval(uint32_t(interval));
        clock.restart();
        timer->setEnabled(true);
        QVERIFY(QTest::qWaitFor([&] { return ticks.size() >= size_t(count); }, 20 * count * interval));
        timer->setEnabled(false);
        for (size_t i = 0; i < ticks.size(); ++i)
            QVERIFY2(ticks[i] >= qint64(i + 1) * interval - 1, qPrintable(QString::number(ticks[i])));
        const qint64 last = ticks[count - 1];
        const qint64 drifting = qint64(count) * (interval + handlerMs);
        // Generous: a busy machine may deliver a tick late, but lateness does not add up.
        QVERIFY2(last < qint64(count) * interval + std::max<qint64>(300, (drifting - count * interval) / 2),
                 qPrintable(QStringLiteral("tick %1 at %2 ms").arg(count).arg(last)));
    }

    // A stall shorter than two intervals is caught up at once and the ticks stay on their deadlines; a longer
    // one starts the count afresh: one full interval after the stall, no burst of the missed ticks.
    void aStallIsCaughtUpOrStartsAfresh_data()
    {
        QTest::addColumn<int>("stall");
        QTest::addColumn<bool>("caughtUp");
        QTest::newRow("late by half an interval") << 300 << true;
        QTest::newRow("late by four intervals") << 1000 << false;
    }
    void aStallIsCaughtUpOrStartsAfresh()
    {
        QFETCH(int, stall);
        QFETCH(bool, caughtUp);
        constexpr int interval = 200;
        qint64 stallEnd = 0;
        timer->OnTimer = [&](TThreadedTimer *) {
            ticks.push_back(clock.elapsed());
            if (ticks.size() == 1) {
                QThread::msleep(ulong(stall));
                stallEnd = clock.elapsed();
            }
        };
        timer->setInterval(interval);
        clock.restart();
        timer->setEnabled(true);
        QVERIFY(QTest::qWaitFor([&] { return ticks.size() >= 4; }, 20 * interval));
        QTest::qWait(interval / 2);
        timer->setEnabled(false);
        const QString seen = QStringLiteral("stall ended at %1, ticks at %2, %3, %4")
                                 .arg(stallEnd)
                                 .arg(ticks[1])
                                 .arg(ticks[2])
                                 .arg(ticks[3]);
        if (caughtUp) {
            // The missed deadline at once, then the next ones at 3 and 4 intervals.
            QVERIFY2(ticks[1] - stallEnd < interval / 2, qPrintable(seen));
            QVERIFY2(ticks[2] >= 3 * interval - 1 && ticks[2] < 3 * interval + interval / 2,
                     qPrintable(seen));
            QVERIFY2(ticks[3] >= 4 * interval - 1, qPrintable(seen));
        } else {
            // Counted afresh from the stall's end.
            for (int k = 1; k <= 3; ++k)
                QVERIFY2(ticks[k] >= stallEnd + k * interval - 1, qPrintable(seen));
        }
    }

    // A handler that runs the event loop itself (as a message box does) gets no tick inside it.
    void ticksNeverOverlap()
    {
        timer->setInterval(30);
        bool inside = false;
        int overlaps = 0;
        timer->OnTimer = [&](TThreadedTimer *) {
            if (inside) ++overlaps;
            inside = true;
            ticks.push_back(clock.elapsed());
            if (ticks.size() == 1) {
                QEventLoop loop;
                QTimer::singleShot(200, &loop, &QEventLoop::quit);
                loop.exec();
            }
            inside = false;
        };
        timer->setEnabled(true);
        QVERIFY(QTest::qWaitFor([&] { return ticks.size() >= 4; }, 5000));
        timer->setEnabled(false);
        QCOMPARE(overlaps, 0);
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

TALLYX_TEST_GUILESS_MAIN(tst_thdtimer)
#include "tst_thdtimer.moc"
