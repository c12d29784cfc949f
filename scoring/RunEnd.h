#pragma once
// The ends of a run of Tallyx other than Exit: the desktop or the terminal ends it by a signal (SIGTERM,
// SIGINT, SIGHUP), or exit() is called while the windows are up (the window system does so when its display
// is gone). Either way the point-entry window's typed arrows are stored once where that can be done, and the
// run ends within seconds without a crash.
//
// At exit() the store runs only from the main event loop: inside a dialog or a message box the window thread
// may be in the middle of a store or of a dialog's work, which is then left to the server to roll back.

#include <memory>

class TerminationSignal;

class RunEnd
{
public:
    // One per run, for as long as the main window and the data module live.
    RunEnd();
    ~RunEnd();
    RunEnd(const RunEnd &) = delete;
    RunEnd &operator=(const RunEnd &) = delete;

private:
    std::unique_ptr<TerminationSignal> m_signal;
};
