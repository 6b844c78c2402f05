// Reads back, from outside the socket classes, what the system holds for one of this process's
// TCP connections.
#pragma once

#include <QString>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace xqtest {

inline quint16 PortOf(const sockaddr_storage& a) {
    return a.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port)
                                  : ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
}

// The descriptor of this process's connection whose ends satisfy `match(localPort, peerPort)`,
// or -1.
template <typename TMatch> int ConnectionWhere(TMatch match) {
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_storage local{}, peer{};
        socklen_t a = sizeof local, b = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &a) == 0 &&
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &b) == 0 &&
            match(PortOf(local), PortOf(peer)))
            return fd;
    }
    return -1;
}

// Keepalive on or off, then its idle time, interval and count, and the user timeout.
inline QString DeadPeerOptions(int fd) {
    int on = 0, idle = 0, interval = 0, count = 0;
    unsigned timeout = 0;
    socklen_t n = sizeof on;
    ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &n);
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &n);
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &n);
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, &n);
    ::getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, &n);
    return QStringLiteral("%1 %2 %3 %4 %5").arg(on).arg(idle).arg(interval).arg(count).arg(timeout);
}

} // namespace xqtest
