#include "ProcessEnd.h"

#include "FbInternal.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Allocated once and never destroyed: the end may run after the static destructors of this library.
struct EndState
{
    std::mutex mutex;
    std::vector<std::function<void(int)>> work;
    std::vector<db::Database *> databases;
    bool begun = false;
};

EndState &state()
{
    static EndState *instance = new EndState;
    return *instance;
}

// The signals that end a process, which the threads of this layer never take.
sigset_t endSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : db::EndSignals)
        sigaddset(&set, signal);
    return set;
}

// A thread of its own that never takes the end signals: it starts with them blocked.
void startDetached(std::function<void()> run)
{
    const sigset_t blocked = endSignals();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    try {
        std::thread(std::move(run)).detach();
    } catch (...) {
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Ends the process as `signal`'s default action would, or with `status` when no signal is given. Nothing but
// what a signal handler may call: no stdio, allocation or mutex, whose locks another thread may hold for ever
// (a window thread writing to a full pipe holds its stream's).
[[noreturn]] void endAtOnce(int status, int signal)
{
    if (signal) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(signal);
        status = 128 + signal;
    }
    ::_exit(status);
}

void releaseCursors()
{
    std::vector<db::Database *> databases;
    {
        const std::lock_guard lock(state().mutex);
        databases = state().databases;
    }
    for (db::Database *database : databases) {
        db::fb::Handles handles;
        database->impl()->abandonCursors(handles);
        // A cursor's release only drops it in the client: the server hears of it with the next request.
        for (Firebird::IReferenceCounted *handle : handles)
            handle->release();
    }
}

void onExit(int status, void *)
{
    db::beginProcessEnd(status);
    std::vector<std::function<void(int)>> work;
    {
        const std::lock_guard lock(state().mutex);
        work.swap(state().work);
    }
    for (auto item = work.rbegin(); item != work.rend(); ++item) {
        try {
            (*item)(status);
        } catch (...) {
            // The end goes on; what the work did not store the server rolls back.
        }
    }
    // A thread still releasing the handles of a lost connection may meet the client's shutdown now: the
    // client copes with that (also when the thread waits on a network that no longer answers).
    releaseCursors();
}

} // namespace

namespace db {

void atProcessEnd(std::function<void(int status)> work)
{
    const std::lock_guard lock(state().mutex);
    state().work.push_back(std::move(work));
}

void beginProcessEnd(int status, int signal)
{
    {
        const std::lock_guard lock(state().mutex);
        if (state().begun) return;
        state().begun = true;
    }
    try {
        startDetached([status, signal, deadline = Clock::now() + EndTimeLimit] {
            std::this_thread::sleep_until(deadline);
            // The end did not finish in time; the server rolls back what it left uncommitted. Output still
            // buffered is not flushed: a flush waits for every stream, also one held for ever.
            endAtOnce(status, signal);
        });
    } catch (...) {
        // No thread to be had: the end runs without its time limit.
    }
}

void endBySignal(int signal)
{
    std::fflush(nullptr);
    endAtOnce(0, signal);
}

namespace {
constexpr int clientSignals[] = {SIGTERM, SIGINT};
}

ClientSignalsKept::ClientSignalsKept()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : clientSignals)
        sigaddset(&blocked, signal);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &m_mask);
    for (size_t i = 0; i < std::size(clientSignals); ++i)
        ::sigaction(clientSignals[i], nullptr, &m_saved[i]);
}

ClientSignalsKept::~ClientSignalsKept()
{
    // Handed back while still blocked: a signal that came meanwhile is delivered to the program's choice.
    for (size_t i = 0; i < std::size(clientSignals); ++i)
        ::sigaction(clientSignals[i], &m_saved[i], nullptr);
    ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
}

namespace fb {

void watchProcessEnd()
{
    // Once, after the first connection: ahead of the shutdown the client set up for exit() then.
    static const bool watched = [] {
        ::on_exit(onExit, nullptr);
        return true;
    }();
    (void)watched;
}

void addDatabase(Database *database)
{
    const std::lock_guard lock(state().mutex);
    state().databases.push_back(database);
}

void removeDatabase(Database *database)
{
    const std::lock_guard lock(state().mutex);
    std::erase(state().databases, database);
}

void releaseLater(Handles handles)
{
    if (handles.empty()) return;
    startDetached([handles = std::move(handles)] {
        for (Firebird::IReferenceCounted *handle : handles)
            handle->release();
    });
}

} // namespace fb
} // namespace db
