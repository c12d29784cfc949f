#pragma once
// A TCP relay between the programs under test and the database server, to stand for the network: stopping it
// ends every connection through it and refuses new ones (an outage), starting it again on the same port ends
// the outage.

#include <atomic>
#include <thread>

class TcpRelay
{
public:
    // Relays 127.0.0.1:<a free port> to 127.0.0.1:`serverPort`; started.
    explicit TcpRelay(int serverPort = 3050);
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    int port() const { return m_port; }
    void start();
    // Closes the listening socket and every relayed connection.
    void stop();
    // Closes every relayed connection, and each new one as soon as it is made (a server gone behind a port
    // that still answers), until start(); refused() counts the connections tried meanwhile.
    void refuse();
    int refused() const { return m_refused; }
    // After relaying the server's next answer the relay stops relaying, keeping every connection open: a
    // network that no longer answers, where the client waits for ever.
    void holdAfterNextAnswer() { m_hold = Hold::Armed; }

private:
    void open(bool refusing);
    void run(int listening);

    int m_serverPort;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_refusing{false};
    std::atomic<int> m_refused{0};
    enum class Hold { No, Armed, Holding };
    std::atomic<Hold> m_hold{Hold::No};
};
