#include "TerminationSignal.h"

#include "ProcessEnd.h"

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace {

using db::EndSignals;
struct sigaction previousActions[std::size(EndSignals)];
bool taken[std::size(EndSignals)];

// Written by the handler (the signal's number) and by the destructor (Stop); -1 while no instance lives.
int wake[2] = {-1, -1};
constexpr char Stop = 0;

// For a thread that still takes the signals: nothing but what a signal handler may do.
void onSignal(int signal)
{
    const int saved = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(wake[1], &number, 1);
    errno = saved;
}

void closeAll(int &signalFd)
{
    for (int *fd : {&wake[0], &wake[1], &signalFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

} // namespace

TerminationSignal::TerminationSignal(std::function<void(int signal)> onSignal, bool timeLimited,
                                     QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal)), m_timeLimited(timeLimited)
{
    if (wake[0] >= 0) throw std::logic_error("The end signals are taken over already");
    sigset_t set;
    sigemptyset(&set);
    for (size_t i = 0; i < std::size(EndSignals); ++i) {
        ::sigaction(EndSignals[i], nullptr, &previousActions[i]);
        taken[i] = previousActions[i].sa_handler != SIG_IGN;
        if (taken[i]) sigaddset(&set, EndSignals[i]);
    }
    if (::pipe2(wake, O_CLOEXEC) != 0 || (m_signals = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK)) < 0) {
        const int error = errno;
        closeAll(m_signals);
        throw std::system_error(error, std::generic_category(), "The end signals cannot be taken over");
    }
    // The handler never blocks: a full pipe only means that the end is under way already.
    ::fcntl(wake[1], F_SETFL, ::fcntl(wake[1], F_GETFL) | O_NONBLOCK);
    ::pthread_sigmask(SIG_BLOCK, &set, &m_previousMask);
    m_thread = std::thread([this] { watch(); });

    struct sigaction action = {};
    action.sa_handler = ::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(EndSignals); ++i) {
        if (taken[i]) ::sigaction(EndSignals[i], &action, nullptr);
    }
}

TerminationSignal::~TerminationSignal()
{
    [[maybe_unused]] const ssize_t written = ::write(wake[1], &Stop, 1);
    m_thread.join();
    for (size_t i = 0; i < std::size(EndSignals); ++i) {
        if (taken[i]) ::sigaction(EndSignals[i], &previousActions[i], nullptr);
    }
    closeAll(m_signals);
    // Given back before they are unblocked: one that came meanwhile reaches what was set before.
    ::pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

void TerminationSignal::watch()
{
    bool ended = false;
    for (;;) {
        pollfd ready[2] = {{m_signals, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) continue;
        int signal = 0;
        if (ready[0].revents & POLLIN) {
            // Not blocking: a thread that does not block the signal may take it between poll and read.
            signalfd_siginfo info;
            if (::read(m_signals, &info, sizeof info) == ssize_t(sizeof info)) signal = int(info.ssi_signo);
        }
        if (ready[1].revents & POLLIN) {
            char number = Stop;
            if (::read(wake[0], &number, 1) == 1 && number == Stop) return;
            if (!signal) signal = number;
        }
        // Once: a later signal finds the end under way.
        if (!signal || ended) continue;
        ended = true;
        if (m_timeLimited) db::beginProcessEnd(0, signal);
        QMetaObject::invokeMethod(
            this,
            [this, signal] {
                if (m_onSignal) m_onSignal(signal);
            },
            Qt::QueuedConnection);
    }
}
