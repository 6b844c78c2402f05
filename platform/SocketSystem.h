// What the socket classes share over the system's sockets: addresses both ways, ports, and moving
// bytes without waiting.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <sys/socket.h>

namespace sockets {

// IPv4 dotted, also when it came as a mapped IPv6 address (::ffff:a.b.c.d) to a socket of both
// families; IPv6 as Qt writes it.
QString Dotted(const QHostAddress& address);
QString AddressText(const sockaddr_storage& address);
// The peer's address of a connected descriptor; empty once it has hung up.
QString PeerOf(int fd);
quint16 LocalPortOf(int fd);
// The system's form of an address and port; its length, 0 for no address of IPv4 or IPv6.
socklen_t SystemAddress(const QHostAddress& address, quint16 port, sockaddr_storage& out);
// An IPv6 address as URLs write it, in brackets, without them; anything else as it is.
QString Unbracketed(const QString& text);

// Hands data[pos..] to the system without waiting; false when the connection is broken, with the
// system's error in `error`.
bool SendSome(int fd, const QByteArray& data, qsizetype& pos, int& error);

enum class TDrain { More, PeerFinished, Broken };
// Reads and drops what waits, at most `limit` bytes.
TDrain DrainSome(int fd, qsizetype limit);

// Bytes with a read position: what is taken from the front is dropped in bulk, not byte by byte.
struct TByteQueue {
    QByteArray Bytes;
    qsizetype Pos = 0;

    qsizetype Size() const { return Bytes.size() - Pos; }
    const char* Front() const { return Bytes.constData() + Pos; }
    void Drop(qsizetype n);
    // Moves what is left to the front; returns the number of bytes held.
    qsizetype Compact();
    QByteArray Rest() const { return Bytes.mid(Pos); }
    void Clear();
};

} // namespace sockets
