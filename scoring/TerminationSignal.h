#pragma once
// How SIGTERM, SIGINT and SIGHUP reach the window thread, for the end of a run (RunEnd.h). One inherited as
// ignored stays ignored.
//
// The signals are blocked in the thread that makes it, and so in every thread started from there later; a
// thread of its own takes them (also through a handler, from a thread started before that still takes them)
// and hands the first one to `onSignal`, which runs on the window thread at the next turn of whichever event
// loop runs there (a message box's or a modal dialog's as well). Later ones are dropped: the end is under
// way. With `timeLimited` the first signal also begins the process's end (db::beginProcessEnd): EndTimeLimit
// later the process ends as the signal's default action would, whatever the window thread does meanwhile.

#include <QObject>

#include <csignal>
#include <functional>
#include <thread>

class TerminationSignal : public QObject
{
    Q_OBJECT
public:
    // One at a time; made and destroyed on the window thread. Destroying it stops its thread, gives the
    // signals back and unblocks them in that thread as they were.
    TerminationSignal(std::function<void(int signal)> onSignal, bool timeLimited, QObject *parent = nullptr);
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal &) = delete;
    TerminationSignal &operator=(const TerminationSignal &) = delete;

private:
    void watch();

    std::function<void(int)> m_onSignal;
    bool m_timeLimited;
    sigset_t m_previousMask;
    int m_signals = -1;
    std::thread m_thread;
};
