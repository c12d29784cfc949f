#include "ProcessEnd.h"

#include "FbInternal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// How long the end waits for threads still releasing the handles of a lost connection.
constexpr auto releaseGrace = 3s;

// Allocated once and never destroyed: the end may run after the static destructors of this library.
struct EndState
{
    std::mutex mutex;
    std::condition_variable released;
    int releasing = 0;
    std::vector<std::function<void(int)>> work;
    std::vector<db::Database *> databases;
};

EndState &state()
{
    static EndState *instance = new EndState;
    return *instance;
}

std::atomic<bool> ended{false};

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
    if (ended.exchange(true)) return;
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
    releaseCursors();
    std::unique_lock lock(state().mutex);
    if (state().released.wait_for(lock, releaseGrace, [] { return state().releasing == 0; })) return;
    // A thread is still inside the client: its shutdown must not run under it.
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace

namespace db {

void atProcessEnd(std::function<void(int status)> work)
{
    const std::lock_guard lock(state().mutex);
    state().work.push_back(std::move(work));
}

namespace fb {

void watchProcessEnd()
{
    // Registered at every connection: the handler registered last runs first, before whatever the process
    // set up since the first connection is torn down. It does its work once.
    ::on_exit(onExit, nullptr);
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
    {
        const std::lock_guard lock(state().mutex);
        ++state().releasing;
    }
    std::thread([handles = std::move(handles)] {
        for (Firebird::IReferenceCounted *handle : handles)
            handle->release();
        {
            const std::lock_guard lock(state().mutex);
            --state().releasing;
        }
        state().released.notify_all();
    }).detach();
}

namespace {
constexpr int clientSignals[] = {SIGTERM, SIGINT};
}

SignalsKept::SignalsKept()
{
    for (size_t i = 0; i < std::size(clientSignals); ++i)
        ::sigaction(clientSignals[i], nullptr, &m_saved[i]);
}

SignalsKept::~SignalsKept()
{
    for (size_t i = 0; i < std::size(clientSignals); ++i)
        ::sigaction(clientSignals[i], &m_saved[i], nullptr);
}

} // namespace fb
} // namespace db
