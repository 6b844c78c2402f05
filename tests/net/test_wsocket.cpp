// TWSocket over real loopback connections: listening and taking callers, connecting, looking up
// names, sending and receiving, and the exact count and order of its notifications.
#include "WSocket.h"

#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");

// Writes every notification of the sockets it watches as a line: "cli Connected 0".
struct TRecorder {
    QStringList Events;
    int Count(const QString& event) const { return int(Events.filter(event).size()); }

    void Watch(TWSocket* s, const QString& name) {
        auto rec = [this, name](const char* what) {
            return [this, name, what](TWSocket*, int error) {
                Events << QStringLiteral("%1 %2 %3").arg(name, QLatin1String(what)).arg(error);
            };
        };
        s->OnSessionAvailable = rec("Available");
        s->OnDnsLookupDone = rec("Dns");
        s->OnSessionConnected = rec("Connected");
        s->OnSessionClosed = rec("Closed");
        s->OnDataAvailable = rec("Data");
    }
};

// A listening TWSocket on a free loopback port whose callers are taken by Dup into Conn.
struct TLoopbackServer {
    TWSocket Srv;
    TWSocket Conn;
    TLoopbackServer(TRecorder& rec, bool autoAccept = true) {
        rec.Watch(&Srv, QStringLiteral("srv"));
        rec.Watch(&Conn, QStringLiteral("conn"));
        if (autoAccept)
            Srv.OnSessionAvailable = [this, &rec](TWSocket* s, int error) {
                rec.Events << QStringLiteral("srv Available %1").arg(error);
                Conn.Dup(s->Accept());
            };
        Srv.Addr = Loopback;
        Srv.Port = QStringLiteral("0");
        Srv.Listen();
    }
    QString Port() const { return QString::number(Srv.LocalPort()); }
};

// Starts a call to a loopback port; the outcome comes from the event loop.
void Dial(TWSocket& s, const QString& port) {
    s.Addr = Loopback;
    s.Port = port;
    s.Connect();
}

// A client socket whose notifications the recorder writes as "cli ...".
struct TClient {
    TRecorder Rec;
    TWSocket Cli;
    TClient() { Rec.Watch(&Cli, QStringLiteral("cli")); }
};

// A client and a loopback server that takes its call, in one recorder.
struct TCall : TClient {
    TLoopbackServer Server{Rec};

    // Calls the server and waits until both ends are up.
    bool Connect() {
        Dial(Cli, Server.Port());
        return QTest::qWaitFor([this] {
            return Rec.Count(QStringLiteral("cli Connected")) == 1 &&
                   Server.Conn.State() == wsConnected;
        });
    }
};

// Appends what one Receive of at most `most` bytes gets, as a handler with so small a buffer.
void ReceiveInto(TWSocket* s, QByteArray& got, int most) {
    QByteArray buffer(most, '\0');
    const int n = s->Receive(buffer.data(), most);
    if (n > 0)
        got.append(buffer.constData(), n);
}

// A port nobody listens on.
quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Lets the event loop run a while, so that a notification that should not come has its chance.
void Settle(int ms = 150) {
    QTest::qWait(ms);
}

} // namespace

class TestWSocket : public QObject {
    Q_OBJECT
private slots:
    void listenAcceptDupAndTalk();
    void listenOnAllAddresses();
    void secondListenIsAddressInUse_data();
    void secondListenIsAddressInUse();
    void refusedConnection();
    void timedOutConnection();
    void errorNumbers_data();
    void errorNumbers();
    void lookup_data();
    void lookup();
    void emptyNameIsRefusedAtOnce();
    void lookupCancelled();
    void sendWithoutConnection();
    void dataOfferedAgainWhileUnread();
    void handlerThatReadsNothingIsNotPressed();
    void dataHandlerIsNotReEntered();
    void closedOnce_data();
    void closedOnce();
    void peerReset();
    void dataBeforeClosed();
    void dupOverAConnection();
    void closingAListener();
    void busyLineReachesARawCaller();
    void rawPeerExchange();
    void mappedAddressIsDotted();
    void deleteFromHandler_data();
    void deleteFromHandler();
    void nothingAfterDestruction();
    void halfClosedSlowReaderGetsEverything();
    void peerThatStopsReadingIsGivenUp();
    void callerAddressKeptFromAccept();
    void dupClosesWhatItRefuses_data();
    void dupClosesWhatItRefuses();
    void bothFamiliesListener_data();
    void bothFamiliesListener();
    void connectOverIPv6_data();
    void connectOverIPv6();
};

void TestWSocket::listenAcceptDupAndTalk() {
    TCall net;
    QCOMPARE(net.Server.Srv.State(), wsListening);
    QVERIFY(net.Server.Srv.LocalPort() != 0);

    TSocketState stateInHandler = wsInvalid;
    net.Cli.OnSessionConnected = [&](TWSocket* s, int error) {
        stateInHandler = s->State();
        net.Rec.Events << QStringLiteral("cli Connected %1").arg(error);
    };
    QCOMPARE(net.Cli.State(), wsClosed);
    Dial(net.Cli, net.Server.Port());
    QCOMPARE(net.Cli.State(), wsConnecting);
    QVERIFY(net.Rec.Events.isEmpty()); // the outcome comes from the event loop
    QTRY_COMPARE(net.Rec.Count(QStringLiteral("cli Connected 0")), 1);
    QCOMPARE(stateInHandler, wsConnected);
    QTRY_COMPARE(net.Server.Conn.State(), wsConnected);
    QCOMPARE(net.Rec.Count(QStringLiteral("srv Available 0")), 1);
    QCOMPARE(net.Server.Srv.State(), wsListening); // goes on listening
    QCOMPARE(net.Server.Conn.GetPeerAddr(), Loopback);
    QCOMPARE(net.Cli.GetPeerAddr(), Loopback);

    QByteArray atServer, atClient;
    net.Server.Conn.OnDataAvailable = [&](TWSocket* s, int) { ReceiveInto(s, atServer, 64); };
    net.Cli.OnDataAvailable = [&](TWSocket* s, int) { ReceiveInto(s, atClient, 64); };
    QCOMPARE(net.Cli.SendStr(QByteArrayLiteral("hello\r\n")), 7);
    net.Cli.SendStr(std::string("second\r\n"));
    QTRY_COMPARE(atServer, QByteArray("hello\r\nsecond\r\n"));
    net.Server.Conn.SendStr("back\r\n");
    QTRY_COMPARE(atClient, QByteArray("back\r\n"));

    net.Rec.Events.clear();
    net.Cli.Close();
    // Our own close raises its event before Close returns.
    QCOMPARE(net.Rec.Events, QStringList{"cli Closed 0"});
    QCOMPARE(net.Cli.State(), wsClosed);
    QVERIFY(net.Cli.GetPeerAddr().isEmpty());
    QTRY_COMPARE(net.Rec.Count(QStringLiteral("conn Closed")), 1);
    QCOMPARE(net.Server.Conn.State(), wsClosed);
    Settle();
    QCOMPARE(net.Rec.Events, (QStringList{"cli Closed 0", "conn Closed 0"}));
}

// The window's server listens on 0.0.0.0; its callers still show as plain dotted IPv4.
void TestWSocket::listenOnAllAddresses() {
    TWSocket srv, conn;
    srv.Addr = QStringLiteral("0.0.0.0");
    srv.Port = QStringLiteral("0");
    srv.OnSessionAvailable = [&](TWSocket* s, int) { conn.Dup(s->Accept()); };
    srv.Listen();
    TClient net;
    Dial(net.Cli, QString::number(srv.LocalPort()));
    QTRY_COMPARE(conn.State(), wsConnected);
    QCOMPARE(conn.GetPeerAddr(), Loopback);
    QTRY_COMPARE(net.Rec.Events, QStringList{"cli Connected 0"});
}

void TestWSocket::secondListenIsAddressInUse_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("same address") << Loopback << Loopback;
    QTest::newRow("all addresses, then loopback") << "0.0.0.0" << Loopback;
    QTest::newRow("all addresses twice") << "0.0.0.0"
                                         << "0.0.0.0";
}

void TestWSocket::secondListenIsAddressInUse() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    TWSocket one, two;
    one.Addr = first;
    one.Port = QStringLiteral("0");
    one.Listen();
    two.Addr = second;
    two.Port = QString::number(one.LocalPort());
    try {
        two.Listen();
        QFAIL("the second Listen succeeded");
    } catch (const ESocketException& e) {
        QVERIFY2(e.Message().startsWith(QLatin1String("Error 10048")), qPrintable(e.Message()));
        QCOMPARE(e.Message(),
                 QStringLiteral("Error 10048 in function Listen: Address already in use"));
        QCOMPARE(e.ErrorCode(), 10048);
    }
    QCOMPARE(two.State(), wsClosed);
    QCOMPARE(one.State(), wsListening);
}

void TestWSocket::refusedConnection() {
    TClient net;
    Dial(net.Cli, QString::number(FreePort()));
    QVERIFY(net.Rec.Events.isEmpty());
    QTRY_COMPARE(net.Rec.Count(QStringLiteral("cli Closed")), 1);
    Settle();
    QCOMPARE(net.Rec.Events, (QStringList{"cli Connected 10061", "cli Closed 10061"}));
    QCOMPARE(net.Cli.State(), wsClosed);

    // The socket is as good as new: a second attempt reports the same way.
    net.Rec.Events.clear();
    net.Cli.Connect();
    QTRY_COMPARE(net.Rec.Events, (QStringList{"cli Connected 10061", "cli Closed 10061"}));
}

// A listener whose queue is full drops further SYNs, so the attempt hears nothing back and
// runs into its own time limit.
void TestWSocket::timedOutConnection() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    auto closeFd = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    QCOMPARE(::listen(fd, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const quint16 port = ntohs(addr.sin_port);

    // Fill the queue: callers that are never accepted.
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    Settle(300);

    TClient net;
    net.Cli.ConnectTimeout = 400;
    Dial(net.Cli, QString::number(port));
    QTRY_VERIFY_WITH_TIMEOUT(net.Rec.Count(QStringLiteral("cli Closed")) == 1, 5000);
    if (net.Rec.Events.first() == QLatin1String("cli Connected 0"))
        QSKIP("this network stack accepts beyond the listen queue; no timeout to provoke");
    Settle();
    QCOMPARE(net.Rec.Events, (QStringList{"cli Connected 10060", "cli Closed 10060"}));
    QCOMPARE(net.Cli.State(), wsClosed);
}

// A timeout that Qt itself reports maps to the same number as our own time limit.
void TestWSocket::errorNumbers_data() {
    QTest::addColumn<int>("qtError");
    QTest::addColumn<int>("code");
    QTest::newRow("refused") << int(QAbstractSocket::ConnectionRefusedError) << 10061;
    QTest::newRow("timed out") << int(QAbstractSocket::SocketTimeoutError) << 10060;
    QTest::newRow("address in use") << int(QAbstractSocket::AddressInUseError) << 10048;
    QTest::newRow("host not found") << int(QAbstractSocket::HostNotFoundError) << 11001;
    QTest::newRow("reset") << int(QAbstractSocket::RemoteHostClosedError) << 10054;
    QTest::newRow("access") << int(QAbstractSocket::SocketAccessError) << 10013;
    QTest::newRow("anything else") << int(QAbstractSocket::UnknownSocketError) << 10053;
}

void TestWSocket::errorNumbers() {
    QFETCH(int, qtError);
    QFETCH(int, code);
    QCOMPARE(WSocketErrorCode(QAbstractSocket::SocketError(qtError)), code);
    QVERIFY(WSocketErrorDesc(code) != QLatin1String("Unknown error"));
}

void TestWSocket::lookup_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("result");
    QTest::newRow("localhost") << "localhost" << 0 << Loopback;
    QTest::newRow("dotted address") << Loopback << 0 << Loopback;
    QTest::newRow("another dotted address") << "10.1.2.3" << 0 << "10.1.2.3";
    QTest::newRow("IPv6 address") << "2001:db8::7" << 0 << "2001:db8::7";
    QTest::newRow("IPv6 address in brackets") << "[2001:db8::7]" << 0 << "2001:db8::7";
    // Not a valid host name, so it fails without asking any name server.
    QTest::newRow("impossible name") << "no such host" << 11001 << "";
}

void TestWSocket::lookup() {
    QFETCH(QString, name);
    QFETCH(int, error);
    QFETCH(QString, result);
    TClient net;
    net.Cli.DnsResult = QStringLiteral("stale");
    net.Cli.DnsLookup(name);
    QVERIFY(net.Cli.DnsLookupPending());
    QVERIFY(net.Rec.Events.isEmpty()); // never inside the call, also for a dotted address
    QTRY_COMPARE(net.Rec.Events, QStringList{QStringLiteral("cli Dns %1").arg(error)});
    QCOMPARE(net.Cli.DnsResult, result);
    QVERIFY(!net.Cli.DnsLookupPending());
    QCOMPARE(net.Cli.State(), wsClosed);
}

void TestWSocket::emptyNameIsRefusedAtOnce() {
    TClient net;
    try {
        net.Cli.DnsLookup(QString());
        QFAIL("an empty name was looked up");
    } catch (const ESocketException& e) {
        QCOMPARE(e.Message(), QStringLiteral("DNS lookup: invalid host name."));
    }
    Settle();
    QVERIFY(net.Rec.Events.isEmpty());
    QVERIFY(!net.Cli.DnsLookupPending());
}

void TestWSocket::lookupCancelled() {
    TClient net;
    net.Cli.DnsLookup(QStringLiteral("localhost"));
    net.Cli.CancelDnsLookup();
    QVERIFY(!net.Cli.DnsLookupPending());
    net.Cli.DnsLookup(Loopback);
    net.Cli.Close(); // closing drops the lookup too
    Settle(300);
    QVERIFY(net.Rec.Events.isEmpty());

    // A newer lookup replaces the one still running: one answer, the newer one.
    net.Cli.DnsLookup(QStringLiteral("localhost"));
    net.Cli.DnsLookup(QStringLiteral("10.9.8.7"));
    QTRY_COMPARE(net.Rec.Events, QStringList{"cli Dns 0"});
    Settle(300);
    QCOMPARE(net.Rec.Events, QStringList{"cli Dns 0"});
    QCOMPARE(net.Cli.DnsResult, QStringLiteral("10.9.8.7"));
}

void TestWSocket::sendWithoutConnection() {
    TWSocket never;
    auto expectNotConnected = [](TWSocket& s) {
        try {
            s.SendStr(QByteArrayLiteral("x\r\n"));
            return QStringLiteral("sent");
        } catch (const ESocketException& e) {
            if (e.ErrorCode() != 10057 ||
                !e.Message().contains(QLatin1String("Socket is not connected")))
                return e.Message();
            return QString();
        }
    };
    QCOMPARE(expectNotConnected(never), QString());

    TCall net;
    QVERIFY(net.Connect());
    net.Cli.Close();
    QCOMPARE(expectNotConnected(net.Cli), QString());
    QTRY_COMPARE(net.Server.Conn.State(), wsClosed);
    QCOMPARE(expectNotConnected(net.Server.Conn), QString());
    QCOMPARE(net.Cli.Receive(nullptr, 0), -1);
}

// A handler that takes a few bytes at a time is called again until all are read.
void TestWSocket::dataOfferedAgainWhileUnread() {
    TCall net;
    QVERIFY(net.Connect());

    QByteArray got;
    int calls = 0;
    net.Server.Conn.OnDataAvailable = [&](TWSocket* s, int) {
        ++calls;
        ReceiveInto(s, got, 3);
    };
    net.Cli.SendStr("0123456789");
    QTRY_COMPARE(got, QByteArray("0123456789"));
    Settle();
    QCOMPARE(calls, 4);
    QCOMPARE(net.Server.Conn.RcvdCount(), 0);
}

// Bytes left waiting on purpose (a modal box is open) do not make the socket spin; the handler
// hears of them again when more arrive.
void TestWSocket::handlerThatReadsNothingIsNotPressed() {
    TCall net;
    QVERIFY(net.Connect());

    int calls = 0;
    net.Server.Conn.OnDataAvailable = [&](TWSocket*, int) { ++calls; };
    net.Cli.SendStr("abc");
    QTRY_COMPARE(calls, 1);
    Settle(300);
    QCOMPARE(calls, 1);
    QCOMPARE(net.Server.Conn.RcvdCount(), 3);
    net.Cli.SendStr("def");
    QTRY_COMPARE(calls, 2);
    QTRY_COMPARE(net.Server.Conn.RcvdCount(), 6);
}

// The handler opens a modal box (a nested event loop) while more bytes arrive: it is not called
// again inside the box, and what arrived meanwhile is offered once it has returned.
void TestWSocket::dataHandlerIsNotReEntered() {
    TCall net;
    QVERIFY(net.Connect());

    int depth = 0, deepest = 0, calls = 0;
    QByteArray got;
    net.Server.Conn.OnDataAvailable = [&](TWSocket* s, int) {
        ++calls;
        deepest = std::max(deepest, ++depth);
        ReceiveInto(s, got, 2);
        if (calls == 1) {
            net.Cli.SendStr("more");
            QEventLoop box;
            QTimer::singleShot(300, &box, &QEventLoop::quit);
            box.exec();
        }
        --depth;
    };
    net.Cli.SendStr("ab");
    QTRY_COMPARE(got, QByteArray("abmore"));
    QCOMPARE(deepest, 1);
}

void TestWSocket::closedOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("the peer closes") << "peer closes";
    QTest::newRow("we close") << "we close";
    QTest::newRow("we close twice") << "we close twice";
    QTest::newRow("we close while connecting") << "close connecting";
    QTest::newRow("the peer closes, then we close") << "peer then we";
}

// Whoever ends a connection, its OnSessionClosed comes exactly once.
void TestWSocket::closedOnce() {
    QFETCH(QString, how);
    TCall net;
    if (how == QLatin1String("close connecting")) {
        Dial(net.Cli, net.Server.Port());
        net.Cli.Close();
        QCOMPARE(net.Rec.Events, QStringList{"cli Closed 0"});
        Settle(300);
        QCOMPARE(net.Rec.Count(QStringLiteral("cli ")), 1);
        return;
    }
    QVERIFY(net.Connect());
    if (how == QLatin1String("peer closes")) {
        net.Server.Conn.Close();
    } else if (how.startsWith(QLatin1String("we close"))) {
        net.Cli.Close();
        if (how == QLatin1String("we close twice"))
            net.Cli.Close();
    } else if (how == QLatin1String("peer then we")) {
        net.Server.Conn.Close();
        QTRY_COMPARE(net.Rec.Count(QStringLiteral("cli Closed")), 1);
        net.Cli.Close();
    }
    QTRY_COMPARE(net.Rec.Count(QStringLiteral("cli Closed")), 1);
    QTRY_COMPARE(net.Cli.State(), wsClosed);
    Settle(300);
    QCOMPARE(net.Rec.Count(QStringLiteral("cli Closed")), 1);
    QCOMPARE(net.Rec.Count(QStringLiteral("conn Closed")), 1);
}

// A peer that resets the connection (linger 0) ends it just the same.
void TestWSocket::peerReset() {
    QTcpServer rawServer;
    QVERIFY(rawServer.listen(QHostAddress::LocalHost, 0));
    TClient net;
    Dial(net.Cli, QString::number(rawServer.serverPort()));
    QVERIFY(rawServer.waitForNewConnection(3000));
    std::unique_ptr<QTcpSocket> peer(rawServer.nextPendingConnection());
    QTRY_COMPARE(net.Rec.Events, QStringList{"cli Connected 0"});
    const linger hard{1, 0};
    QCOMPARE(::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard),
             0);
    peer->abort();
    QTRY_COMPARE(net.Rec.Count(QStringLiteral("cli Closed")), 1);
    QCOMPARE(net.Cli.State(), wsClosed);
    Settle(300);
    QCOMPARE(net.Rec.Events, (QStringList{"cli Connected 0", "cli Closed 0"}));
}

// The peer sends and hangs up at once: every byte is offered before the closed event.
void TestWSocket::dataBeforeClosed() {
    TCall net;
    QVERIFY(net.Connect());
    QByteArray got;
    net.Cli.OnDataAvailable = [&](TWSocket* s, int) {
        ReceiveInto(s, got, 2);
        net.Rec.Events << QStringLiteral("cli Data %1").arg(QString::fromLatin1(got));
    };
    net.Server.Conn.SendStr("Busy ! Try later...\r\n");
    net.Server.Conn.Close();
    QTRY_COMPARE(net.Rec.Count(QStringLiteral("cli Closed")), 1);
    QCOMPARE(got, QByteArray("Busy ! Try later...\r\n"));
    QCOMPARE(net.Rec.Events.last(), QStringLiteral("cli Closed 0"));
}

// Dup over a live connection ends that one first, with its closed event, inside the call.
void TestWSocket::dupOverAConnection() {
    TRecorder rec;
    TLoopbackServer server(rec, false);
    TWSocket first, second;
    rec.Watch(&first, QStringLiteral("first"));
    rec.Watch(&second, QStringLiteral("second"));
    for (TWSocket* c : {&first, &second})
        Dial(*c, server.Port());
    QTRY_COMPARE(rec.Count(QStringLiteral("srv Available")), 2);
    server.Conn.Dup(server.Srv.Accept());
    QCOMPARE(server.Conn.State(), wsConnected);
    rec.Events.clear();
    server.Conn.Dup(server.Srv.Accept());
    QCOMPARE(rec.Events, QStringList{"conn Closed 0"});
    QCOMPARE(server.Conn.State(), wsConnected);
    QCOMPARE(server.Srv.Accept(), INVALID_SOCKET); // nobody else waits
    QTRY_COMPARE(rec.Count(QStringLiteral("first Closed")), 1);

    QByteArray got;
    server.Conn.OnDataAvailable = [&](TWSocket* s, int) { ReceiveInto(s, got, 16); };
    second.SendStr("second\r\n");
    QTRY_COMPARE(got, QByteArray("second\r\n"));
    QCOMPARE(rec.Count(QStringLiteral("second Closed")), 0);
}

// Closing a listener raises nothing, frees the port and hangs up the callers nobody took.
void TestWSocket::closingAListener() {
    TRecorder rec;
    TLoopbackServer server(rec, false);
    const QString port = server.Port();
    QTcpSocket caller;
    caller.connectToHost(QHostAddress::LocalHost, quint16(port.toUInt()));
    QVERIFY(caller.waitForConnected(3000));
    QTRY_COMPARE(rec.Count(QStringLiteral("srv Available")), 1);
    rec.Events.clear();
    server.Srv.Close();
    QCOMPARE(server.Srv.State(), wsClosed);
    QCOMPARE(server.Srv.Accept(), INVALID_SOCKET);
    QTRY_COMPARE(caller.state(), QAbstractSocket::UnconnectedState);

    TWSocket again;
    again.Addr = Loopback;
    again.Port = port;
    again.Listen();
    QCOMPARE(again.State(), wsListening);
    QVERIFY(rec.Events.isEmpty());
}

// The server's busy answer: a caller that has already sent its name gets the whole busy line
// and then an orderly end, even though the socket is closed and gone at once.
void TestWSocket::busyLineReachesARawCaller() {
    TRecorder rec;
    TLoopbackServer server(rec, false);
    QTcpSocket caller;
    QByteArray got;
    bool reset = false;
    connect(&caller, &QIODevice::readyRead, [&] { got += caller.readAll(); });
    connect(&caller, &QAbstractSocket::errorOccurred, [&](QAbstractSocket::SocketError e) {
        reset = reset || e != QAbstractSocket::RemoteHostClosedError;
    });
    caller.connectToHost(QHostAddress::LocalHost, quint16(server.Port().toUInt()));
    QVERIFY(caller.waitForConnected(3000));
    caller.write(QByteArray("\x06\x09\x13\x50\x08") + "Ann\r\n");
    QVERIFY(caller.waitForBytesWritten(3000));
    QTRY_COMPARE(rec.Count(QStringLiteral("srv Available")), 1);
    Settle(); // the name is in the accepted socket's queue, unread

    auto* tmp = new TWSocket;
    tmp->Dup(server.Srv.Accept());
    QCOMPARE(tmp->GetPeerAddr(), Loopback);
    tmp->SendStr(QByteArrayLiteral("Busy ! Try later...\r\n"));
    tmp->Close();
    delete tmp;
    QTRY_COMPARE(caller.state(), QAbstractSocket::UnconnectedState);
    got += caller.readAll();
    QCOMPARE(got, QByteArray("Busy ! Try later...\r\n"));
    QVERIFY(!reset);
}

// A plain Qt peer on the other end, in both roles.
void TestWSocket::rawPeerExchange() {
    QTcpServer rawServer;
    QVERIFY(rawServer.listen(QHostAddress::LocalHost, 0));
    TClient net;
    QByteArray atClient;
    net.Cli.OnDataAvailable = [&](TWSocket* s, int) { ReceiveInto(s, atClient, 8); };
    Dial(net.Cli, QString::number(rawServer.serverPort()));
    QVERIFY(rawServer.waitForNewConnection(3000));
    std::unique_ptr<QTcpSocket> peer(rawServer.nextPendingConnection());
    QTRY_COMPARE(net.Rec.Events, QStringList{"cli Connected 0"});
    net.Cli.SendStr(QByteArray("\x06\x09\x13\x50\x01") + "1242\r\n");
    QTRY_COMPARE(peer->bytesAvailable(), 11);
    QCOMPARE(peer->readAll().toHex(' '), QByteArray("06 09 13 50 01 31 32 34 32 0d 0a"));
    const QByteArray many = QByteArray(5000, 'z') + "\r\n";
    peer->write(many);
    QTRY_COMPARE(atClient, many);
    peer->disconnectFromHost();
    QTRY_COMPARE(net.Rec.Count(QStringLiteral("cli Closed 0")), 1);
}

// A descriptor accepted on a dual-stack listener carries an IPv4-mapped peer address.
void TestWSocket::mappedAddressIsDotted() {
    struct TDescriptorServer : QTcpServer {
        QList<qintptr> Handles;
        void incomingConnection(qintptr h) override { Handles << h; }
    } dual;
    if (!dual.listen(QHostAddress::Any, 0))
        QSKIP("no dual-stack listener here");
    QTcpSocket caller;
    caller.connectToHost(QHostAddress::LocalHost, dual.serverPort());
    QTRY_COMPARE(dual.Handles.size(), 1);
    TWSocket conn;
    conn.Dup(dual.Handles.first());
    QCOMPARE(conn.GetPeerAddr(), Loopback);
}

void TestWSocket::deleteFromHandler_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("closeFirst");
    QTest::newRow("delete in data") << "Data" << false;
    QTest::newRow("close and delete in data") << "Data" << true;
    QTest::newRow("delete in connected") << "Connected" << false;
    QTest::newRow("delete in closed") << "Closed" << false;
    QTest::newRow("delete in a failed attempt's connected") << "Refused" << false;
    QTest::newRow("delete in lookup done") << "Dns" << false;
}

// A handler may close or delete the socket that called it; nothing comes afterwards.
void TestWSocket::deleteFromHandler() {
    QFETCH(QString, where);
    QFETCH(bool, closeFirst);
    TRecorder rec;
    TLoopbackServer server(rec);
    QPointer<TWSocket> cli = new TWSocket;
    rec.Watch(cli, QStringLiteral("cli"));
    bool deleted = false;
    auto killer = [&](TWSocket* s, int) {
        QVERIFY(!deleted);
        if (closeFirst)
            s->Close();
        delete s;
        deleted = true; // the handler goes on after the delete, on its own captures
    };
    const QString event = where == QLatin1String("Refused") ? QStringLiteral("Connected") : where;
    if (event == QLatin1String("Data"))
        cli->OnDataAvailable = killer;
    else if (event == QLatin1String("Connected"))
        cli->OnSessionConnected = killer;
    else if (event == QLatin1String("Closed"))
        cli->OnSessionClosed = killer;
    else
        cli->OnDnsLookupDone = killer;

    if (where == QLatin1String("Dns"))
        cli->DnsLookup(Loopback);
    else
        Dial(*cli, where == QLatin1String("Refused") ? QString::number(FreePort()) : server.Port());
    if (where == QLatin1String("Data")) {
        QTRY_COMPARE(server.Conn.State(), wsConnected);
        server.Conn.SendStr("abc");
    } else if (where == QLatin1String("Closed")) {
        QTRY_COMPARE(server.Conn.State(), wsConnected);
        server.Conn.Close();
    }
    QTRY_VERIFY(deleted);
    QVERIFY(cli.isNull());
    const int before = rec.Count(QStringLiteral("cli "));
    Settle(300);
    QCOMPARE(rec.Count(QStringLiteral("cli ")), before);
    if (where != QLatin1String("Dns") && where != QLatin1String("Refused"))
        QTRY_COMPARE(server.Conn.State(), wsClosed); // the peer sees the end
}

// Whatever was on its way when a socket is destroyed is never raised.
void TestWSocket::nothingAfterDestruction() {
    TRecorder rec;
    TLoopbackServer server(rec);
    auto* cli = new TWSocket;
    rec.Watch(cli, QStringLiteral("cli"));
    cli->DnsLookup(Loopback);
    Dial(*cli, server.Port());
    delete cli;
    Settle(300);
    QCOMPARE(rec.Count(QStringLiteral("cli ")), 0);
}

// A blocking loopback connection of our own to `port`, its receive buffer as small as asked.
int RawCall(quint16 port, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A peer that has finished sending and reads slowly through a small window is still owed every
// byte: its end of stream must not cut short what the closed connection hands over.
void TestWSocket::halfClosedSlowReaderGetsEverything() {
    TRecorder rec;
    TLoopbackServer server(rec, false);
    const int peer = RawCall(quint16(server.Port().toUInt()), 4096);
    QVERIFY(peer >= 0);
    QTRY_COMPARE(rec.Count(QStringLiteral("srv Available")), 1);
    const TSocket handle = server.Srv.Accept();
    const int small = 16 * 1024; // most of the answer waits in our own queue, not the system's
    ::setsockopt(int(handle), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    server.Conn.Dup(handle);
    const QByteArray answer(TWSocket::SendLimit - 1024, 'x'); // as much as it may queue
    server.Conn.SendStr(answer);

    ::shutdown(peer, SHUT_WR);
    std::atomic<qint64> got{0};
    std::atomic<bool> done{false};
    std::thread reader([peer, &got, &done] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got += n;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        done = true;
    });
    const auto stop = qScopeGuard([&] {
        ::shutdown(peer, SHUT_RDWR); // ends the reader also when a check failed
        reader.join();
        ::close(peer);
    });
    QTRY_VERIFY_WITH_TIMEOUT(rec.Count(QStringLiteral("conn Closed 0")) == 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QCOMPARE(qint64(got), qint64(answer.size()));
}

// Our bytes pile up for a peer that reads nothing: past SendLimit the connection is given up,
// with a reason, instead of growing without end.
void TestWSocket::peerThatStopsReadingIsGivenUp() {
    TRecorder rec;
    TLoopbackServer server(rec);
    const int peer = RawCall(quint16(server.Port().toUInt()), 4096);
    QVERIFY(peer >= 0);
    QTRY_COMPARE(server.Conn.State(), wsConnected);
    int gone = 0;
    connect(&server.Conn, &TWSocket::Gone, [&gone] { ++gone; });
    const QByteArray paste(30000, 'p');
    qint64 sent = 0;
    while (sent < 64 * 1024 * 1024) {
        sent += server.Conn.SendStr(paste);
        if (server.Conn.ConnectionGone())
            break;
        QCoreApplication::processEvents();
    }
    QVERIFY(server.Conn.ConnectionGone());
    QCOMPARE(gone, 1);
    QVERIFY(rec.Events.filter(QStringLiteral("conn Closed")).isEmpty()); // from the event loop
    QTRY_COMPARE(rec.Count(QStringLiteral("conn Closed 10055")), 1);
    QVERIFY2(server.Conn.EndReason().contains(QLatin1String("stopped reading")),
             qPrintable(server.Conn.EndReason()));
    // An ordinary end afterwards says nothing of the kind.
    TClient next;
    Dial(next.Cli, server.Port());
    QTRY_COMPARE(server.Conn.State(), wsConnected);
    QVERIFY(server.Conn.EndReason().isEmpty());
    next.Cli.Close();
    QTRY_COMPARE(rec.Count(QStringLiteral("conn Closed 0")), 1);
    QVERIFY(server.Conn.EndReason().isEmpty());
    ::close(peer);
}

// A caller that hangs up before it is taken is still known by the address it called from.
void TestWSocket::callerAddressKeptFromAccept() {
    TRecorder rec;
    TLoopbackServer server(rec, false);
    const int caller = RawCall(quint16(server.Port().toUInt()));
    QVERIFY(caller >= 0);
    QTRY_COMPARE(rec.Count(QStringLiteral("srv Available")), 1);
    const linger hard{1, 0};
    ::setsockopt(caller, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(caller); // a reset, before anybody took the call
    Settle(50);
    server.Conn.Dup(server.Srv.Accept());
    QCOMPARE(server.Conn.GetPeerAddr(), Loopback);
    QTRY_COMPARE(rec.Count(QStringLiteral("conn Closed")), 1);
}

void TestWSocket::dupClosesWhatItRefuses_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("a pipe") << 0;
    QTest::newRow("a datagram socket") << 1;
}

// Dup owns the handle it is given: one that it refuses is closed, not leaked.
void TestWSocket::dupClosesWhatItRefuses() {
    QFETCH(int, kind);
    int fds[2] = {-1, -1};
    if (kind == 0)
        QCOMPARE(::pipe2(fds, O_CLOEXEC), 0);
    else
        fds[0] = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    QVERIFY(fds[0] >= 0);
    TWSocket s;
    try {
        s.Dup(fds[0]);
        QFAIL("Dup took a handle that is no stream socket");
    } catch (const ESocketException& e) {
        QCOMPARE(e.ErrorCode(), int(WSAENOTSOCK));
    }
    QCOMPARE(::fcntl(fds[0], F_GETFD), -1);
    QCOMPARE(errno, EBADF);
    if (fds[1] >= 0)
        ::close(fds[1]);
    QCOMPARE(s.State(), wsClosed);
}

void TestWSocket::bothFamiliesListener_data() {
    QTest::addColumn<QString>("caller");
    QTest::newRow("IPv4 caller") << Loopback;
    QTest::newRow("IPv6 caller") << "::1";
}

// "::" listens on every address of both families; an IPv4 caller is still named dotted.
void TestWSocket::bothFamiliesListener() {
    QFETCH(QString, caller);
    TRecorder rec;
    TWSocket srv, conn;
    rec.Watch(&conn, QStringLiteral("conn"));
    srv.OnSessionAvailable = [&conn](TWSocket* s, int) { conn.Dup(s->Accept()); };
    srv.Addr = QStringLiteral("::");
    srv.Port = QStringLiteral("0");
    srv.Listen();
    QTcpSocket peer;
    peer.connectToHost(QHostAddress(caller), srv.LocalPort());
    QVERIFY(peer.waitForConnected(3000));
    QTRY_COMPARE(conn.State(), wsConnected);
    QCOMPARE(conn.GetPeerAddr(), caller);
}

void TestWSocket::connectOverIPv6_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("plain") << "::1";
    QTest::newRow("in brackets") << "[::1]";
}

void TestWSocket::connectOverIPv6() {
    QFETCH(QString, address);
    TClient net;
    TLoopbackServer server(net.Rec, true);
    server.Srv.Close();
    server.Srv.Addr = QStringLiteral("::");
    server.Srv.Listen();
    net.Cli.DnsLookup(address);
    QTRY_COMPARE(net.Rec.Events, QStringList{"cli Dns 0"});
    QCOMPARE(net.Cli.DnsResult, QStringLiteral("::1"));
    net.Cli.Addr = address;
    net.Cli.Port = server.Port();
    net.Cli.Connect();
    QTRY_COMPARE(net.Rec.Count(QStringLiteral("cli Connected 0")), 1);
    QCOMPARE(net.Cli.GetPeerAddr(), QStringLiteral("::1"));
    QTRY_COMPARE(server.Conn.GetPeerAddr(), QStringLiteral("::1"));
}

QTEST_GUILESS_MAIN(TestWSocket)
#include "test_wsocket.moc"
