#pragma once
// How a run of Tallyx ends: every end, what it stores and says, and how long it may take.
//
// Exit: the user closes the main window (Exit, or its close box). Every other window that is not modal
//   closes first, as Tallyx ends: the point-entry window stores its archer, a store that meets a lost
//   connection being tried once more at once. Where a window cannot store (or close), one question says what
//   was not stored and why and asks "Close Tallyx anyway?": No, the default, keeps Tallyx open as it was; Yes
//   gives that work up, and no box is shown after it (the texts go to standard error). Then the status reads
//   "Disconnecting database....", and both databases are disconnected, committing their transactions. No time
//   limit: the user is there.
//
// A signal: SIGTERM (the desktop, at log-out), SIGINT (Ctrl+C) or SIGHUP (the terminal closed); one that the
//   program inherited as ignored (nohup) stays ignored. At the next turn of whichever event loop runs on the
//   window thread (a box's or a modal dialog's too), once: every other window that is not modal closes as in
//   Exit, without a question; then both databases are disconnected as in Exit, unless a modal window is open,
//   whose unconfirmed work must not be committed: the server rolls it back. No box is shown: each text goes
//   to standard error as one line, and so does what was not stored (the point-entry window's archer whose
//   store failed; a dialog open: that what was done there was not stored, Administration naming the archer
//   whose row was being typed; a box open: that nothing more was stored). The process then ends as the
//   signal's default action would (status 128 + the signal).
//
// exit() while the windows are up (Qt calls exit(1) when the X display goes): from the main event loop,
//   the point-entry window stores its archer without being closed or painted, and both databases are
//   disconnected; from inside a dialog or a box nothing is stored or disconnected (the window thread may be
//   in the middle of a store or of a dialog's work), and lines name what was not stored (as for a signal, and
//   the point-entry window's typed arrows). No box is shown: texts go to standard error. The exit status
//   stays.
//
// Time limit: an end by a signal or by exit() ends the process at the latest db::EndTimeLimit (5 s) after it
//   began, whatever a store waits for (the network, a lock, an error output that nobody reads), with the
//   status it would have had; the server rolls back what was not committed then. A second signal changes
//   nothing: the end runs once, as the first one began it.
//
// The database client never sees the signals: they are blocked in every thread of Tallyx from its start (the
// run's end is made before the application starts any thread, and threads inherit the mask), and a thread
// of the run's end takes them (TerminationSignal.h, platform/db/ProcessEnd.h). A program that Tallyx started
// would inherit the mask too: unblock them in it (Tallyx starts none).

#include <memory>

class TerminationSignal;
class TfrmMainTallyx;

class RunEnd
{
public:
    // One per run, made first in main(), before the application and any other thread; it serves the main
    // window and the data module of the run (frmMainTallyx, dmTallyx) while it lives.
    RunEnd();
    ~RunEnd();
    RunEnd(const RunEnd &) = delete;
    RunEnd &operator=(const RunEnd &) = delete;

    // The ends' steps on the window thread; none of them ends the process.
    // Exit: false when the user keeps Tallyx open.
    static bool Exit(TfrmMainTallyx &main);
    static void EndOnSignal(TfrmMainTallyx &main);
    static void EndOnExit(TfrmMainTallyx &main);

private:
    std::unique_ptr<TerminationSignal> m_signal;
};
