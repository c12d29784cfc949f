/*
 * Starts a child process with fork and execve, catching its standard and error output through
 * pipes and a failed exec through a third pipe, then lets a test wait for its output and its end
 * and read how it ended. readAvailable drains both pipes without blocking and is called by every
 * wait, so the kept output grows only while the test waits; error output is also copied to the
 * test's own. If starting fails, m_pid stays -1 and started() is false. The destructor sends
 * SIGTERM, waits ChildEndLimit, then sends SIGKILL and closes the pipes.
 */
#include "ChildProcess.h"

#include "TestEnd.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// To the child, and to the process group it leads (a child that made a session of its own).
void signalWithGroup(pid_t pid, int signal)
{
    // getpgid returns pid only when the child leads its own group; then the negative pid reaches
    // the whole group, and the child itself is signalled either way.
    if (::getpgid(pid) == pid) ::kill(-pid, signal);
    ::kill(pid, signal);
}

} // namespace

ChildProcess::ChildProcess(const QString &program, const QStringList &arguments,
                           const QStringList &environment)
{
    endChildrenOnSignals();
    // storage owns the bytes; argv and envp point into it and are built only once every entry is
    // in, so no later push can move memory already pointed to.
    std::vector<QByteArray> storage;
    storage.push_back(program.toLocal8Bit());
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    const size_t argumentCount = storage.size();
    // Each inherited entry is kept unless a given entry has the same name (the text before '=');
    // given PATH=/x drops the inherited PATH, and the given entries are appended after the kept
    // ones.
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray line(*entry);
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const QString &given) {
            return given.section(QLatin1Char('='), 0, 0).toLocal8Bit() == line.left(line.indexOf('='));
        });
        if (!replaced) storage.push_back(line);
    }
    for (const QString &given : environment)
        storage.push_back(given.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (size_t i = 0; i < storage.size(); ++i)
        (i < argumentCount ? argv : envp).push_back(storage[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    // Standard output, error output, and the reason the program could not be started (closed by exec).
    int out[2], err[2], failure[2];
    // On any pipe failure, the pipes made so far are closed and the object stays not started.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        for (const int fd : {out[0], out[1], err[0], err[1]})
            ::close(fd);
        return;
    }
    // Taken before fork so the child can compare it with its parent once the death signal is set.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only what may run between fork and exec in a process of several threads. The end of the thread
        // that started it asks it to end, as the test's own end would (a test started as a child ends its
        // own children then).
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before PR_SET_PDEATHSIG took effect, the signal would never come, so
        // the child leaves at once.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        // Reached only when execve failed; errno is sent through the failure pipe, whose write end
        // exec would otherwise have closed.
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(failure[1], &error, sizeof error);
        ::_exit(127);
    }
    // The parent closes its write ends so its reads see end of file once the child has exec'd or
    // exited.
    for (const int fd : {out[1], err[1], failure[1]})
        ::close(fd);
    int error = 0;
    ssize_t n = -1;
    // Zero bytes (end of file) means exec succeeded; a positive count means the child sent its
    // errno. EINTR retries the read.
    while (pid > 0 && (n = ::read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(failure[0]);
    // On a failed fork or exec the child is reaped and the read ends closed, leaving m_pid at -1.
    if (pid < 0 || n > 0) {
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        ::close(out[0]);
        ::close(err[0]);
        return;
    }
    m_pid = pid;
    m_stdout = out[0];
    m_stderr = err[0];
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_ended) {
        signalWithGroup(m_pid, SIGTERM);
        if (!waitForEnd(int(ChildEndLimit.count()))) {
            signalWithGroup(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
        }
    }
    if (m_stdout >= 0) ::close(m_stdout);
    if (m_stderr >= 0) ::close(m_stderr);
}

void ChildProcess::readAvailable()
{
    // Reads only while poll with zero timeout reports data, so it never blocks; end of file or a
    // read error closes that pipe and sets it to -1, which also stops the loop.
    const auto read = [](int &fd, QByteArray &into, bool passOn) {
        char buffer[4096];
        pollfd ready{fd, POLLIN, 0};
        while (fd >= 0 && ::poll(&ready, 1, 0) > 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fd);
                fd = -1;
                break;
            }
            into.append(buffer, n);
            if (passOn) {
                [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, buffer, size_t(n));
            }
        }
    };
    read(m_stdout, m_output, false);
    read(m_stderr, m_errorOutput, true);
}

bool ChildProcess::waitForLine(const QByteArray &line, int milliseconds)
{
    return waitFor([&] { return m_output.split('\n').contains(line); }, milliseconds);
}

bool ChildProcess::waitForOutput(const QByteArray &text, int milliseconds)
{
    return waitFor([&] { return m_output.contains(text); }, milliseconds);
}

bool ChildProcess::waitFor(const std::function<bool()> &written, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        readAvailable();
        if (written()) return true;
        // Gives up once standard output has closed and the condition still fails, or once the time
        // is spent.
        if (m_stdout < 0 || clock.elapsed() >= milliseconds) return false;
        // Both outputs: a child that fills its error output's pipe would wait for ever.
        pollfd ready[2] = {{m_stdout, POLLIN, 0}, {m_stderr, POLLIN, 0}};
        ::poll(ready, m_stderr >= 0 ? 2 : 1, int(std::max<qint64>(1, milliseconds - clock.elapsed())));
    }
}

void ChildProcess::sendSignal(int signal) const
{
    // A reaped child's pid may already belong to another process, so nothing is sent after the
    // end.
    if (m_pid > 0 && !m_ended) ::kill(m_pid, signal);
}

bool ChildProcess::waitForEnd(int milliseconds)
{
    // A child that never started has no end to wait for.
    if (m_pid <= 0) return false;
    QElapsedTimer clock;
    clock.start();
    while (!m_ended) {
        readAvailable();
        // WNOHANG keeps this a poll every 10 ms; output is drained on each turn so a child blocked
        // on a full pipe can go on to its end.
        if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
            m_ended = true;
            break;
        }
        if (clock.elapsed() >= milliseconds) return false;
        QThread::msleep(10);
    }
    // Picks up what the child wrote just before it ended.
    readAvailable();
    return true;
}

bool ChildProcess::exited() const
{
    return m_ended && WIFEXITED(m_status);
}
int ChildProcess::exitCode() const
{
    return exited() ? WEXITSTATUS(m_status) : -1;
}
int ChildProcess::endSignal() const
{
    return m_ended && WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0;
}

QString ChildProcess::endText() const
{
    if (!m_ended) return QStringLiteral("still running");
    if (exited()) return QStringLiteral("exit code %1").arg(exitCode());
    return QStringLiteral("signal %1 (%2)")
        .arg(endSignal())
        .arg(QString::fromLocal8Bit(::strsignal(endSignal())));
}

namespace {
// The name shared by childModeEntry, which builds "NAME=mode" for a child's environment, and
// childMode, which reads it back.
constexpr auto ChildModeVariable = "TALLYX_TEST_CHILD_MODE";
}

QString childModeEntry(const QString &mode)
{
    return QStringLiteral("%1=%2").arg(QLatin1String(ChildModeVariable), mode);
}

QString childMode()
{
    return qEnvironmentVariable(ChildModeVariable);
}
