#pragma once
// A Firebird server of the test's own on a free port, for tests that stop or kill a server (never the shared
// one on 3050): the installed server's files copied into a folder of its own under the test folder, with a
// configuration and a copy of the security database of its own. It runs as the user firebird (as the test's
// own user when the test does not run as root).

#include <QString>

#include <memory>

class ChildProcess;

class PrivateServer
{
public:
    // Started; throws std::runtime_error when it cannot be.
    PrivateServer();
    // Stopped, its folder removed.
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    int port() const { return m_port; }
    // "localhost/<port>:" and the path.
    QString connectionName(const QString &path) const;

    // Starts it again after it stopped.
    void start();
    // Asks it to stop, as the system does (SIGTERM), and returns at once.
    void beginStop();
    // Waits for its end; false when it did not end in time.
    bool waitStopped(int milliseconds = 10000);
    bool running();

private:
    // Its folder: the installed server's files, its configuration, security database and lock folder.
    void prepare();

    QString m_folder;
    int m_port = 0;
    std::unique_ptr<ChildProcess> m_process;
};
