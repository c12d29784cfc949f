#include "SignalShutdown.h"

#include <ibase.h>

#include <atomic>

namespace db {

namespace {

std::atomic<bool> leaving{false};

// Asked by the client, on a thread of its own, before it shuts its connections down; non-zero refuses.
int confirmShutdown(const int reason, const int, void *)
{
    return reason == fb_shutrsn_signal && leaving.load() ? 1 : 0;
}

} // namespace

void leaveConnectionsOnSignals(bool leave)
{
    static const bool registered = [] {
        ISC_STATUS_ARRAY status;
        return fb_shutdown_callback(status, confirmShutdown, fb_shut_confirmation, nullptr) == 0;
    }();
    (void)registered;
    leaving = leave;
}

} // namespace db
