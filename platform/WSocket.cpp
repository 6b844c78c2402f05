// TWSocket over the system's TCP sockets, watched by Qt's event loop through QSocketNotifier.
//
// The notifiers only move bytes and change the link's state here; one queued "pump" call per
// turn of the event loop raises the notifications. So no handler ever runs inside a notifier's
// own signal (a handler may delete us, or throw to the application's error box), and the order
// is ours: connected before data, data before closed.
//
// Not QTcpSocket: it reads without limit into memory, so a peer can fill it while we do not read,
// and it closes the whole connection when the peer has only finished sending, which throws away
// the answer we still owe. Not QHostInfo either: its lookups cannot be abandoned, and the
// program's exit waits for them.
#include "WSocket.h"

#include "NameLookup.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

constexpr int AcceptPause = 100;   // ms without accepting after the system refused a descriptor
constexpr int WatchInterval = 250; // ms between looks for a reset while nothing is being read
constexpr int ListenBacklog = 50;
constexpr int DrainAtOnce = 64 * 1024; // what a connection cut at once still reads away

// IPv4 dotted, also when it came as a mapped IPv6 address (::ffff:a.b.c.d) to a socket of both
// families; IPv6 as Qt writes it. (Qt's own conversion would make ::1 look like 127.0.0.1.)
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

// Where each accepted caller called from, kept from the moment of accepting until Dup takes the
// caller: one that hangs up at once has no peer address any more to ask the system for.
std::unordered_map<int, QString>& AcceptedFrom() {
    static std::unordered_map<int, QString> map;
    return map;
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

// The system's form of an address and port; its length, 0 for no address of IPv4 or IPv6.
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

// An IPv6 address as URLs write it, in brackets, without them; anything else as it is.
QString Unbracketed(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() > 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2);
    return text;
}

// A listening socket on address:port, or -1 with the system's error. Over IPv6 for "every
// address", it takes IPv4 callers as well.
int OpenListener(const QHostAddress& address, quint16 port, bool bothFamilies, int& error) {
    sockaddr_storage local{};
    const socklen_t len = SystemAddress(address, port, local);
    const int fd = ::socket(local.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    const int on = 1, v6only = bothFamilies ? 0 : 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (local.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), len) != 0 ||
        ::listen(fd, ListenBacklog) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Hands bytes to the system without waiting; false when the connection is broken, with the
// system's error in `error`.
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

bool SendSome(int fd, const QByteArray& data, qsizetype& pos) {
    int error = 0;
    return SendSome(fd, data, pos, error);
}

enum class TDrain { More, PeerFinished, Broken };

// Reads and drops what waits, at most `limit` bytes.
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

// A connection we have closed. It hands over what was still to send, then a FIN, and reads and
// drops what the peer still sends until the peer closes too or LingerTime runs out: closing with
// unread bytes would reset the connection, and a reset can throw away the last line the peer has
// not read yet (the busy line to a refused caller is exactly that). A peer that has finished
// sending is not read from at all: its end of stream says nothing about whether it has read ours.
class TLinger final : public QObject {
public:
    TLinger(int fd, QByteArray out, bool peerFinished, QObject* home)
        : QObject(home), FFd(fd), FOut(std::move(out)), FPeerFinished(peerFinished),
          FRead(fd, QSocketNotifier::Read), FWrite(fd, QSocketNotifier::Write) {
        connect(&FRead, &QSocketNotifier::activated, this, [this] {
            switch (DrainSome(FFd, DrainAtOnce)) {
            case TDrain::More:
                break;
            case TDrain::PeerFinished:
                FPeerFinished = true;
                Update();
                break;
            case TDrain::Broken:
                Finish();
                break;
            }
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
        if (FPos == FOut.size() && !FShut) {
            // All of it is the system's now; it delivers it after we close, too.
            ::shutdown(FFd, SHUT_WR);
            FShut = true;
        }
        Update();
    }
    void Update() {
        if (FShut && FPeerFinished) {
            Finish(); // nothing more to send, nothing more to come: a clean close
            return;
        }
        FWrite.setEnabled(!FShut);
        FRead.setEnabled(!FPeerFinished);
    }
    void Finish() {
        FRead.setEnabled(false);
        FWrite.setEnabled(false);
        deleteLater();
    }

    int FFd;
    QByteArray FOut;
    qsizetype FPos = 0;
    bool FShut = false; // everything handed to the system and our FIN sent
    bool FPeerFinished;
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

void Linger(int fd, QByteArray out, bool peerFinished) {
    QObject* home = LingerHome();
    if (!home || home->children().size() >= TWSocket::MaxLingering)
        TLinger::CutAtOnce(fd, out);
    else
        new TLinger(fd, std::move(out), peerFinished, home);
}

const QHostAddress* FirstOf(const std::vector<QHostAddress>& addresses,
                            QAbstractSocket::NetworkLayerProtocol family) {
    for (const QHostAddress& address : addresses)
        if (address.protocol() == family)
            return &address;
    return nullptr;
}

// What a lookup's answer is for the host: its first IPv4 address, else its first IPv6 one.
QString FirstAnswer(const std::vector<QHostAddress>& addresses) {
    const QHostAddress* a = FirstOf(addresses, QAbstractSocket::IPv4Protocol);
    if (!a)
        a = FirstOf(addresses, QAbstractSocket::IPv6Protocol);
    return a ? Dotted(*a) : QString();
}

// The addresses Connect tries, in order: the first IPv4 one, then the first IPv6 one.
std::vector<QHostAddress> ToTry(const std::vector<QHostAddress>& addresses) {
    std::vector<QHostAddress> order;
    for (auto family : {QAbstractSocket::IPv4Protocol, QAbstractSocket::IPv6Protocol})
        if (const QHostAddress* a = FirstOf(addresses, family))
            order.push_back(*a);
    return order;
}

rlim_t DescriptorLimit() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : rlim_t(1024);
}

// A peer that vanishes without a word ends the connection within UserTimeout; a live one answers
// the probes.
void WatchForDeadPeer(int fd) {
    const int on = 1, idle = TWSocket::KeepIdle, interval = TWSocket::KeepInterval,
              count = TWSocket::KeepCount;
    const unsigned timeout = TWSocket::UserTimeout;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, sizeof timeout);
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
      FConnectTimer(new QTimer(this)), FNameLookup(new TNameLookup(this)),
      FDnsLookup(new TNameLookup(this)) {
    FConnectTimer->setSingleShot(true);
    connect(FConnectTimer, &QTimer::timeout, this, [this] {
        if (FLink == TLink::Resolving || FLink == TLink::Connecting)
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
    return FLink != TLink::None;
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
    const bool everyAddress = Addr.trimmed() == QLatin1String("::");
    QHostAddress address(QHostAddress::AnyIPv4);
    if (everyAddress)
        address = QHostAddress(QHostAddress::AnyIPv6);
    else if (!Addr.isEmpty() && !address.setAddress(Unbracketed(Addr)))
        Fail("Listen", WSAEADDRNOTAVAIL);
    quint16 port = 0;
    if (!ParsePort(Port, true, port))
        Fail("Listen", WSAEINVAL);

    int error = 0;
    int fd = OpenListener(address, port, everyAddress, error);
    if (fd < 0 && everyAddress &&
        (error == EAFNOSUPPORT || error == EADDRNOTAVAIL || error == EPROTONOSUPPORT))
        fd = OpenListener(QHostAddress(QHostAddress::AnyIPv4), port, false, error); // no IPv6 here
    if (fd < 0)
        Fail("Listen", WSocketErrnoCode(error));
    FListenFd = fd;
    FListenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FListenNotifier, &QSocketNotifier::activated, this, &TWSocket::AcceptSome);
    FState = wsListening;
}

// Takes callers from the system's queue while there is room for them; the rest wait there, held
// back by TCP, instead of in our descriptors.
void TWSocket::AcceptSome() {
    while (FListenFd >= 0 && int(FWaiting.size()) < MaxWaiting && !FAcceptTimer->isActive()) {
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        const int fd = ::accept4(FListenFd, reinterpret_cast<sockaddr*>(&from), &len,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            if (e == EINTR || e == ECONNABORTED)
                continue;
            if (e != EAGAIN && e != EWOULDBLOCK)
                PauseAccepting(); // out of descriptors or memory: trying again at once would spin
            break;
        }
        if (rlim_t(fd) + DescriptorReserve >= DescriptorLimit()) {
            ::close(fd); // no room to serve it; the rest of the program needs descriptors too
            PauseAccepting();
            break;
        }
        const QString addr = AddressText(from);
        AcceptedFrom()[fd] = addr;
        FWaiting.push_back({fd, addr});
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
    const TSocket handle = FWaiting.front().Handle;
    FWaiting.pop_front();
    // A caller taken early needs no announcement of its own any more.
    FAvailableOwed = std::min(FAvailableOwed, int(FWaiting.size()));
    UpdateListenNotifier();
    return handle;
}

QString TWSocket::CallerAddress(TSocket handle) {
    const auto it = AcceptedFrom().find(int(handle));
    return it != AcceptedFrom().end() ? it->second : PeerOf(int(handle));
}

void TWSocket::StopListening() {
    if (FListenFd < 0)
        return;
    delete std::exchange(FListenNotifier, nullptr);
    FAcceptTimer->stop();
    ::close(std::exchange(FListenFd, -1));
    for (const TWaiting& w : FWaiting) {
        AcceptedFrom().erase(int(w.Handle));
        ::close(int(w.Handle));
    }
    FWaiting.clear();
    FAvailableOwed = 0;
    FState = wsClosed;
}

void TWSocket::Attach(int fd) {
    FFd = fd;
    FFinishTold = false;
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
        if (FLink == TLink::Connecting)
            ConnectDone();
        else
            WriteSome();
    });
    // Lines are small and each one matters at once: no waiting to fill a segment.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The system takes only so much that has not gone out yet, so what a peer that stops reading
    // leaves unread piles up here, where SendLimit sees it, not in megabytes of system buffers.
    const int unsentInSystem = SendBacklogLimit;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsentInSystem, sizeof unsentInSystem);
    WatchForDeadPeer(fd);
}

void TWSocket::UpdateNotifiers() {
    if (FFd < 0)
        return;
    const bool open = FLink == TLink::Open;
    const bool live = open || FLink == TLink::PeerFinished;
    const qsizetype held = FIn.size() - FInPos;
    const qsizetype unsent = FOut.size() - FOutPos;
    const bool reading = open && held < ReadBufferSize / 2 && unsent < SendBacklogLimit;
    FReadNotifier->setEnabled(reading);
    FWriteNotifier->setEnabled(FLink == TLink::Connecting || (live && unsent > 0));
    // While nothing is read, only a reset would go unnoticed.
    const bool watch = open && !reading;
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
    while (FLink == TLink::Open && FIn.size() < ReadBufferSize) {
        const qsizetype held = FIn.size();
        FIn.resize(ReadBufferSize);
        const ssize_t n = ::recv(FFd, FIn.data() + held, size_t(ReadBufferSize - held), 0);
        const int error = errno; // before Qt may touch it
        FIn.resize(held + std::max<ssize_t>(n, 0));
        if (n > 0)
            got = true;
        else if (n == 0)
            FLink = TLink::PeerFinished;
        else if (error == EAGAIN || error == EWOULDBLOCK)
            break;
        else if (error != EINTR)
            SetGone(error);
    }
    if (got)
        FDataWanted = true;
    UpdateNotifiers();
    if (got || FLink == TLink::PeerFinished)
        PostPump();
}

void TWSocket::WriteSome() {
    if (FLink != TLink::Open && FLink != TLink::PeerFinished)
        return;
    int error = 0;
    if (!SendSome(FFd, FOut, FOutPos, error)) {
        SetGone(error);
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

// The connection broke under us (reset, timed out, or an error on the wire).
void TWSocket::SetGone(int systemError) {
    if (FLink == TLink::Ended)
        return;
    FLink = TLink::Ended;
    // A reset is how many peers hang up: a plain end, not an error.
    if (systemError != ECONNRESET && systemError != EPIPE && FLastError == 0)
        FLastError = WSocketErrnoCode(systemError);
    if (systemError == ETIMEDOUT && FGiveUpReason.isEmpty())
        FGiveUpReason = QStringLiteral("The other computer stopped answering for %1 seconds; "
                                       "the connection was given up")
                            .arg(UserTimeout / 1000);
    UpdateNotifiers();
    PostPump();
    if (FState == wsConnected)
        emit Gone();
}

// We end the connection ourselves: a reset, since whatever is still queued can never arrive.
void TWSocket::GiveUp(int errorCode, const QString& reason) {
    if (FLink != TLink::Open && FLink != TLink::PeerFinished)
        return;
    FLastError = errorCode;
    FGiveUpReason = reason;
    const linger hard{1, 0};
    ::setsockopt(FFd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    SetGone(0);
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
    FNameLookup->Cancel();
    FTargets.clear();
    delete std::exchange(FReadNotifier, nullptr);
    delete std::exchange(FWriteNotifier, nullptr);
    const int fd = std::exchange(FFd, -1);
    const bool handOver =
        FState == wsConnected && (FLink == TLink::Open || FLink == TLink::PeerFinished);
    const bool peerFinished = FLink == TLink::PeerFinished;
    QByteArray unsent = FOut.mid(FOutPos);
    FIn.clear();
    FOut.clear();
    FInPos = FOutPos = 0;
    FState = wsClosed;
    FLink = TLink::None;
    FConnectOwed = FDataWanted = false;
    FLastError = 0;
    FEndReason = std::exchange(FGiveUpReason, QString());
    FPeerAddr.clear();
    if (fd < 0)
        return;
    if (handOver)
        Linger(fd, std::move(unsent), peerFinished);
    else
        ::close(fd);
}

void TWSocket::Dup(TSocket handle) {
    if (handle == INVALID_SOCKET)
        Fail("Dup", WSAENOTSOCK);
    // The handle is ours from here on: every way out that does not take it closes it.
    QString acceptedFrom;
    if (const auto it = AcceptedFrom().find(int(handle)); it != AcceptedFrom().end()) {
        acceptedFrom = it->second;
        AcceptedFrom().erase(it);
    }
    auto refuse = [handle, this](int errorCode) {
        ::close(int(handle));
        Fail("Dup", errorCode);
    };
    QPointer<TWSocket> self(this);
    if (FListenFd >= 0 || HasConnection() || FClosedOwed || FDnsActive) {
        try {
            Close();
        } catch (...) {
            ::close(int(handle)); // an OnSessionClosed handler threw
            throw;
        }
        if (!self) {
            ::close(int(handle));
            return;
        }
        if (FListenFd >= 0 || HasConnection()) // its OnSessionClosed handler started something new
            refuse(WSAEISCONN);
    }
    int type = 0;
    socklen_t len = sizeof type;
    if (::getsockopt(int(handle), SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM)
        refuse(WSAENOTSOCK);
    const int flags = ::fcntl(int(handle), F_GETFL);
    ::fcntl(int(handle), F_SETFL, flags | O_NONBLOCK);
    ::fcntl(int(handle), F_SETFD, FD_CLOEXEC);
    Attach(int(handle));
    FLastError = 0;
    FGiveUpReason.clear();
    FEndReason.clear();
    FLink = TLink::Open;
    FState = wsConnected;
    FClosedOwed = true;
    FCloseError = 0;
    FPeerAddr = PeerOf(FFd);
    if (FPeerAddr.isEmpty())
        FPeerAddr = acceptedFrom; // it has hung up already
    UpdateNotifiers();
}

void TWSocket::DnsLookup(const QString& hostName) {
    if (hostName.isEmpty())
        throw ESocketException(QStringLiteral("DNS lookup: invalid host name."), WSAEINVAL);
    CancelDnsLookup();
    DnsResult.clear();
    FDnsActive = true;
    FDnsLookup->Start(Unbracketed(hostName), [this](const TResolved& found) {
        FDnsAnswer = FirstAnswer(found.Addresses);
        FDnsFound = found.Addresses;
        if (found.Error != 0)
            FDnsError = found.Error;
        else
            FDnsError = FDnsAnswer.isEmpty() ? WSANO_DATA : 0;
        FDnsReady = true;
        PostPump();
    });
}

void TWSocket::CancelDnsLookup() {
    FDnsLookup->Cancel();
    FDnsActive = FDnsReady = false;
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

    const QString target = Unbracketed(Addr);
    QHostAddress literal;
    const bool isAddress = literal.setAddress(target);
    FState = wsConnecting;
    FClosedOwed = true;
    FCloseError = 0;
    FLastError = 0;
    FGiveUpReason.clear();
    FEndReason.clear();
    FTargetPort = port;
    if (ConnectTimeout > 0)
        FConnectTimer->start(ConnectTimeout);
    // Even an immediate failure is reported from the event loop, never inside this call.
    if (isAddress) {
        FTargets = {literal};
        // The answer of the lookup just made: its IPv6 address is the way in if this one fails.
        if (Dotted(literal) == DnsResult) {
            const std::vector<QHostAddress> rest = ToTry(FDnsAddresses);
            if (!rest.empty() && Dotted(rest.front()) == DnsResult)
                FTargets.insert(FTargets.end(), rest.begin() + 1, rest.end());
        }
        ConnectNext();
        return;
    }
    FLink = TLink::Resolving;
    FNameLookup->Start(target, [this](const TResolved& found) {
        FTargets = ToTry(found.Addresses);
        if (FTargets.empty()) {
            EndAttempt(WSAHOST_NOT_FOUND);
            return;
        }
        ConnectNext();
    });
}

// A failed attempt's descriptor, before the next address is tried.
void TWSocket::CloseAttempt() {
    delete std::exchange(FReadNotifier, nullptr);
    delete std::exchange(FWriteNotifier, nullptr);
    if (FFd >= 0)
        ::close(std::exchange(FFd, -1));
}

// Starts connecting to the next address to try.
void TWSocket::ConnectNext() {
    CloseAttempt();
    const QHostAddress target = FTargets.front();
    FTargets.erase(FTargets.begin());
    sockaddr_storage peer{};
    const socklen_t len = SystemAddress(target, FTargetPort, peer);
    const int fd = ::socket(peer.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        EndAttempt(WSocketErrnoCode(errno));
        return;
    }
    Attach(fd);
    FLink = TLink::Connecting;
    FPeerAddr = Dotted(target);
    if (ConnectTimeout > 0)
        FConnectTimer->start(ConnectTimeout); // each address has its own time
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), len);
    const int error = errno;
    if (rc == 0) {
        FLink = TLink::Open;
        FConnectOwed = true;
        FConnectTimer->stop();
        PostPump();
    } else if (error != EINPROGRESS) {
        EndAttempt(WSocketErrnoCode(error));
        return;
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
    FLink = TLink::Open;
    FConnectOwed = true;
    FConnectTimer->stop();
    UpdateNotifiers();
    PostPump();
}

void TWSocket::EndAttempt(int error) {
    if (FLastError == 0)
        FLastError = error; // the first address's error is the one reported
    if (!FTargets.empty()) {
        ConnectNext();
        return;
    }
    FLink = TLink::Ended;
    FConnectTimer->stop();
    FNameLookup->Cancel();
    UpdateNotifiers();
    PostPump();
}

int TWSocket::SendStr(const QByteArray& data) {
    if (FState != wsConnected)
        Fail("SendStr", WSAENOTCONN);
    if (FLink != TLink::Open && FLink != TLink::PeerFinished)
        return 0; // the connection broke; OnSessionClosed is on its way
    FOut.append(data);
    WriteSome();
    if (FOut.size() - FOutPos > SendLimit)
        GiveUp(WSAENOBUFS, QStringLiteral("The other program stopped reading what is sent to "
                                          "it; the connection was given up"));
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
        if (FLink != TLink::Ended)
            FGiveUpReason.clear(); // the host ended it before anything else did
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
    const bool ended = FLink == TLink::Ended || FLink == TLink::PeerFinished;
    return FDnsReady || (FAvailableOwed > 0 && !FWaiting.empty()) ||
           (FState == wsConnecting && (FConnectOwed || FLink == TLink::Ended)) ||
           (FState == wsConnected && (FDataWanted || ended)) || (FState == wsClosed && FClosedOwed);
}

// Raises one notification per turn, the most urgent first.
void TWSocket::Pump() {
    FPumpPosted = false;
    if (FInEvent)
        return; // the running handler posts again when it returns
    QPointer<TWSocket> self(this);
    if (FDnsReady) {
        FDnsReady = FDnsActive = false;
        if (FDnsError == 0) {
            DnsResult = FDnsAnswer;
            FDnsAddresses = std::move(FDnsFound);
        }
        FDnsFound.clear();
        Raise(&TWSocket::OnDnsLookupDone, FDnsError);
    } else if (FAvailableOwed > 0 && !FWaiting.empty()) {
        --FAvailableOwed;
        Raise(&TWSocket::OnSessionAvailable, 0);
    } else if (FState == wsConnecting && FConnectOwed) {
        // Connected, even if it has broken since: the host hears of the end next.
        FConnectOwed = false;
        FState = wsConnected;
        UpdateNotifiers();
        Raise(&TWSocket::OnSessionConnected, 0);
    } else if (FState == wsConnecting && FLink == TLink::Ended) {
        const int error = FLastError ? FLastError : WSAECONNABORTED;
        DropConnection(); // OnSessionClosed follows on the next turn, unless a handler closes
        FCloseError = error;
        Raise(&TWSocket::OnSessionConnected, error);
    } else if (FState == wsConnected && FDataWanted) {
        FDataWanted = false;
        if (RcvdCount() > 0)
            Raise(&TWSocket::OnDataAvailable, 0);
    } else if (FState == wsConnected && FLink == TLink::PeerFinished && !FFinishTold) {
        // The host may still answer a peer that only stopped sending.
        FFinishTold = true;
        Raise(&TWSocket::OnPeerFinished, 0);
    } else if (FState == wsConnected && (FLink == TLink::Ended || FLink == TLink::PeerFinished)) {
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
