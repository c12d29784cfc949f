#include "ChildProcess.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

ChildProcess::ChildProcess(const QString &program, const QStringList &arguments,
                           const QStringList &environment)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);

    std::vector<QByteArray> storage;
    storage.push_back(program.toLocal8Bit());
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    const size_t argumentCount = storage.size();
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

    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (failed != 0) {
        ::close(pipe[0]);
        return;
    }
    m_pid = pid;
    m_stdout = pipe[0];
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
    if (m_stdout >= 0) ::close(m_stdout);
}

void ChildProcess::readAvailable()
{
    char buffer[4096];
    pollfd ready{m_stdout, POLLIN, 0};
    while (m_stdout >= 0 && ::poll(&ready, 1, 0) > 0) {
        const ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(m_stdout);
            m_stdout = -1;
            break;
        }
        m_output.append(buffer, n);
    }
}

bool ChildProcess::waitForLine(const QByteArray &line, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        readAvailable();
        if (m_output.split('\n').contains(line)) return true;
        if (m_stdout < 0 || clock.elapsed() >= milliseconds) return false;
        pollfd ready{m_stdout, POLLIN, 0};
        ::poll(&ready, 1, int(std::max<qint64>(1, milliseconds - clock.elapsed())));
    }
}

void ChildProcess::sendSignal(int signal) const
{
    if (m_pid > 0 && !m_ended) ::kill(m_pid, signal);
}

bool ChildProcess::waitForEnd(int milliseconds)
{
    if (m_pid <= 0) return false;
    QElapsedTimer clock;
    clock.start();
    while (!m_ended) {
        readAvailable();
        const pid_t done = ::waitpid(m_pid, &m_status, WNOHANG);
        if (done == m_pid) {
            m_ended = true;
            break;
        }
        if (clock.elapsed() >= milliseconds) return false;
        QThread::msleep(10);
    }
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
