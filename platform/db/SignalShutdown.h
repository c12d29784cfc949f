#pragma once
// The Firebird client ends every connection of the process by itself when the process gets SIGTERM or SIGINT:
// at the first connection it puts a signal handler of its own in front of the program's. A program that ends
// its run on such a signal itself needs its connections for that (a last store), and asks the client to
// leave them.

#include "tallyxdb_export.h"

namespace db {

// While `leave` is set, a signal no longer ends the connections (they end with the process as usual).
TALLYXDB_EXPORT void leaveConnectionsOnSignals(bool leave);

} // namespace db
