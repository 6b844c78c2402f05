// TWSocket over the system's TCP sockets, watched by Qt's event loop through QSocketNotifier.
//
// The notifiers only move bytes and set flags here; one queued "pump" call per turn of the event
// loop raises the notifications. So no handler ever runs inside a notifier's own signal (a handler
// may delete us, or throw to the application's error box), and the order is ours: connected
// before data, data before closed.
//
// Not QTcpSocket: it reads without limit into memory, so a peer can fill it while we do not read,
// and it closes the whole connection when the peer has only finished sending, which throws away
// the answer we still owe.
#include "WSocket.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr int AcceptPause = 100;   // ms without accepting after the system refused a descriptor
constexpr int WatchInterval = 250; // ms between looks for a reset while nothing is being read
constexpr int ListenBacklog = 50;
constexpr int DrainAtOnce = 64 * 1024; // what a connection cut at once still reads away

QString Dotted(const QHostAddress& address) {
    bool isIPv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIPv4); // also unwraps ::ffff:a.b.c.d
    return isIPv4 ? QHostAddress(v4).toString() : address.toString();
}

QString PeerOf(int fd) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 ||
        (peer.ss_family != AF_INET && peer.ss_family != AF_INET6))
        return {};
    return Dotted(QHostAddress(reinterpret_cast<const sockaddr*>(&peer)));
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

bool ParsePort(const QString& text, bool allowZero, quint16& port) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535 || (value == 0 && !allowZero))
        return false;
    port = quint16(value);
    return true;
}

sockaddr_in IPv4Address(quint32 address, quint16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

// Hands bytes to the system without waiting; false when the connection is broken.
bool SendSome(int fd, const QByteArray& data, qsizetype& pos) {
    while (pos < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + pos, size_t(data.size() - pos),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            pos += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// Reads and drops what waits, at most `limit` bytes; false at the peer's end or an error.
bool DrainSome(int fd, qsizetype limit) {
    char sink[4096];
    for (qsizetype taken = 0; taken < limit;) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n > 0)
            taken += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// A connection we have closed. It hands over what was still to send, then a FIN, and reads and
// drops what the peer still sends until the peer closes too or LingerTime runs out: closing with
// unread bytes would reset the connection, and a reset can throw away the last line the peer has
// not read yet (the busy line to a refused caller is exactly that).
class TLinger final : public QObject {
public:
    TLinger(int fd, QByteArray out, QObject* home)
        : QObject(home), FFd(fd), FOut(std::move(out)), FRead(fd, QSocketNotifier::Read),
          FWrite(fd, QSocketNotifier::Write) {
        connect(&FRead, &QSocketNotifier::activated, this, [this] {
            if (!DrainSome(FFd, DrainAtOnce))
                Finish();
        });
        connect(&FWrite, &QSocketNotifier::activated, this, [this] { Flush(); });
        QTimer::singleShot(TWSocket::LingerTime, this, [this] { Finish(); });
        Flush();
    }
    ~TLinger() override {
        FRead.setEnabled(false);
        FWrite.setEnabled(false);
        ::close(FFd);
    }

    // Too many are lingering already: what fits goes out, then the connection is closed at once.
    static void CutAtOnce(int fd, const QByteArray& out) {
        qsizetype pos = 0;
        SendSome(fd, out, pos);
        ::shutdown(fd, SHUT_WR);
        DrainSome(fd, DrainAtOnce);
        ::close(fd);
    }

private:
    void Flush() {
        if (!SendSome(FFd, FOut, FPos)) {
            Finish();
            return;
        }
        const bool sent = FPos == FOut.size();
        FWrite.setEnabled(!sent);
        if (sent && !FShut) {
            ::shutdown(FFd, SHUT_WR);
            FShut = true;
        }
    }
    void Finish() {
        FRead.setEnabled(false);
        FWrite.setEnabled(false);
        deleteLater();
    }

    int FFd;
    QByteArray FOut;
    qsizetype FPos = 0;
    bool FShut = false;
    QSocketNotifier FRead;
    QSocketNotifier FWrite;
};

// The lingering connections live here, beyond their TWSocket, until they finish or the
// application object goes.
QObject* LingerHome() {
    static QPointer<QObject> home;
    if (!home && QCoreApplication::instance())
        home = new QObject(QCoreApplication::instance());
    return home;
}

void Linger(int fd, QByteArray out) {
    QObject* home = LingerHome();
    if (!home || home->children().size() >= TWSocket::MaxLingering)
        TLinger::CutAtOnce(fd, out);
    else
        new TLinger(fd, std::move(out), home);
}

QString FirstIPv4(const QHostInfo& info) {
    for (const QHostAddress& address : info.addresses()) {
        bool isIPv4 = false;
        address.toIPv4Address(&isIPv4);
        if (isIPv4)
            return Dotted(address);
    }
    return {};
}

rlim_t DescriptorLimit() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : rlim_t(1024);
}

} // namespace

int WSocketErrorCode(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return WSAECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
        return WSAECONNRESET;
    case QAbstractSocket::HostNotFoundError:
        return WSAHOST_NOT_FOUND;
    case QAbstractSocket::SocketAccessError:
        return WSAEACCES;
    case QAbstractSocket::SocketResourceError:
        return WSAENOBUFS;
    case QAbstractSocket::SocketTimeoutError:
        return WSAETIMEDOUT;
    case QAbstractSocket::NetworkError:
        return WSAENETUNREACH;
    case QAbstractSocket::AddressInUseError:
        return WSAEADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return WSAEADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return WSAEPROTONOSUPPORT;
    case QAbstractSocket::OperationError:
        return WSAEINVAL;
    default:
        return WSAECONNABORTED;
    }
}

int WSocketErrnoCode(int systemError) {
    switch (systemError) {
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ENETUNREACH:
    case ENETDOWN:
        return WSAENETUNREACH;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return WSAEHOSTUNREACH;
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EINVAL:
        return WSAEINVAL;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ENOTSOCK:
    case EBADF:
        return WSAENOTSOCK;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    default:
        return WSAECONNABORTED;
    }
}

QString WSocketErrorDesc(int errorCode) {
    switch (errorCode) {
    case WSAEACCES:
        return QStringLiteral("Permission denied");
    case WSAEINVAL:
        return QStringLiteral("Invalid argument");
    case WSAEMFILE:
        return QStringLiteral("Too many open files");
    case WSAENOTSOCK:
        return QStringLiteral("Socket operation on non-socket");
    case WSAEDESTADDRREQ:
        return QStringLiteral("Destination address required");
    case WSAEPROTONOSUPPORT:
        return QStringLiteral("Protocol not supported");
    case WSAEADDRINUSE:
        return QStringLiteral("Address already in use");
    case WSAEADDRNOTAVAIL:
        return QStringLiteral("Cannot assign requested address");
    case WSAENETUNREACH:
        return QStringLiteral("Network is unreachable");
    case WSAECONNABORTED:
        return QStringLiteral("Software caused connection abort");
    case WSAECONNRESET:
        return QStringLiteral("Connection reset by peer");
    case WSAENOBUFS:
        return QStringLiteral("No buffer space available");
    case WSAEISCONN:
        return QStringLiteral("Socket is already connected");
    case WSAENOTCONN:
        return QStringLiteral("Socket is not connected");
    case WSAETIMEDOUT:
        return QStringLiteral("Connection timed out");
    case WSAECONNREFUSED:
        return QStringLiteral("Connection refused");
    case WSAEHOSTUNREACH:
        return QStringLiteral("No route to host");
    case WSAHOST_NOT_FOUND:
        return QStringLiteral("Host not found");
    case WSATRY_AGAIN:
        return QStringLiteral("Non-authoritative host not found");
    case WSANO_DATA:
        return QStringLiteral("Valid name, no data record of requested type");
    default:
        return QStringLiteral("Unknown error");
    }
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

TWSocket::TWSocket(QObject* owner)
    : QObject(owner), FWatchTimer(new QTimer(this)), FAcceptTimer(new QTimer(this)),
      FConnectTimer(new QTimer(this)) {
    FConnectTimer->setSingleShot(true);
    connect(FConnectTimer, &QTimer::timeout, this, [this] {
        if (FState == wsConnecting && !FConnected && !FEnded)
            EndAttempt(WSAETIMEDOUT);
    });
    FWatchTimer->setInterval(WatchInterval);
    connect(FWatchTimer, &QTimer::timeout, this, &TWSocket::WatchForReset);
    FAcceptTimer->setSingleShot(true);
    connect(FAcceptTimer, &QTimer::timeout, this, [this] {
        UpdateListenNotifier();
        AcceptSome();
    });
}

TWSocket::~TWSocket() {
    // Quietly: a socket that goes away raises nothing, but what it sent still goes out.
    CancelDnsLookup();
    StopListening();
    DropConnection();
}

quint16 TWSocket::LocalPort() const {
    if (FListenFd >= 0)
        return LocalPortOf(FListenFd);
    return FFd >= 0 ? LocalPortOf(FFd) : 0;
}

void TWSocket::Fail(const char* function, int errorCode) const {
    throw ESocketException(QStringLiteral("Error %1 in function %2: %3")
                               .arg(errorCode)
                               .arg(QLatin1String(function), WSocketErrorDesc(errorCode)),
                           errorCode);
}

bool TWSocket::HasConnection() const {
    return FFd >= 0 || FNameLookupId >= 0;
}

void TWSocket::Listen() {
    if (Proto.compare(QLatin1String("tcp"), Qt::CaseInsensitive) != 0)
        Fail("Listen", WSAEPROTONOSUPPORT);
    QPointer<TWSocket> self(this);
    if (FClosedOwed && FState == wsClosed) {
        RaiseClosed();
        if (!self)
            return;
    }
    if (FListenFd >= 0 || HasConnection())
        Fail("Listen", WSAEINVAL);
    QHostAddress address(QHostAddress::AnyIPv4);
    if (!Addr.isEmpty() &&
        (!address.setAddress(Addr) || address.protocol() != QAbstractSocket::IPv4Protocol))
        Fail("Listen", WSAEADDRNOTAVAIL);
    quint16 port = 0;
    if (!ParsePort(Port, true, port))
        Fail("Listen", WSAEINVAL);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Fail("Listen", WSocketErrnoCode(errno));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in local = IPv4Address(address.toIPv4Address(), port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(fd, ListenBacklog) != 0) {
        const int code = WSocketErrnoCode(errno);
        ::close(fd);
        Fail("Listen", code);
    }
    FListenFd = fd;
    FListenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FListenNotifier, &QSocketNotifier::activated, this, &TWSocket::AcceptSome);
    FState = wsListening;
}

// Takes callers from the system's queue while there is room for them; the rest wait there, held
// back by TCP, instead of in our descriptors.
void TWSocket::AcceptSome() {
    while (FListenFd >= 0 && int(FWaiting.size()) < MaxWaiting && !FAcceptTimer->isActive()) {
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                PauseAccepting(); // out of descriptors or memory: trying again at once would spin
            break;
        }
        if (rlim_t(fd) + DescriptorReserve >= DescriptorLimit()) {
            ::close(fd); // no room to serve it; the rest of the program needs descriptors too
            PauseAccepting();
            break;
        }
        FWaiting.push_back(fd);
        ++FAvailableOwed;
        PostPump();
    }
    UpdateListenNotifier();
}

void TWSocket::PauseAccepting() {
    FAcceptTimer->start(AcceptPause);
    UpdateListenNotifier();
}

void TWSocket::UpdateListenNotifier() {
    if (FListenNotifier)
        FListenNotifier->setEnabled(int(FWaiting.size()) < MaxWaiting && !FAcceptTimer->isActive());
}

TSocket TWSocket::Accept() {
    if (FListenFd < 0 || FWaiting.empty())
        return INVALID_SOCKET;
    const TSocket handle = FWaiting.front();
    FWaiting.pop_front();
    // A caller taken early needs no announcement of its own any more.
    FAvailableOwed = std::min(FAvailableOwed, int(FWaiting.size()));
    UpdateListenNotifier();
    return handle;
}

void TWSocket::StopListening() {
    if (FListenFd < 0)
        return;
    delete std::exchange(FListenNotifier, nullptr);
    FAcceptTimer->stop();
    ::close(std::exchange(FListenFd, -1));
    for (TSocket handle : FWaiting)
        ::close(int(handle));
    FWaiting.clear();
    FAvailableOwed = 0;
    FState = wsClosed;
}

void TWSocket::Attach(int fd) {
    FFd = fd;
    FIn.clear();
    FInPos = 0;
    FOut.clear();
    FOutPos = 0;
    FReadNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    FWriteNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    FReadNotifier->setEnabled(false);
    FWriteNotifier->setEnabled(false);
    connect(FReadNotifier, &QSocketNotifier::activated, this, &TWSocket::ReadSome);
    connect(FWriteNotifier, &QSocketNotifier::activated, this, [this] {
        if (FState == wsConnecting && !FConnected)
            ConnectDone();
        else
            WriteSome();
    });
    // Lines are small and each one matters at once: no waiting to fill a segment.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void TWSocket::UpdateNotifiers() {
    if (FFd < 0)
        return;
    const bool live = (FState == wsConnected || FConnected) && !FGone;
    const qsizetype held = FIn.size() - FInPos;
    const qsizetype unsent = FOut.size() - FOutPos;
    const bool reading =
        live && !FPeerFinished && held < ReadBufferSize / 2 && unsent < SendBacklogLimit;
    FReadNotifier->setEnabled(reading);
    const bool connecting = FState == wsConnecting && !FConnected && !FEnded;
    FWriteNotifier->setEnabled(connecting || (live && unsent > 0));
    // While nothing is read, only a reset would go unnoticed.
    const bool watch = live && !reading && !FPeerFinished;
    if (watch && !FWatchTimer->isActive())
        FWatchTimer->start();
    else if (!watch)
        FWatchTimer->stop();
}

void TWSocket::ReadSome() {
    if (FInPos > 0) { // what is held is less than half the buffer here
        FIn.remove(0, FInPos);
        FInPos = 0;
    }
    bool got = false;
    while (FFd >= 0 && FIn.size() < ReadBufferSize && !FPeerFinished && !FGone) {
        const qsizetype held = FIn.size();
        FIn.resize(ReadBufferSize);
        const ssize_t n = ::recv(FFd, FIn.data() + held, size_t(ReadBufferSize - held), 0);
        FIn.resize(held + std::max<ssize_t>(n, 0));
        if (n > 0)
            got = true;
        else if (n == 0)
            FPeerFinished = true;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        else if (errno != EINTR)
            SetGone(errno);
    }
    if (got)
        FDataWanted = true;
    UpdateNotifiers();
    if (got || FPeerFinished)
        PostPump();
}

void TWSocket::WriteSome() {
    if (FFd < 0 || FGone)
        return;
    if (!SendSome(FFd, FOut, FOutPos)) {
        SetGone(errno);
        return;
    }
    if (FOutPos == FOut.size()) {
        FOut.clear();
        FOutPos = 0;
    } else if (FOutPos >= SendBacklogLimit) {
        FOut.remove(0, FOutPos);
        FOutPos = 0;
    }
    UpdateNotifiers();
}

// The connection broke under us (reset, or an error on the wire).
void TWSocket::SetGone(int systemError) {
    if (FGone)
        return;
    FGone = FEnded = true;
    // A reset is how many peers hang up: a plain end, not an error.
    if (systemError != ECONNRESET && systemError != EPIPE && FLastError == 0)
        FLastError = WSocketErrnoCode(systemError);
    UpdateNotifiers();
    PostPump();
    if (FState == wsConnected)
        emit Gone();
}

void TWSocket::WatchForReset() {
    if (FFd < 0)
        return;
    pollfd p{FFd, 0, 0};
    if (::poll(&p, 1, 0) != 1 || !(p.revents & (POLLERR | POLLHUP)))
        return;
    int error = 0;
    socklen_t len = sizeof error;
    ::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &len);
    SetGone(error ? error : ECONNRESET);
}

void TWSocket::DropConnection() {
    FConnectTimer->stop();
    FWatchTimer->stop();
    if (FNameLookupId >= 0)
        QHostInfo::abortHostLookup(std::exchange(FNameLookupId, -1));
    delete std::exchange(FReadNotifier, nullptr);
    delete std::exchange(FWriteNotifier, nullptr);
    const int fd = std::exchange(FFd, -1);
    const bool handOver = FState == wsConnected && !FGone;
    QByteArray unsent = FOut.mid(FOutPos);
    FIn.clear();
    FOut.clear();
    FInPos = FOutPos = 0;
    FState = wsClosed;
    FConnected = FEnded = FDataWanted = FPeerFinished = FGone = false;
    FLastError = 0;
    FPeerAddr.clear();
    if (fd < 0)
        return;
    if (handOver)
        Linger(fd, std::move(unsent));
    else
        ::close(fd);
}

void TWSocket::Dup(TSocket handle) {
    if (handle == INVALID_SOCKET)
        Fail("Dup", WSAENOTSOCK);
    QPointer<TWSocket> self(this);
    if (FListenFd >= 0 || HasConnection() || FClosedOwed || FDnsActive) {
        Close();
        if (!self)
            return;
        if (FListenFd >= 0 || HasConnection()) // its OnSessionClosed handler started something new
            Fail("Dup", WSAEISCONN);
    }
    int type = 0;
    socklen_t len = sizeof type;
    if (::getsockopt(int(handle), SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM)
        Fail("Dup", WSAENOTSOCK);
    const int flags = ::fcntl(int(handle), F_GETFL);
    ::fcntl(int(handle), F_SETFL, flags | O_NONBLOCK);
    ::fcntl(int(handle), F_SETFD, FD_CLOEXEC);
    Attach(int(handle));
    FState = wsConnected;
    FClosedOwed = true;
    FCloseError = 0;
    FPeerAddr = PeerOf(FFd);
    UpdateNotifiers();
}

void TWSocket::DnsLookup(const QString& hostName) {
    if (hostName.isEmpty())
        throw ESocketException(QStringLiteral("DNS lookup: invalid host name."), WSAEINVAL);
    CancelDnsLookup();
    DnsResult.clear();
    FDnsActive = true;
    const quint64 token = FDnsToken;
    QHostAddress literal;
    if (literal.setAddress(hostName) && literal.protocol() == QAbstractSocket::IPv4Protocol) {
        FDnsError = 0;
        FDnsAnswer = literal.toString();
        FDnsReady = true;
        PostPump();
        return;
    }
    FDnsLookupId = QHostInfo::lookupHost(hostName, this, [this, token](const QHostInfo& info) {
        if (token != FDnsToken || !FDnsActive)
            return; // cancelled, or a newer lookup took its place
        FDnsLookupId = -1;
        FDnsAnswer = FirstIPv4(info);
        if (info.error() == QHostInfo::HostNotFound)
            FDnsError = WSAHOST_NOT_FOUND;
        else if (info.error() != QHostInfo::NoError)
            FDnsError = WSATRY_AGAIN;
        else
            FDnsError = FDnsAnswer.isEmpty() ? WSANO_DATA : 0;
        FDnsReady = true;
        PostPump();
    });
}

void TWSocket::CancelDnsLookup() {
    if (FDnsLookupId >= 0)
        QHostInfo::abortHostLookup(FDnsLookupId);
    FDnsLookupId = -1;
    FDnsActive = FDnsReady = false;
    ++FDnsToken;
}

void TWSocket::Connect() {
    if (Proto.compare(QLatin1String("tcp"), Qt::CaseInsensitive) != 0)
        Fail("Connect", WSAEPROTONOSUPPORT);
    QPointer<TWSocket> self(this);
    if (FClosedOwed && FState == wsClosed) { // a failed attempt still owes its closed event
        RaiseClosed();
        if (!self)
            return;
    }
    if (HasConnection())
        Fail("Connect", WSAEISCONN);
    if (FListenFd >= 0)
        Fail("Connect", WSAEINVAL);
    if (Addr.isEmpty())
        Fail("Connect", WSAEDESTADDRREQ);
    quint16 port = 0;
    if (!ParsePort(Port, false, port))
        Fail("Connect", WSAEINVAL);

    QHostAddress literal;
    const bool dotted =
        literal.setAddress(Addr) && literal.protocol() == QAbstractSocket::IPv4Protocol;
    int fd = -1;
    if (dotted) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            Fail("Connect", WSocketErrnoCode(errno));
    }
    FState = wsConnecting;
    FClosedOwed = true;
    FCloseError = 0;
    if (ConnectTimeout > 0)
        FConnectTimer->start(ConnectTimeout);
    // Even an immediate failure is reported from the event loop, never inside this call.
    if (dotted) {
        StartConnect(fd, literal.toIPv4Address(), port);
        return;
    }
    FNameLookupId = QHostInfo::lookupHost(Addr, this, [this, port](const QHostInfo& info) {
        if (info.lookupId() != FNameLookupId)
            return;
        FNameLookupId = -1;
        QHostAddress address;
        const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (!address.setAddress(FirstIPv4(info)))
            EndAttempt(WSAHOST_NOT_FOUND);
        else if (sock < 0)
            EndAttempt(WSocketErrnoCode(errno));
        else
            StartConnect(sock, address.toIPv4Address(), port);
        if (sock >= 0 && FFd != sock)
            ::close(sock);
    });
}

void TWSocket::StartConnect(int fd, quint32 ipv4, quint16 port) {
    Attach(fd);
    const sockaddr_in peer = IPv4Address(ipv4, port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        FConnected = true;
        FConnectTimer->stop();
        PostPump();
    } else if (errno != EINPROGRESS) {
        EndAttempt(WSocketErrnoCode(errno));
    }
    UpdateNotifiers();
}

void TWSocket::ConnectDone() {
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        error = errno;
    if (error == EINPROGRESS || error == EALREADY)
        return;
    if (error != 0) {
        EndAttempt(WSocketErrnoCode(error));
        return;
    }
    FConnected = true;
    FConnectTimer->stop();
    UpdateNotifiers();
    PostPump();
}

void TWSocket::EndAttempt(int error) {
    if (FLastError == 0)
        FLastError = error;
    FEnded = true;
    FConnectTimer->stop();
    if (FNameLookupId >= 0)
        QHostInfo::abortHostLookup(std::exchange(FNameLookupId, -1));
    UpdateNotifiers();
    PostPump();
}

int TWSocket::SendStr(const QByteArray& data) {
    if (FState != wsConnected)
        Fail("SendStr", WSAENOTCONN);
    if (FFd < 0 || FGone)
        return 0; // the connection broke; OnSessionClosed is on its way
    FOut.append(data);
    WriteSome();
    return int(data.size());
}

int TWSocket::SendStr(const std::string& data) {
    return SendStr(QByteArray::fromStdString(data));
}

int TWSocket::SendStr(const char* data) {
    return SendStr(QByteArray(data));
}

int TWSocket::Receive(char* buffer, int size) {
    if (FFd < 0)
        return -1;
    if (!buffer || size <= 0)
        return 0;
    const qsizetype n = std::min<qsizetype>(size, FIn.size() - FInPos);
    std::memcpy(buffer, FIn.constData() + FInPos, size_t(n));
    FInPos += n;
    if (FInPos == FIn.size()) {
        FIn.clear();
        FInPos = 0;
    } else if (n > 0) {
        FDataWanted = true; // the rest is offered again on a later turn
        PostPump();
    }
    UpdateNotifiers();
    return int(n);
}

int TWSocket::RcvdCount() const {
    return int(FIn.size() - FInPos);
}

QString TWSocket::GetPeerAddr() const {
    return FState == wsConnected ? FPeerAddr : QString();
}

void TWSocket::Close() {
    CancelDnsLookup();
    StopListening();
    if (HasConnection()) {
        DropConnection();
        FCloseError = 0;
    }
    FState = wsClosed;
    if (FClosedOwed)
        RaiseClosed();
}

void TWSocket::RaiseClosed() {
    FClosedOwed = false;
    Raise(&TWSocket::OnSessionClosed, FCloseError);
}

bool TWSocket::Raise(TSocketEvent TWSocket::*slot, int error) {
    const TSocketEvent handler = this->*slot; // a copy: the handler may destroy us, slot and all
    if (!handler)
        return true;
    QPointer<TWSocket> self(this);
    // Restores the flag also when the handler throws on its way to the application's error box,
    // and hands on whatever waited meanwhile.
    struct Restore {
        QPointer<TWSocket>& self;
        bool outer;
        ~Restore() {
            if (!self)
                return;
            self->FInEvent = outer;
            if (!outer && self->HasPending())
                self->PostPump();
        }
    } restore{self, FInEvent};
    FInEvent = true;
    handler(this, error);
    return bool(self);
}

void TWSocket::PostPump() {
    if (FPumpPosted)
        return;
    FPumpPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { Pump(); }, Qt::QueuedConnection);
}

bool TWSocket::HasPending() const {
    return FDnsReady || (FAvailableOwed > 0 && !FWaiting.empty()) ||
           (FState == wsConnecting && (FConnected || FEnded)) ||
           (FState == wsConnected && (FDataWanted || FEnded || FPeerFinished)) ||
           (FState == wsClosed && FClosedOwed);
}

// Raises one notification per turn, the most urgent first.
void TWSocket::Pump() {
    FPumpPosted = false;
    if (FInEvent)
        return; // the running handler posts again when it returns
    QPointer<TWSocket> self(this);
    if (FDnsReady) {
        FDnsReady = FDnsActive = false;
        if (FDnsError == 0)
            DnsResult = FDnsAnswer;
        Raise(&TWSocket::OnDnsLookupDone, FDnsError);
    } else if (FAvailableOwed > 0 && !FWaiting.empty()) {
        --FAvailableOwed;
        Raise(&TWSocket::OnSessionAvailable, 0);
    } else if (FState == wsConnecting && FConnected) {
        FConnected = false;
        FState = wsConnected;
        FPeerAddr = PeerOf(FFd);
        UpdateNotifiers();
        Raise(&TWSocket::OnSessionConnected, 0);
    } else if (FState == wsConnecting && FEnded) {
        const int error = FLastError ? FLastError : WSAECONNABORTED;
        DropConnection(); // OnSessionClosed follows on the next turn, unless a handler closes
        FCloseError = error;
        Raise(&TWSocket::OnSessionConnected, error);
    } else if (FState == wsConnected && FDataWanted) {
        FDataWanted = false;
        if (RcvdCount() > 0)
            Raise(&TWSocket::OnDataAvailable, 0);
    } else if (FState == wsConnected && (FEnded || FPeerFinished)) {
        // Everything the peer sent has been offered; what we sent still goes out (Linger).
        const int error = FLastError;
        DropConnection();
        FCloseError = error;
        RaiseClosed();
    } else if (FState == wsClosed && FClosedOwed) {
        RaiseClosed();
    }
    if (self && HasPending())
        PostPump();
}
