// A socket of the given type bound to a port of the loopback address that the system picks.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

// The socket; `at` is set to where it is bound.
inline int BoundToLoopback(int type, sockaddr_in& at) {
    const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    at = sockaddr_in{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    ::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &length);
    return s;
}
