#pragma once
// A timer whose ticks come from a worker thread of its own rather than from the window system's timer
// messages: the worker waits for each tick's deadline on the steady clock (the enabling time plus n
// intervals) and then runs the tick on the window thread, blocking until it returns. Aiming at deadlines
// rather than waiting an interval after each tick keeps the time the window thread needs from adding up over
// an end.

#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

enum TThreadPriority
{
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

class TThreadedTimer;

// Gives the calling thread the scheduling nearest to `priority` that this process is allowed.
void SetCurrentThreadPriority(TThreadPriority priority);

// An auto-reset event: set() ends exactly one wait. Waits also end when the owner's predicate says so.
class TWakeEvent
{
public:
    void set();
    // Consumes the event if it is set.
    bool take();
    bool isSet() const { return signalled; }

private:
    bool signalled = false;
};

class TTimerThread : public QThread
{
public:
    explicit TTimerThread(TThreadedTimer *owner);

    TThreadedTimer *OwnerTimer;
    // Written on the window thread only, under the lock; the worker reads it under the lock.
    uint32_t WaitInterval = 1000;
    void SetWaitInterval(uint32_t value);

    // The controls of the worker; each takes the lock itself.
    // Starts a fresh count of deadlines from `anchor` and ends the current wait without a tick.
    void Restart(std::chrono::steady_clock::time_point anchor);
    void Resume();
    void Suspend();
    void SetWakeEvent();
    void Terminate();
    void SetPriority(TThreadPriority priority);
    TThreadPriority Priority() const;

    // Called on the window thread once a tick requested by the worker has been run (or dropped).
    void SynchronizeDone();

    // Enabling bumps the generation; a tick requested before that is stale.
    uint64_t Generation() const;

protected:
    void run() override; // the worker loop

private:
    void applyPriority(); // with the lock held, on the worker's kernel thread id
    // With the lock held.
    std::chrono::steady_clock::time_point nextDeadline() const;
    void tickDone(std::chrono::steady_clock::time_point now);

    mutable std::mutex lock;
    std::condition_variable changed;
    TWakeEvent WakeEvent;
    bool suspended = true;
    bool terminated = false;
    bool synchronizing = false;
    uint64_t generation = 0;
    // Tick n is due at anchor + n * WaitInterval; ticksDone counts those delivered since the anchor.
    std::chrono::steady_clock::time_point anchor;
    uint64_t ticksDone = 0;
    TThreadPriority priority = tpNormal;
    int workerTid = 0;
};

class TThreadedTimer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool AllowZero READ AllowZero WRITE setAllowZero)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(uint Interval READ Interval WRITE setInterval)

public:
    explicit TThreadedTimer(QObject *owner = nullptr);
    ~TThreadedTimer() override;

    // The tick handler, run on the window thread; exceptions it throws are dropped.
    std::function<void(TThreadedTimer *sender)> OnTimer;

    bool AllowZero() const { return allowZero; }
    void setAllowZero(bool value) { allowZero = value; }
    bool Enabled() const { return enabled; }
    void setEnabled(bool value);
    uint32_t Interval() const;
    void setInterval(uint32_t value);
    TThreadPriority ThreadPriority() const;
    void setThreadPriority(TThreadPriority value);

    // Run on the window thread by the worker; `generation` is the worker's when its wait began.
    void DoTimer(uint64_t generation);

private:
    TTimerThread *TimerThread;
    bool enabled = false;
    bool allowZero = false;
    bool destroying = false;
};
