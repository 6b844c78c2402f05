// The notifiers only move bytes and change the link's state here; the notifications are raised
// by TEventSource's pump, so no handler ever runs inside a notifier's own signal and the order
// is ours: connected before data, data before closed.
//
// Not QTcpSocket: it reads without limit into memory, so a peer can fill it while we do not read,
// and it closes the whole connection when the peer has only finished sending, which throws away
// the answer we still owe.
#include "TcpConnection.h"

#include "Linger.h"
#include "SocketErrors.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

using namespace sockets;

namespace {

constexpr int WatchInterval = 250; // ms between looks for a reset while nothing is being read

// The addresses a connection tries, in order: the first IPv4 one, then the first IPv6 one.
std::vector<QHostAddress> ToTry(const std::vector<QHostAddress>& addresses) {
    std::vector<QHostAddress> order;
    for (auto family : {QAbstractSocket::IPv4Protocol, QAbstractSocket::IPv6Protocol})
        for (const QHostAddress& a : addresses)
            if (a.protocol() == family) {
                order.push_back(a);
                break;
            }
    return order;
}

void WatchForDeadPeer(int fd, const TDeadPeerLimits& limits) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &limits.KeepIdle, sizeof limits.KeepIdle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &limits.KeepInterval, sizeof limits.KeepInterval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &limits.KeepCount, sizeof limits.KeepCount);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &limits.UserTimeout, sizeof limits.UserTimeout);
}

} // namespace

TTcpConnection::TTcpConnection(QObject* owner)
    : TEventSource(owner), FWatchTimer(new QTimer(this)), FConnectTimer(new QTimer(this)) {
    FConnectTimer->setSingleShot(true);
    connect(FConnectTimer, &QTimer::timeout, this, [this] {
        if (FLink == TLink::Connecting)
            EndAttempt(WSAETIMEDOUT);
    });
    FWatchTimer->setInterval(WatchInterval);
    connect(FWatchTimer, &QTimer::timeout, this, &TTcpConnection::WatchForReset);
}

TTcpConnection::~TTcpConnection() {
    // Quietly: a connection that goes away raises nothing, but what it sent still goes out.
    DropConnection();
}

// A failed attempt that still owes its closed event raises it before anything new starts;
// false when its handler destroyed us.
bool TTcpConnection::RaiseOwedClose() {
    if (!FClosedOwed || FState != Closed)
        return true;
    QPointer<TTcpConnection> self(this);
    RaiseClosed();
    return bool(self);
}

void TTcpConnection::Begin(TState state) {
    FState = state;
    FClosedOwed = true;
    FCloseError = 0;
    FLastError = 0;
    FGiveUpReason.clear();
    FEndReason.clear();
}

void TTcpConnection::Connect(const QString& address, quint16 port) {
    if (address.isEmpty())
        ThrowSocketError("Connect", WSAEDESTADDRREQ);
    QHostAddress literal;
    if (!literal.setAddress(Unbracketed(address)))
        ThrowSocketError("Connect", WSAEINVAL);
    Connect(std::vector<QHostAddress>{literal}, port);
}

void TTcpConnection::Connect(const std::vector<QHostAddress>& addresses, quint16 port) {
    if (!RaiseOwedClose())
        return;
    if (FLink != TLink::None)
        ThrowSocketError("Connect", WSAEISCONN);
    if (port == 0)
        ThrowSocketError("Connect", WSAEINVAL);
    std::vector<QHostAddress> order = ToTry(addresses);
    if (order.empty())
        ThrowSocketError("Connect", WSAEDESTADDRREQ);
    Begin(Connecting);
    FTargets = std::move(order);
    FTargetPort = port;
    ConnectNext(); // even an immediate failure is reported from the event loop
}

// A failed attempt's descriptor, before the next address is tried.
void TTcpConnection::CloseAttempt() {
    delete std::exchange(FReadNotifier, nullptr);
    delete std::exchange(FWriteNotifier, nullptr);
    if (FFd >= 0)
        ::close(std::exchange(FFd, -1));
}

// Starts connecting to the next address to try.
void TTcpConnection::ConnectNext() {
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
    if (rc == 0)
        Opened();
    else if (error != EINPROGRESS)
        EndAttempt(WSocketErrnoCode(error));
    else
        UpdateNotifiers();
}

void TTcpConnection::ConnectDone() {
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        error = errno;
    if (error == EINPROGRESS || error == EALREADY)
        return;
    if (error != 0)
        EndAttempt(WSocketErrnoCode(error));
    else
        Opened();
}

void TTcpConnection::Opened() {
    FLink = TLink::Open;
    FConnectOwed = true;
    FConnectTimer->stop();
    UpdateNotifiers();
    PostPump();
}

void TTcpConnection::EndAttempt(int error) {
    if (FLastError == 0)
        FLastError = error; // the first address's error is the one reported
    if (!FTargets.empty()) {
        ConnectNext();
        return;
    }
    FLink = TLink::Ended;
    FConnectTimer->stop();
    UpdateNotifiers();
    PostPump();
}

void TTcpConnection::Take(TAcceptedCall call) {
    // The call is ours from here on: every way out that does not take it hangs it up.
    if (!call)
        ThrowSocketError("Take", WSAENOTSOCK);
    if (FLink != TLink::None || FClosedOwed) {
        QPointer<TTcpConnection> self(this);
        Close();
        if (!self)
            return;
        if (FLink != TLink::None) // its OnSessionClosed handler started something new
            ThrowSocketError("Take", WSAEISCONN);
    }
    const QString from = call.From();
    const int fd = call.Release();
    int type = 0;
    socklen_t len = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) {
        ::close(fd);
        ThrowSocketError("Take", WSAENOTSOCK);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    Begin(Connected);
    Attach(fd);
    FLink = TLink::Open;
    FPeerAddr = from;
    UpdateNotifiers();
}

void TTcpConnection::Attach(int fd) {
    FFd = fd;
    FFinishTold = false;
    FIn.Clear();
    FOut.Clear();
    FReadNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    FWriteNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    FReadNotifier->setEnabled(false);
    FWriteNotifier->setEnabled(false);
    connect(FReadNotifier, &QSocketNotifier::activated, this, &TTcpConnection::ReadSome);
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
    WatchForDeadPeer(fd, DeadPeer);
    FUserTimeout = DeadPeer.UserTimeout;
}

void TTcpConnection::UpdateNotifiers() {
    if (FFd < 0)
        return;
    const bool open = FLink == TLink::Open;
    const bool reading = open && FIn.Size() < ReadBufferSize / 2 && FOut.Size() < SendBacklogLimit;
    FReadNotifier->setEnabled(reading);
    FWriteNotifier->setEnabled(FLink == TLink::Connecting || (Live() && FOut.Size() > 0));
    // While nothing is read, only a reset would go unnoticed.
    const bool watch = open && !reading;
    if (watch && !FWatchTimer->isActive())
        FWatchTimer->start();
    else if (!watch)
        FWatchTimer->stop();
}

void TTcpConnection::ReadSome() {
    FIn.Compact(); // what is held is less than half the buffer here
    bool got = false;
    while (FLink == TLink::Open && FIn.Bytes.size() < ReadBufferSize) {
        const qsizetype held = FIn.Bytes.size();
        FIn.Bytes.resize(ReadBufferSize);
        const ssize_t n = ::recv(FFd, FIn.Bytes.data() + held, size_t(ReadBufferSize - held), 0);
        const int error = errno; // before Qt may touch it
        FIn.Bytes.resize(held + std::max<ssize_t>(n, 0));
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

void TTcpConnection::WriteSome() {
    if (!Live())
        return;
    int error = 0;
    if (!SendSome(FFd, FOut.Bytes, FOut.Pos, error)) {
        SetGone(error);
        return;
    }
    if (FOut.Size() == 0)
        FOut.Clear();
    else if (FOut.Pos >= SendBacklogLimit)
        FOut.Compact();
    UpdateNotifiers();
}

// The connection broke under us (reset, timed out, or an error on the wire).
void TTcpConnection::SetGone(int systemError) {
    if (FLink == TLink::Ended)
        return;
    FLink = TLink::Ended;
    // A reset is how many peers hang up: a plain end, not an error.
    if (systemError != ECONNRESET && systemError != EPIPE && FLastError == 0)
        FLastError = WSocketErrnoCode(systemError);
    if (systemError == ETIMEDOUT && FGiveUpReason.isEmpty())
        FGiveUpReason =
            QCoreApplication::translate(
                "Network",
                "The other computer stopped answering for %1 seconds; the connection was given up")
                .arg(FUserTimeout / 1000);
    UpdateNotifiers();
    PostPump();
    if (FState == Connected)
        emit Gone();
}

// We end the connection ourselves: a reset, since whatever is still queued can never arrive.
void TTcpConnection::GiveUp(int errorCode, const QString& reason) {
    if (!Live())
        return;
    FLastError = errorCode;
    FGiveUpReason = reason;
    const linger hard{1, 0};
    ::setsockopt(FFd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    SetGone(0);
}

void TTcpConnection::WatchForReset() {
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

void TTcpConnection::DropConnection() {
    FConnectTimer->stop();
    FWatchTimer->stop();
    FTargets.clear();
    delete std::exchange(FReadNotifier, nullptr);
    delete std::exchange(FWriteNotifier, nullptr);
    const int fd = std::exchange(FFd, -1);
    const bool handOver = FState == Connected && Live();
    const bool peerFinished = FLink == TLink::PeerFinished;
    QByteArray unsent = FOut.Rest();
    FIn.Clear();
    FOut.Clear();
    FState = Closed;
    FLink = TLink::None;
    FConnectOwed = FDataWanted = false;
    FLastError = 0;
    FEndReason = std::exchange(FGiveUpReason, QString());
    FPeerAddr.clear();
    if (fd < 0)
        return;
    if (handOver)
        LingerAfterClose(fd, std::move(unsent), peerFinished);
    else
        ::close(fd);
}

int TTcpConnection::SendStr(const QByteArray& data) {
    if (FState != Connected)
        ThrowSocketError("SendStr", WSAENOTCONN);
    if (!Live())
        return 0; // the connection broke; OnSessionClosed is on its way
    FOut.Bytes.append(data);
    WriteSome();
    if (FOut.Size() > SendLimit)
        GiveUp(WSAENOBUFS,
               QCoreApplication::translate("Network", "The other program stopped reading what is "
                                                      "sent to it; the connection was given up"));
    return int(data.size());
}

int TTcpConnection::SendStr(const std::string& data) {
    return SendStr(QByteArray::fromStdString(data));
}

int TTcpConnection::SendStr(const char* data) {
    return SendStr(QByteArray(data));
}

int TTcpConnection::Receive(char* buffer, int size) {
    if (FFd < 0)
        return -1;
    if (!buffer || size <= 0)
        return 0;
    const qsizetype n = std::min<qsizetype>(size, FIn.Size());
    std::memcpy(buffer, FIn.Front(), size_t(n));
    FIn.Drop(n);
    if (FIn.Size() > 0 && n > 0) {
        FDataWanted = true; // the rest is offered again on a later turn
        PostPump();
    }
    UpdateNotifiers();
    return int(n);
}

void TTcpConnection::Close() {
    if (FLink != TLink::None) {
        if (FLink != TLink::Ended)
            FGiveUpReason.clear(); // the host ended it before anything else did
        DropConnection();
        FCloseError = 0;
    }
    FState = Closed;
    if (FClosedOwed)
        RaiseClosed();
}

void TTcpConnection::RaiseClosed() {
    FClosedOwed = false;
    Raise(OnSessionClosed, this, FCloseError);
}

TTcpConnection::TNotice TTcpConnection::Next() const {
    const bool ended = FLink == TLink::Ended || FLink == TLink::PeerFinished;
    switch (FState) {
    case Connecting:
        if (FConnectOwed)
            return TNotice::Connected;
        return FLink == TLink::Ended ? TNotice::Failed : TNotice::None;
    case Connected:
        if (FDataWanted)
            return TNotice::Data;
        if (FLink == TLink::PeerFinished && !FFinishTold)
            return TNotice::Finished;
        return ended ? TNotice::Ended : TNotice::None;
    case Closed:
        break;
    }
    return FClosedOwed ? TNotice::Closed : TNotice::None;
}

bool TTcpConnection::Due() const {
    return Next() != TNotice::None;
}

void TTcpConnection::RaiseDue() {
    switch (Next()) {
    case TNotice::None:
        return;
    case TNotice::Connected:
        // Connected, even if it has broken since: the host hears of the end next.
        FConnectOwed = false;
        FState = Connected;
        UpdateNotifiers();
        Raise(OnSessionConnected, this, 0);
        return;
    case TNotice::Failed: {
        const int error = FLastError ? FLastError : WSAECONNABORTED;
        DropConnection(); // OnSessionClosed follows on the next turn, unless a handler closes
        FCloseError = error;
        Raise(OnSessionConnected, this, error);
        return;
    }
    case TNotice::Data:
        FDataWanted = false;
        if (RcvdCount() > 0)
            Raise(OnDataAvailable, this, 0);
        return;
    case TNotice::Finished:
        // The host may still answer a peer that only stopped sending.
        FFinishTold = true;
        Raise(OnPeerFinished, this, 0);
        return;
    case TNotice::Ended: {
        // Everything the peer sent has been offered; what we sent still goes out (Linger.h).
        const int error = FLastError;
        DropConnection();
        FCloseError = error;
        RaiseClosed();
        return;
    }
    case TNotice::Closed:
        RaiseClosed();
        return;
    }
}
