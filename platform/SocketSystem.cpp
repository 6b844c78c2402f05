#include "SocketSystem.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

namespace sockets {

// Qt's own conversion would make ::1 look like 127.0.0.1.
QString Dotted(const QHostAddress& address) {
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR b = address.toIPv6Address();
        static const quint8 mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::memcmp(b.c, mapped, sizeof mapped) != 0)
            return address.toString();
        return QHostAddress(quint32(b[12]) << 24 | quint32(b[13]) << 16 | quint32(b[14]) << 8 |
                            quint32(b[15]))
            .toString();
    }
    return address.toString();
}

QString AddressText(const sockaddr_storage& a) {
    if (a.ss_family != AF_INET && a.ss_family != AF_INET6)
        return {};
    return Dotted(QHostAddress(reinterpret_cast<const sockaddr*>(&a)));
}

QString PeerOf(int fd) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
        return {};
    return AddressText(peer);
}

quint16 LocalPortOf(int fd) {
    sockaddr_storage local{};
    socklen_t len = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        return 0;
    if (local.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
    if (local.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
    return 0;
}

socklen_t SystemAddress(const QHostAddress& address, quint16 port, sockaddr_storage& out) {
    out = {};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto& a = reinterpret_cast<sockaddr_in&>(out);
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof a;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto& a = reinterpret_cast<sockaddr_in6&>(out);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&a.sin6_addr, bytes.c, sizeof a.sin6_addr);
        a.sin6_scope_id = address.scopeId().toUInt(); // numeric scopes; names are looked up below
        if (!address.scopeId().isEmpty() && a.sin6_scope_id == 0)
            a.sin6_scope_id = ::if_nametoindex(qPrintable(address.scopeId()));
        return sizeof a;
    }
    return 0;
}

QString Unbracketed(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() > 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2);
    return text;
}

bool SendSome(int fd, const QByteArray& data, qsizetype& pos, int& error) {
    while (pos < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + pos, size_t(data.size() - pos),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        const int e = errno;
        if (n > 0) {
            pos += n;
        } else if (n < 0 && e == EINTR) {
            continue;
        } else {
            error = n < 0 ? e : EPIPE;
            return n < 0 && (e == EAGAIN || e == EWOULDBLOCK);
        }
    }
    return true;
}

TDrain DrainSome(int fd, qsizetype limit) {
    char sink[4096];
    for (qsizetype taken = 0; taken < limit;) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        const int e = errno;
        if (n > 0)
            taken += n;
        else if (n == 0)
            return TDrain::PeerFinished;
        else if (e == EINTR)
            continue;
        else
            return e == EAGAIN || e == EWOULDBLOCK ? TDrain::More : TDrain::Broken;
    }
    return TDrain::More;
}

void TByteQueue::Drop(qsizetype n) {
    Pos += n;
    if (Pos >= Bytes.size())
        Clear();
}

qsizetype TByteQueue::Compact() {
    if (Pos > 0) {
        Bytes.remove(0, Pos);
        Pos = 0;
    }
    return Bytes.size();
}

void TByteQueue::Clear() {
    Bytes.clear();
    Pos = 0;
}

} // namespace sockets
