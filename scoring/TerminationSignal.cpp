#include "TerminationSignal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

// Written by the handler, read by the window thread and by the watchdog; -1 while no instance lives.
int toWindow[2] = {-1, -1};
int toWatchdog[2] = {-1, -1};

// Log-out, Ctrl+C in a terminal, the terminal closed: the same end. One inherited as ignored (nohup, a
// background job) stays ignored.
constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previousActions[std::size(EndSignals)];
bool taken[std::size(EndSignals)];

constexpr char Terminate = 'T';
constexpr char Stop = 'S';

void onTerminate(int)
{
    // Nothing but what a signal handler may do: two writes, errno kept.
    const int saved = errno;
    [[maybe_unused]] ssize_t written = ::write(toWatchdog[1], &Terminate, 1);
    written = ::write(toWindow[1], &Terminate, 1);
    errno = saved;
}

void closePair(int (&pair)[2])
{
    for (int &fd : pair) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

} // namespace

TerminationSignal::TerminationSignal(std::function<void()> onSignal, std::chrono::milliseconds grace,
                                     QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (toWindow[0] >= 0) throw std::logic_error("The end signals are taken over already");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toWindow) != 0 ||
        ::pipe2(toWatchdog, O_CLOEXEC) != 0) {
        const int error = errno;
        closePair(toWindow);
        closePair(toWatchdog);
        throw std::system_error(error, std::generic_category(), "The end signals cannot be taken over");
    }
    // The handler never blocks: a full buffer only means that the end is under way already.
    for (const int fd : {toWindow[1], toWatchdog[1]})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(toWindow[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::signalled);
    m_watchdog = std::thread([this, grace] { watch(grace); });

    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(EndSignals); ++i) {
        ::sigaction(EndSignals[i], nullptr, &previousActions[i]);
        taken[i] = previousActions[i].sa_handler != SIG_IGN;
        if (taken[i]) ::sigaction(EndSignals[i], &action, nullptr);
    }
}

TerminationSignal::~TerminationSignal()
{
    for (size_t i = 0; i < std::size(EndSignals); ++i) {
        if (taken[i]) ::sigaction(EndSignals[i], &previousActions[i], nullptr);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_stop.notify_all();
    [[maybe_unused]] ssize_t written = ::write(toWatchdog[1], &Stop, 1);
    m_watchdog.join();
    delete m_notifier;
    closePair(toWindow);
    closePair(toWatchdog);
}

void TerminationSignal::signalled()
{
    char bytes[16];
    [[maybe_unused]] ssize_t read = ::read(toWindow[0], bytes, sizeof bytes);
    // Once: a second signal finds the end under way, and the watchdog counting.
    m_notifier->setEnabled(false);
    if (m_onSignal) m_onSignal();
}

void TerminationSignal::watch(std::chrono::milliseconds grace)
{
    char byte = 0;
    while (::read(toWatchdog[0], &byte, 1) < 0 && errno == EINTR) {
    }
    std::unique_lock lock(m_mutex);
    if (byte != Terminate || m_stop.wait_for(lock, grace, [this] { return m_stopped; })) return;
    // The window thread did not end the run in time; the server rolls back what it left uncommitted.
    std::_Exit(WatchdogExitCode);
}
