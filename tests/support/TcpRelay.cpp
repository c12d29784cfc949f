/*
 * Relays TCP between loopback clients and the server on one background thread. The constructor
 * picks a port once, and open() binds it and starts run(), which polls a wake pipe, the listening
 * socket and each client/server pair. stop() writes to the wake pipe so that poll returns, then
 * joins the thread. On its way out run() closes every pair and the listening socket. m_refusing,
 * m_refused and m_hold are atomics that the caller's thread and run() share.
 */
#include "TcpRelay.h"

#include "Loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int listenOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets a restarted relay bind its port again at once, while connections it just
    // closed are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("the relay cannot listen");
    }
    return fd;
}

} // namespace

TcpRelay::TcpRelay(int serverPort) : m_serverPort(serverPort)
{
    // Port 0 lets the kernel choose a free port; only the number is kept, so every later start()
    // listens on that same port.
    const int fd = listenOn(0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    ::close(fd);
    start();
}

TcpRelay::~TcpRelay()
{
    stop();
}

void TcpRelay::start()
{
    open(false);
}

void TcpRelay::refuse()
{
    open(true);
}

void TcpRelay::open(bool refusing)
{
    // Already running in the wanted mode: nothing to do. A switch between relaying and refusing
    // restarts the thread, which closes every relayed connection.
    if (m_running && m_refusing == refusing) return;
    stop();
    m_refusing = refusing;
    m_refused = 0;
    m_hold = Hold::No;
    const int listening = listenOn(m_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(listening);
        throw std::runtime_error("the relay cannot start");
    }
    m_running = true;
    m_thread = std::thread([this, listening] { run(listening); });
}

void TcpRelay::stop()
{
    if (!m_running) return;
    m_running = false;
    const char byte = 0;
    // The byte only wakes poll() in run(), which stops on any event on the pipe; m_running is
    // already false.
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void TcpRelay::run(int listening)
{
    // Pairs of sockets: a client's and its connection to the server.
    std::vector<std::pair<int, int>> pairs;
    auto closePair = [](std::pair<int, int> &pair) {
        ::close(pair.first);
        ::close(pair.second);
    };
    while (m_running) {
        // Rebuilt on each pass: entry 0 is the wake pipe and entry 1 the listener; pair i's client
        // and server follow at 2+2i and 3+2i, so pair 1's server is entry 5.
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}, {listening, POLLIN, 0}};
        const bool holding = m_hold == Hold::Holding;
        for (const auto &[client, server] : pairs) {
            if (holding) break;
            watched.push_back({client, POLLIN, 0});
            watched.push_back({server, POLLIN, 0});
        }
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (::poll(watched.data(), watched.size(), -1) < 0) continue;
        if (watched[0].revents) break;
        if (watched[1].revents & POLLIN) {
            const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0 && m_refusing) {
                // Reset, not ended: the client reads a broken connection, not a refusal of its protocol.
                ++m_refused;
                // Linger on with a zero timeout makes close() send a reset instead of an orderly
                // end.
                const linger reset{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(client);
            } else {
                const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in address = loopback(m_serverPort);
                // When accept failed or the server refuses, both sockets are closed and no pair is
                // kept.
                if (client >= 0 &&
                    ::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                    pairs.emplace_back(client, server);
                } else {
                    if (client >= 0) ::close(client);
                    ::close(server);
                }
            }
        }
        // While holding, the pairs had no poll entries, so the loop below must not index them;
        // their sockets stay open.
        if (holding) continue;
        std::vector<std::pair<int, int>> open;
        for (size_t i = 0; i < pairs.size(); ++i) {
            bool ended = false;
            for (const int side : {0, 1}) {
                const pollfd &ready = watched[2 + 2 * i + size_t(side)];
                if (!ready.revents) continue;
                const int from = side == 0 ? pairs[i].first : pairs[i].second;
                const int to = side == 0 ? pairs[i].second : pairs[i].first;
                char buffer[65536];
                const ssize_t n = ::read(from, buffer, sizeof buffer);
                ssize_t sent = 0;
                while (n > 0 && sent < n) {
                    const ssize_t w = ::write(to, buffer + sent, size_t(n - sent));
                    if (w <= 0) break;
                    sent += w;
                }
                // End of stream, a read error or a short write ends the pair, and both sides are
                // closed.
                if (n <= 0 || sent < n) ended = true;
                // Only data from the server side counts as an answer; holding starts once that
                // chunk has been forwarded.
                if (side == 1 && n > 0 && m_hold == Hold::Armed) m_hold = Hold::Holding;
            }
            if (ended)
                closePair(pairs[i]);
            else
                open.push_back(pairs[i]);
        }
        pairs.swap(open);
    }
    for (auto &pair : pairs)
        closePair(pair);
    ::close(listening);
}
