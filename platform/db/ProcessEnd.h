#pragma once
// The end of a process that uses the database client. The client shuts every connection down by itself at
// exit() (from its library's destructor) and, from the first connection on, on SIGTERM and SIGINT (from a
// handler it puts in front of the program's, on a thread of its own); either crashes the process while a
// cursor is open. So the dataset layer:
// - gives SIGTERM and SIGINT back, after each connection, to what the program had set for them (its own
//   handler, the default end by the signal, or ignoring them): the client's signal shutdown never runs;
// - when exit() runs, first runs the work given to atProcessEnd(), then releases every open cursor without
//   asking the server, then waits a few seconds at most for the handles of lost connections that threads of
//   their own are releasing; should one of them still be inside the client, the process ends at once with
//   its exit status, before the client's own shutdown could meet it.
// A process that ends by _exit() or by a signal runs none of this; the server rolls back what it left.

#include "tallyxdb_export.h"

#include <functional>

namespace db {

// Runs `work` once, with the exit status, on the thread that calls exit(), before the cursors are released;
// the work given last runs first. Only for a process that has connected: until then the client has nothing
// to shut down.
TALLYXDB_EXPORT void atProcessEnd(std::function<void(int status)> work);

} // namespace db
