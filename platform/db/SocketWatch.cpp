/*
 * Finds the process's TCP sockets by listing /proc/self/fd and testing each descriptor, then
 * tightens keep-alive and unacknowledged-data limits on the sockets missing from an earlier
 * snapshot. A caller takes tcpSockets() before opening a connection and passes that set to
 * watchNewSockets() afterwards, so only that connection's sockets change.
 */
#include "SocketWatch.h"

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace db::fb {

std::set<int> tcpSockets()
{
    std::set<int> sockets;
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return sockets;
    while (const dirent *entry = ::readdir(folder)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Names that are not wholly digits, such as "." and "..", are skipped.
        if (end == entry->d_name || *end != '\0')
            continue;
        struct stat info;
        int domain = 0, type = 0;
        socklen_t length = sizeof domain;
        // The directory's own descriptor and any descriptor closed since the listing fail here and
        // are skipped.
        if (::fstat(int(fd), &info) != 0 || !S_ISSOCK(info.st_mode) ||
            ::getsockopt(int(fd), SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0)
            continue;
        length = sizeof type;
        // Only IPv4 and IPv6 stream sockets count; local and datagram sockets are left out.
        if ((domain == AF_INET || domain == AF_INET6) &&
            ::getsockopt(int(fd), SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM)
            sockets.insert(int(fd));
    }
    ::closedir(folder);
    return sockets;
}

void watchNewSockets(const std::set<int> &before)
{
    const int on = 1, idle = 10, interval = 3, probes = 3;
    const unsigned unacknowledgedMs = 15000;
    for (const int fd : tcpSockets()) {
        // Sockets that existed before, such as those of other connections, keep their settings.
        if (before.count(fd))
            continue;
        // Best effort: a socket that refuses an option keeps the system's behaviour.
        ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
        ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledgedMs, sizeof unacknowledgedMs);
    }
}

} // namespace db::fb
