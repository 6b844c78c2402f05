// TWSocket over QTcpServer, QTcpSocket and QHostInfo.
//
// Qt's signals only set flags here; one queued "pump" call per turn of the event loop raises the
// notifications. So no handler ever runs inside a Qt socket's own signal (a handler may delete
// us, or throw to the application's error box, without unwinding through Qt's socket code), and
// the order is ours: connected before data, data before closed.
#include "WSocket.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace {

// How long a closed connection may take to hand over what was sent before it is cut.
constexpr int LingerTime = 5000;

// Keeps the descriptor of each caller, so Accept can hand it to another socket's Dup.
class TWSocketServer final : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    std::function<void(qintptr)> Incoming;

protected:
    void incomingConnection(qintptr handle) override {
        if (Incoming)
            Incoming(handle);
        else
            ::close(int(handle));
    }
};

QString Dotted(const QHostAddress& address) {
    bool isIPv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIPv4); // also unwraps ::ffff:a.b.c.d
    return isIPv4 ? QHostAddress(v4).toString() : address.toString();
}

// Lets the bytes already sent go out, then ends the connection with a FIN rather than a reset:
// closing with unread bytes would reset it and could throw away the last line the peer has not
// read yet (the busy line to a refused caller is exactly that). What the peer still sends is
// read and dropped until it closes too, or LingerTime runs out.
void Linger(QTcpSocket* socket, QObject* owner) {
    QObject::disconnect(socket, nullptr, owner, nullptr);
    socket->setParent(nullptr); // the handover outlives the TWSocket
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->readAll();
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
    QObject::connect(socket, &QAbstractSocket::stateChanged, socket,
                     [socket](QAbstractSocket::SocketState state) {
                         if (state == QAbstractSocket::UnconnectedState)
                             socket->deleteLater();
                     });
    auto shutdownWhenSent = [socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    QObject::connect(socket, &QIODevice::bytesWritten, socket, shutdownWhenSent);
    QTimer::singleShot(LingerTime, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    shutdownWhenSent();
}

bool ParsePort(const QString& text, bool allowZero, quint16& port) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535 || (value == 0 && !allowZero))
        return false;
    port = quint16(value);
    return true;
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

QString WSocketErrorDesc(int errorCode) {
    switch (errorCode) {
    case WSAEACCES:
        return QStringLiteral("Permission denied");
    case WSAEINVAL:
        return QStringLiteral("Invalid argument");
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

TWSocket::TWSocket(QObject* owner) : QObject(owner), FConnectTimer(new QTimer(this)) {
    FConnectTimer->setSingleShot(true);
    connect(FConnectTimer, &QTimer::timeout, this, [this] {
        if (!FSocket || FState != wsConnecting || FConnected)
            return;
        FLastError = WSAETIMEDOUT;
        FSocket->abort();
        FEnded = true;
        PostPump();
    });
}

TWSocket::~TWSocket() {
    // Quietly: a socket that goes away raises nothing, but what it sent still goes out.
    CancelDnsLookup();
    StopListening();
    if (FSocket)
        Linger(std::exchange(FSocket, nullptr), this);
}

quint16 TWSocket::LocalPort() const {
    if (FServer)
        return FServer->serverPort();
    return FSocket ? FSocket->localPort() : 0;
}

void TWSocket::Fail(const char* function, int errorCode) const {
    throw ESocketException(QStringLiteral("Error %1 in function %2: %3")
                               .arg(errorCode)
                               .arg(QLatin1String(function), WSocketErrorDesc(errorCode)),
                           errorCode);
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
    if (FServer || FSocket)
        Fail("Listen", WSAEINVAL);
    QHostAddress address(QHostAddress::AnyIPv4);
    if (!Addr.isEmpty() &&
        (!address.setAddress(Addr) || address.protocol() != QAbstractSocket::IPv4Protocol))
        Fail("Listen", WSAEADDRNOTAVAIL);
    quint16 port = 0;
    if (!ParsePort(Port, true, port))
        Fail("Listen", WSAEINVAL);

    auto* server = new TWSocketServer(this);
    server->setProxy(QNetworkProxy::NoProxy);
    if (!server->listen(address, port)) {
        const int code = WSocketErrorCode(server->serverError());
        delete server;
        Fail("Listen", code);
    }
    server->Incoming = [this](qintptr handle) {
        FWaiting.push_back(handle);
        ++FAvailableOwed;
        PostPump();
    };
    FServer = server;
    FState = wsListening;
}

TSocket TWSocket::Accept() {
    if (!FServer || FWaiting.empty())
        return INVALID_SOCKET;
    const TSocket handle = FWaiting.front();
    FWaiting.pop_front();
    // A caller taken early needs no announcement of its own any more.
    FAvailableOwed = std::min(FAvailableOwed, int(FWaiting.size()));
    return handle;
}

void TWSocket::StopListening() {
    if (!FServer)
        return;
    auto* server = static_cast<TWSocketServer*>(std::exchange(FServer, nullptr));
    server->Incoming = nullptr;
    server->close();
    server->deleteLater();
    for (TSocket handle : FWaiting)
        ::close(int(handle));
    FWaiting.clear();
    FAvailableOwed = 0;
    FState = wsClosed;
}

void TWSocket::Attach(QTcpSocket* socket) {
    FSocket = socket;
    connect(socket, &QTcpSocket::connected, this, [this] {
        FConnected = true;
        FConnectTimer->stop();
        PostPump();
    });
    connect(socket, &QIODevice::readyRead, this, [this] {
        FDataWanted = true;
        PostPump();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) {
                // The first error tells why; the peer closing (or resetting) is a plain end.
                if (error != QAbstractSocket::RemoteHostClosedError && FLastError == 0)
                    FLastError = WSocketErrorCode(error);
                if (socket->state() == QAbstractSocket::UnconnectedState) {
                    FEnded = true;
                    PostPump();
                }
            });
    connect(socket, &QAbstractSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState state) {
                if (state != QAbstractSocket::UnconnectedState)
                    return;
                FEnded = true;
                FConnectTimer->stop();
                PostPump();
            });
}

void TWSocket::DropConnection() {
    QTcpSocket* socket = std::exchange(FSocket, nullptr);
    FConnectTimer->stop();
    FState = wsClosed;
    FConnected = FEnded = FDataWanted = false;
    FLastError = 0;
    FPeerAddr.clear();
    if (socket)
        Linger(socket, this);
}

void TWSocket::Dup(TSocket handle) {
    if (handle == INVALID_SOCKET)
        Fail("Dup", WSAENOTSOCK);
    QPointer<TWSocket> self(this);
    if (FServer || FSocket || FClosedOwed || FDnsActive) {
        Close();
        if (!self)
            return;
        if (FServer || FSocket) // its OnSessionClosed handler started something new
            Fail("Dup", WSAEISCONN);
    }
    auto* socket = new QTcpSocket(this);
    socket->setProxy(QNetworkProxy::NoProxy);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        Fail("Dup", WSAENOTSOCK);
    }
    Attach(socket);
    FState = wsConnected;
    FClosedOwed = true;
    FCloseError = 0;
    FPeerAddr = Dotted(socket->peerAddress());
    if (socket->bytesAvailable() > 0) {
        FDataWanted = true;
        PostPump();
    }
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
        FDnsAnswer.clear();
        for (const QHostAddress& address : info.addresses()) {
            bool isIPv4 = false;
            address.toIPv4Address(&isIPv4);
            if (isIPv4) {
                FDnsAnswer = Dotted(address);
                break;
            }
        }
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
    if (FSocket)
        Fail("Connect", WSAEISCONN);
    if (FServer)
        Fail("Connect", WSAEINVAL);
    if (Addr.isEmpty())
        Fail("Connect", WSAEDESTADDRREQ);
    quint16 port = 0;
    if (!ParsePort(Port, false, port))
        Fail("Connect", WSAEINVAL);

    auto* socket = new QTcpSocket(this);
    socket->setProxy(QNetworkProxy::NoProxy);
    Attach(socket);
    FState = wsConnecting;
    FClosedOwed = true;
    FCloseError = 0;
    if (ConnectTimeout > 0)
        FConnectTimer->start(ConnectTimeout);
    // Qt reports even an immediate failure through its signals, so the outcome always arrives
    // from the event loop.
    socket->connectToHost(Addr, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

int TWSocket::SendStr(const QByteArray& data) {
    if (FState != wsConnected)
        Fail("SendStr", WSAENOTCONN);
    if (FSocket->state() != QAbstractSocket::ConnectedState)
        return 0; // the peer has gone; OnSessionClosed is on its way
    const qint64 n = FSocket->write(data);
    if (n < 0)
        Fail("SendStr", WSocketErrorCode(FSocket->error()));
    return int(n);
}

int TWSocket::SendStr(const std::string& data) {
    return SendStr(QByteArray::fromStdString(data));
}

int TWSocket::SendStr(const char* data) {
    return SendStr(QByteArray(data));
}

int TWSocket::Receive(char* buffer, int size) {
    if (!FSocket)
        return -1;
    if (!buffer || size <= 0)
        return 0;
    const qint64 n = FSocket->read(buffer, size);
    if (n > 0 && FSocket->bytesAvailable() > 0) {
        FDataWanted = true; // the rest is offered again on a later turn
        PostPump();
    }
    return int(n);
}

int TWSocket::RcvdCount() const {
    return FSocket ? int(FSocket->bytesAvailable()) : 0;
}

QString TWSocket::GetPeerAddr() const {
    return FState == wsConnected ? FPeerAddr : QString();
}

void TWSocket::Close() {
    CancelDnsLookup();
    StopListening();
    if (FSocket) {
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
           (FState == wsConnected && (FDataWanted || FEnded)) ||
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
        FPeerAddr = Dotted(FSocket->peerAddress());
        Raise(&TWSocket::OnSessionConnected, 0);
    } else if (FState == wsConnecting && FEnded) {
        const int error = FLastError ? FLastError : WSAECONNABORTED;
        DropConnection(); // OnSessionClosed follows on the next turn, unless a handler closes
        FCloseError = error;
        Raise(&TWSocket::OnSessionConnected, error);
    } else if (FState == wsConnected && FDataWanted) {
        FDataWanted = false;
        if (FSocket->bytesAvailable() > 0)
            Raise(&TWSocket::OnDataAvailable, 0);
    } else if (FState == wsConnected && FEnded) {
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
