/*
 * Runs a private database server for one test. A folder gets a copy of the installed server files,
 * a new configuration on a loopback port found free, its own lock folder and its own copy of the
 * security database. The server then runs as a ChildProcess and is polled until it accepts
 * connections. The destructor stops it with SIGTERM and removes the folder; a failure while
 * preparing or starting removes the folder too.
 */
#include "PrivateServer.h"

#include "ChildProcess.h"
#include "Loopback.h"
#include "TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binding to port 0 lets the kernel choose a free port, read back with getsockname; the socket is
// closed before returning, so the port is known free only at that moment.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    ::close(fd);
    if (!bound) throw std::runtime_error("no free port for a private server");
    return ntohs(address.sin_port);
}

// A successful connect means something is listening on the port.
bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    const bool open = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return open;
}

// QProcess::execute returns the exit code, or a negative value when the program cannot run;
// anything but 0 throws with the command line.
void run(const QString &program, const QStringList &arguments)
{
    if (QProcess::execute(program, arguments) != 0)
        throw std::runtime_error(
            QStringLiteral("%1 %2 failed").arg(program, arguments.join(' ')).toStdString());
}

} // namespace

PrivateServer::PrivateServer()
    : m_folder(TestDatabase::folder() + QStringLiteral("/server-") +
               QUuid::createUuid().toString(QUuid::Id128)),
      m_port(freePort())
{
    // If either step throws, the process, if any, is destroyed, which ends it, and the folder is
    // removed before the error goes on; the destructor does not run for a constructor that throws.
    try {
        prepare();
        start();
    } catch (...) {
        m_process.reset();
        QDir(m_folder).removeRecursively();
        throw;
    }
}

void PrivateServer::prepare()
{
    // Real files, not links: through links the server finds no character sets. The headers stay behind.
    const QString installed = QStringLiteral(FIREBIRD_SERVER_ROOT);
    const QString root = m_folder + QStringLiteral("/root");
    QDir().mkpath(root);
    for (const QString &entry : QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry == QLatin1String("include") || entry == QLatin1String("firebird.conf")) continue;
        run(QStringLiteral("cp"), {QStringLiteral("-rL"), installed + QLatin1Char('/') + entry, root});
    }
    QDir().mkpath(m_folder + QStringLiteral("/lock"));
    // Each server gets its own copy of the security database, named in the configuration written
    // below.
    run(QStringLiteral("cp"), {QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb"),
                               m_folder + QStringLiteral("/security3.fdb")});
    QFile conf(root + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the private server's configuration");
    // For port 40123 the first line reads "RemoteServicePort = 40123"; the server listens only on
    // 127.0.0.1.
    conf.write(
        QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\n")
            .arg(m_port)
            .arg(m_folder + QStringLiteral("/security3.fdb"))
            .toLocal8Bit());
    conf.close();
    // The server writes its log, locks and security database here: the folder's group (firebird) may write.
    run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("g+rwX"), m_folder});
}

PrivateServer::~PrivateServer()
{
    if (running()) {
        beginStop();
        waitStopped();
    }
    m_process.reset();
    QDir(m_folder).removeRecursively();
}

QString PrivateServer::connectionName(const QString &path) const
{
    // Port 40123 and path /tmp/a.fdb give "localhost/40123:/tmp/a.fdb".
    return QStringLiteral("localhost/%1:%2").arg(m_port).arg(path);
}

void PrivateServer::start()
{
    const QStringList environment{QStringLiteral("FIREBIRD=") + m_folder + QStringLiteral("/root"),
                                  QStringLiteral("FIREBIRD_LOCK=") + m_folder + QStringLiteral("/lock")};
    const QStringList server{QStringLiteral("/usr/sbin/firebird"), QStringLiteral("-p"),
                             QString::number(m_port)};
    // As root, setpriv runs the server as the firebird user and group, which is why prepare made
    // the folder group-writable.
    if (::geteuid() == 0)
        m_process = std::make_unique<ChildProcess>(QStringLiteral("/usr/bin/setpriv"),
                                                   QStringList{QStringLiteral("--reuid=firebird"),
                                                               QStringLiteral("--regid=firebird"),
                                                               QStringLiteral("--init-groups")} +
                                                       server,
                                                   environment);
    else
        m_process = std::make_unique<ChildProcess>(server.first(), server.mid(1), environment);
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms until the port accepts a connection; the child ending first, or more than
    // 10 seconds passing, throws.
    while (m_process->started() && !listening(m_port)) {
        if (m_process->waitForEnd(0) || clock.elapsed() > 10000)
            throw std::runtime_error("the private server did not start");
        QThread::msleep(20);
    }
    // A child that was never started skips the loop and is caught here.
    if (!m_process->started()) throw std::runtime_error("the private server could not be run");
}

void PrivateServer::beginStop()
{
    if (m_process) m_process->sendSignal(SIGTERM);
}

bool PrivateServer::waitStopped(int milliseconds)
{
    return !m_process || m_process->waitForEnd(milliseconds);
}

bool PrivateServer::running()
{
    // waitForEnd(0) reaps a child that has already ended, so running() also records the end.
    return m_process && !m_process->waitForEnd(0);
}
