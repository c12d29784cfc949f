#include "ThdTimer.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

void TWakeEvent::set()
{
    signalled = true;
}

bool TWakeEvent::take()
{
    const bool was = signalled;
    signalled = false;
    return was;
}

namespace {

int niceValue(TThreadPriority priority)
{
    switch (priority) {
    case tpIdle:
        return 19;
    case tpLowest:
        return 10;
    case tpLower:
        return 5;
    case tpNormal:
        return 0;
    case tpHigher:
        return -5;
    case tpHighest:
        return -10;
    case tpTimeCritical:
        return -20;
    }
    return 0;
}

// As near to the priority as this process may go: real-time scheduling for time-critical needs a privilege
// (or a real-time limit), a lower nice value needs one too or an allowance in RLIMIT_NICE.
void applyThreadPriority(int tid, TThreadPriority priority)
{
    sched_param param{};
    if (priority == tpTimeCritical) {
        // The lowest real-time priority already runs ahead of every ordinary thread, and stays below sound
        // servers.
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        if (sched_setscheduler(tid, SCHED_FIFO, &param) == 0) return;
    }
    param.sched_priority = 0;
    sched_setscheduler(tid, priority == tpIdle ? SCHED_IDLE : SCHED_OTHER, &param);
    const int nice = niceValue(priority);
    if (setpriority(PRIO_PROCESS, id_t(tid), nice) == 0 || nice >= 0) return;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= 40) {
        const int lowestAllowed = 20 - int(limit.rlim_cur);
        if (lowestAllowed < 0) setpriority(PRIO_PROCESS, id_t(tid), std::max(nice, lowestAllowed));
    }
}

} // namespace

void SetCurrentThreadPriority(TThreadPriority priority)
{
    applyThreadPriority(int(gettid()), priority);
}

TTimerThread::TTimerThread(TThreadedTimer *owner) : OwnerTimer(owner)
{
    setObjectName(QStringLiteral("TTimerThread"));
}

void TTimerThread::SetWaitInterval(uint32_t value)
{
    std::lock_guard guard(lock);
    WaitInterval = value;
}

void TTimerThread::Restart(std::chrono::steady_clock::time_point from)
{
    std::lock_guard guard(lock);
    anchor = from;
    ticksDone = 0;
    ++generation;
    WakeEvent.set();
    suspended = false;
    changed.notify_all();
}

void TTimerThread::Resume()
{
    std::lock_guard guard(lock);
    suspended = false;
    changed.notify_all();
}

void TTimerThread::Suspend()
{
    std::lock_guard guard(lock);
    suspended = true;
    changed.notify_all();
}

void TTimerThread::SetWakeEvent()
{
    std::lock_guard guard(lock);
    WakeEvent.set();
    changed.notify_all();
}

void TTimerThread::Terminate()
{
    std::lock_guard guard(lock);
    terminated = true;
    changed.notify_all();
}

void TTimerThread::SetPriority(TThreadPriority value)
{
    std::lock_guard guard(lock);
    priority = value;
    if (workerTid != 0) applyPriority();
}

TThreadPriority TTimerThread::Priority() const
{
    std::lock_guard guard(lock);
    return priority;
}

void TTimerThread::SynchronizeDone()
{
    std::lock_guard guard(lock);
    synchronizing = false;
    changed.notify_all();
}

uint64_t TTimerThread::Generation() const
{
    std::lock_guard guard(lock);
    return generation;
}

void TTimerThread::applyPriority()
{
    applyThreadPriority(workerTid, priority);
}

std::chrono::steady_clock::time_point TTimerThread::nextDeadline() const
{
    return anchor + std::chrono::milliseconds(WaitInterval) * int64_t(ticksDone + 1);
}

void TTimerThread::tickDone(std::chrono::steady_clock::time_point now)
{
    ++ticksDone;
    // A deadline missed by less than an interval is caught up at once and the count stays on time; after a
    // longer stall the count starts afresh rather than firing the missed ticks in a row.
    if (now - nextDeadline() > std::chrono::milliseconds(WaitInterval)) {
        anchor = now;
        ticksDone = 0;
    }
}

void TTimerThread::run()
{
    std::unique_lock guard(lock);
    workerTid = int(gettid());
    applyPriority();
    while (!terminated) {
        // Stopped: wait without time-out until resumed.
        changed.wait(guard, [this] { return !suspended || terminated; });
        if (terminated) break;
        // A restart has put its anchor in place; its event only had to end the wait it interrupted.
        WakeEvent.take();
        const uint64_t waitGeneration = generation;
        const bool interrupted = changed.wait_until(
            guard, nextDeadline(), [this] { return WakeEvent.isSet() || suspended || terminated; });
        if (interrupted) continue;
        // The tick runs on the window thread while the worker waits for it, so ticks never overlap.
        synchronizing = true;
        TThreadedTimer *owner = OwnerTimer;
        QMetaObject::invokeMethod(
            owner, [owner, waitGeneration] { owner->DoTimer(waitGeneration); }, Qt::QueuedConnection);
        changed.wait(guard, [this] { return !synchronizing || terminated; });
        if (generation == waitGeneration) tickDone(std::chrono::steady_clock::now());
    }
}

TThreadedTimer::TThreadedTimer(QObject *owner) : QObject(owner), TimerThread(new TTimerThread(this))
{
    TimerThread->start();
}

TThreadedTimer::~TThreadedTimer()
{
    enabled = false;
    destroying = true;
    TimerThread->Terminate();
    TimerThread->SetWakeEvent();
    TimerThread->Resume();
    // A tick the worker already requested is posted to this object and goes with it.
    TimerThread->wait();
    delete TimerThread;
}

void TThreadedTimer::setEnabled(bool value)
{
    if (value == enabled) return;
    enabled = value;
    if (!enabled) {
        TimerThread->Suspend();
    } else if (Interval() > 0 || allowZero) {
        // The enabling time anchors the deadlines: the first tick comes one full interval after it.
        TimerThread->Restart(std::chrono::steady_clock::now());
    }
}

uint32_t TThreadedTimer::Interval() const
{
    return TimerThread->WaitInterval;
}

void TThreadedTimer::setInterval(uint32_t value)
{
    if (value == TimerThread->WaitInterval) return;
    const bool wasEnabled = enabled;
    setEnabled(false);
    TimerThread->SetWaitInterval(value);
    setEnabled(wasEnabled);
}

TThreadPriority TThreadedTimer::ThreadPriority() const
{
    return TimerThread->Priority();
}

void TThreadedTimer::setThreadPriority(TThreadPriority value)
{
    TimerThread->SetPriority(value);
}

void TThreadedTimer::DoTimer(uint64_t generation)
{
    QPointer<TThreadedTimer> self(this);
    if (enabled && OnTimer && !destroying && generation == TimerThread->Generation()) {
        try {
            OnTimer(this);
        } catch (...) {
            // A failing tick must not stop the clock.
        }
    }
    if (self) TimerThread->SynchronizeDone();
}
