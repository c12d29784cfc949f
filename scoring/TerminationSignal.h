#pragma once
// The end of a run that the desktop asks for (SIGTERM, as at log-out), or Ctrl+C (SIGINT) or a closed
// terminal (SIGHUP), in whatever state the windows are.
//
// The signal handler only writes to a socket; `onSignal` then runs on the window thread at the next turn of
// whichever event loop runs there (a message box's or a modal dialog's as well), once. A watchdog thread ends
// the process `grace` after the signal whatever the window thread does meanwhile (a wait on the network or a
// lock, a handler that never comes back), so the run always ends within seconds. The database client's own
// handler for the signals is never left in place (ProcessEnd.h): the connections stay for `onSignal`.

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QSocketNotifier;

class TerminationSignal : public QObject
{
    Q_OBJECT
public:
    // The exit code of a run that the watchdog ended.
    static constexpr int WatchdogExitCode = 143;

    // One at a time: it takes the three signals over, and gives them back when destroyed (a watchdog that has
    // not fired then is stopped).
    TerminationSignal(std::function<void()> onSignal, std::chrono::milliseconds grace,
                      QObject *parent = nullptr);
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal &) = delete;
    TerminationSignal &operator=(const TerminationSignal &) = delete;

private:
    void signalled();
    void watch(std::chrono::milliseconds grace);

    std::function<void()> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
    std::thread m_watchdog;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopped = false;
};
