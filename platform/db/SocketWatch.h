#pragma once
// Inside the dataset layer only: a lost network noticed within seconds. The client library waits on its TCP
// socket with the system's defaults (keep-alive after two hours, retries for a quarter of an hour), so the
// window thread would hang in a server call; the sockets a new connection opened get tighter limits.

#include <set>

namespace db::fb {

// The TCP sockets this process holds, by descriptor.
std::set<int> tcpSockets();
// Gives up on a socket whose data goes unacknowledged for 15 seconds, and probes an idle one after 10
// seconds, three times 3 seconds apart; a dead peer then ends the waiting call with a network error.
void watchNewSockets(const std::set<int> &before);

} // namespace db::fb
