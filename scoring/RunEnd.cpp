#include "RunEnd.h"

#include "ProcessEnd.h"
#include "TerminationSignal.h"
#include "uTallyxData.h"
#include "uTallyxMain.h"

#include <QApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// How long an end may take before the process ends whatever it waits for.
constexpr auto grace = 5s;

std::atomic<bool> running{false};

void endAtExit(int status)
{
    if (!running.exchange(false) || !frmMainTallyx || !dmTallyx) return;
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) return;
    if (QThread::currentThread()->loopLevel() != 1 || QApplication::activeModalWidget()) {
        std::fputs("Tallyx ended while a dialog or a message was open; nothing more was stored.\n", stderr);
        return;
    }
    // A store waiting on the network or a lock must not keep the process alive.
    std::thread([status] {
        std::this_thread::sleep_for(grace);
        std::fflush(nullptr);
        ::_exit(status);
    }).detach();
    frmMainTallyx->EndOnExit();
}

} // namespace

RunEnd::RunEnd()
    : m_signal(std::make_unique<TerminationSignal>(
          [] {
              running = false;
              if (frmMainTallyx) frmMainTallyx->EndOnSignal();
              std::fflush(nullptr);
              std::_Exit(0);
          },
          grace))
{
    static const bool registered = [] {
        db::atProcessEnd(endAtExit);
        return true;
    }();
    (void)registered;
    running = true;
}

RunEnd::~RunEnd()
{
    running = false;
}
