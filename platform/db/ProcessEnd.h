#pragma once
// The end of a process that uses the database client, as far as every such process needs it; Tallyx's own
// ends (what is stored and said in each) are in scoring/RunEnd.h.
//
// The client shuts every connection down by itself at exit() (from its library's destructor) and, from its
// first connection on, on SIGTERM and SIGINT (from handlers it puts in during that connection, which run its
// shutdown on a thread of its own); either crashes or hangs the process while a cursor is open. So:
// - While the client connects, SIGTERM and SIGINT are blocked in the connecting thread, and afterwards given
//   back, still blocked, to what the program had set for them (its own handler, the default end by the
//   signal, or ignoring them) before they are unblocked: one that arrived meanwhile reaches that, never the
//   client. The threads the client starts then, and those of this layer, never take them. A program whose
//   own threads may run while it connects must block them there too (Tallyx blocks them from its start).
// - exit() begins the end: the work given to atProcessEnd() runs, then every open cursor is released without
//   asking the server, all within EndTimeLimit: past it the process ends at once with its exit status. The
//   threads still releasing the handles of lost connections are not waited for: the client's shutdown copes
//   with them, also with one that waits on a network that no longer answers.
// A process that ends by _exit() or by a signal's default action runs none of this; the server rolls back
// what it left uncommitted.

#include "tallyxdb_export.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <signal.h>

namespace db {

// The one time limit of an end: once begun, the process ends at the latest this long after.
inline constexpr std::chrono::seconds EndTimeLimit{5};

// The signals that end a run: log-out, Ctrl+C in a terminal, the terminal closed.
inline constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Runs `work` once, with the exit status, on the thread that calls exit(), before the cursors are released;
// the work given last runs first. Only for a process that has connected: until then the client has nothing
// to shut down.
TALLYXDB_EXPORT void atProcessEnd(std::function<void(int status)> work);

// Begins the end of the process, once (a later call does nothing): EndTimeLimit from now the process ends
// whatever it waits for, as `signal`'s default action would when one is given, else with the exit status
// `status`; that end takes no lock another thread may hold (output still buffered then is not written).
// exit() begins it itself.
TALLYXDB_EXPORT void beginProcessEnd(int status, int signal = 0);

// Ends the process now as `signal`'s default action would (status 128 + signal), its output flushed first:
// the last step of a program that took the signal over.
[[noreturn]] TALLYXDB_EXPORT void endBySignal(int signal);

// SIGTERM and SIGINT kept from the client while it connects, as above: for an attach that does not go
// through Database::connect (a bare client).
class TALLYXDB_EXPORT ClientSignalsKept
{
public:
    ClientSignalsKept();
    ~ClientSignalsKept();
    ClientSignalsKept(const ClientSignalsKept &) = delete;
    ClientSignalsKept &operator=(const ClientSignalsKept &) = delete;

private:
    sigset_t m_mask;
    struct sigaction m_saved[2];
};

} // namespace db
