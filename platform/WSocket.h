// TWSocket: the event-driven TCP socket the network game is written against, on the system's
// sockets watched by Qt's event loop (name lookups through Qt Network).
#pragma once

#include "SysUtils.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;
class TNameLookup;

enum TSocketState {
    wsInvalid,
    wsOpened,
    wsBound,
    wsConnecting,
    wsConnected,
    wsAccepting,
    wsListening,
    wsClosed
};

// An accepted connection as Accept hands it over: the operating system's socket descriptor.
using TSocket = qintptr;
inline constexpr TSocket INVALID_SOCKET = -1;

class TWSocket;
// Every notification: the socket that raised it and a socket error number (0: none).
using TSocketEvent = std::function<void(TWSocket* sender, int error)>;

// Error numbers in the Winsock style the programs log and test.
enum : int {
    WSAEACCES = 10013,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEPROTONOSUPPORT = 10043,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETUNREACH = 10051,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_DATA = 11004
};
// The number for a Qt socket error (a timeout is WSAETIMEDOUT) or a system errno, and the text
// for a number.
int WSocketErrorCode(QAbstractSocket::SocketError error);
int WSocketErrnoCode(int systemError);
QString WSocketErrorDesc(int errorCode);

// Raises this process's soft limit of open descriptors to its hard limit: a server that the
// internet can reach should not run out of them at the usual 1,024.
void RaiseDescriptorLimit();

// One TCP endpoint: a listener or one connection (IPv4 or IPv6), everything on the GUI thread, on
// the system's sockets watched by Qt's event loop.
//
// Timing of the notifications, which a host relies on:
// - Every notification that comes from outside (a caller waiting, connected or failed, data,
//   the peer closing, a lookup's answer) is raised from the event loop, never from inside an
//   operation. The notifications of one socket never nest: while one of its handlers runs,
//   also inside a modal box's loop, the next one waits until that handler has returned.
// - OnSessionClosed comes exactly once for every connection that ends: the peer closed or reset
//   it, we closed it (Close, or Dup over it), or an attempt failed (OnSessionConnected with the
//   error first; if a handler starts a new Connect or Dup before the closed event of the failed
//   attempt came, that one is raised first, inside the call). Close() raises it synchronously,
//   before it returns, also when called from inside a handler; an ending seen from the network
//   raises it from the event loop, after the bytes still waiting have been offered to
//   OnDataAvailable. State() stays wsConnected until the moment OnSessionClosed is raised.
// - OnDataAvailable comes when new bytes arrive, and again on a later turn of the event loop
//   after any Receive that left bytes unread. A handler that reads nothing is not called again
//   until more bytes arrive, so nothing spins while a host lets data wait.
// - A handler may Close or delete its socket; nothing is raised after the socket is destroyed.
//
// What a peer on the internet cannot do to it:
// - Fill our memory: at most ReadBufferSize received bytes are held; beyond that nothing is read
//   and TCP holds the peer back. Nor is anything read while more than SendBacklogLimit of our own
//   bytes wait for a peer that does not read them.
// - Use up our descriptors: at most MaxWaiting accepted callers wait to be taken, a closed
//   connection hands over what was sent for at most LingerTime and at most MaxLingering do so at
//   once (beyond that they are cut at once), and a caller is not kept when fewer than
//   DescriptorReserve descriptors would be left to the rest of the program. When the system has
//   no descriptor to give, accepting pauses briefly instead of trying again and again.
// - Lose our answer by half-closing: a peer that has finished sending is still served; its
//   connection ends (OnSessionClosed) once everything it sent has been offered, and what we
//   sent still goes out, for at most LingerTime, however slowly the peer reads it.
// - Hold a game open by vanishing: TCP keepalive probes an idle connection after KeepIdle
//   seconds, every KeepInterval seconds, and bytes or probes left unanswered for UserTimeout ms
//   end the connection (a sleeping laptop, a lost Wi-Fi, a NAT that forgot us), at most
//   UserTimeout after the peer's last sign of life. A live peer's system answers the probes
//   however long its user thinks.
// - Pile up our bytes by not reading: past SendLimit of unsent bytes the connection is given up.
//
// EndReason() says, in a sentence for the log, why the last connection ended when it was not an
// ordinary close: the peer stopped answering, or stopped reading.
class TWSocket : public QObject {
    Q_OBJECT
public:
    explicit TWSocket(QObject* owner = nullptr);
    ~TWSocket() override;

    // Set before Listen and Connect; kept until changed.
    QString Addr;
    QString Port;                          // decimal; "0" listens on a free port (see LocalPort)
    QString Proto = QStringLiteral("tcp"); // tcp is all there is
    bool MultiThreaded = false; // kept for the host; notifications always come on the GUI thread
    // A connection attempt without answer gives up after this many milliseconds with
    // WSAETIMEDOUT; 0 leaves it to the system. The default is the usual Windows wait.
    int ConnectTimeout = 21000;
    // The first IPv4 address of the last successful lookup, dotted; for a name with IPv6
    // addresses alone, the first of those.
    QString DnsResult;

    TSocketState State() const { return FState; }
    // The port actually listened on, or 0.
    quint16 LocalPort() const;

    // Listens on Addr:Port; throws ESocketException "Error <n> in function Listen: <text>".
    // Addr "::" listens on every address of both families (IPv4 callers are still shown dotted),
    // or of IPv4 alone where the system has no IPv6; "0.0.0.0" or empty on IPv4's alone.
    void Listen();
    // The descriptor of the oldest caller waiting, or INVALID_SOCKET when none is (or the socket
    // does not listen). A caller that nobody takes is hung up when listening stops.
    TSocket Accept();
    // The address an accepted caller called from, dotted for IPv4, as it was when it was
    // accepted (one that has hung up since has no peer address left to ask for); empty for a
    // handle that did not come from Accept.
    static QString CallerAddress(TSocket handle);
    // Takes over an accepted connection: State() becomes wsConnected. A connection the socket
    // still had is closed first, with its OnSessionClosed inside this call, and a lookup still
    // running is dropped, since the socket is connected now.
    void Dup(TSocket handle);

    // Looks up a host name and raises OnDnsLookupDone: 0 with DnsResult set, or an error
    // (WSAHOST_NOT_FOUND). An address (dotted IPv4, or IPv6 with or without brackets) needs no
    // lookup and completes on the next turn of the event loop, never inside this call.
    // An empty name throws "DNS lookup: invalid host name." at once. A new lookup replaces one
    // still running.
    void DnsLookup(const QString& hostName);
    // Drops a lookup still running: no OnDnsLookupDone follows. Close() does this too.
    void CancelDnsLookup();
    bool DnsLookupPending() const { return FDnsActive; }

    // Starts connecting to Addr:Port (Addr an address, IPv6 with or without brackets, or a
    // name). A name's first IPv4 address is tried first, then its first IPv6 address if that
    // one cannot connect; Addr set to the DnsResult of the last lookup goes on to that lookup's
    // IPv6 address the same way. Each attempt has ConnectTimeout; when all fail, the error is
    // the first one's. The outcome comes as OnSessionConnected(0), or
    // OnSessionConnected(error) followed by OnSessionClosed.
    // Throws when it cannot even start (bad port or protocol, already connected or listening).
    void Connect();

    // Queues the bytes and returns at once; lines go out in the order sent. Throws
    // ESocketException (WSAENOTCONN, "Socket is not connected") unless State() is wsConnected.
    // Bytes sent after the peer has gone, before OnSessionClosed arrives, are dropped.
    int SendStr(const QByteArray& data);
    int SendStr(const std::string& data);
    int SendStr(const char* data);
    // Copies at most size waiting bytes into buffer and returns their number: 0 when none wait,
    // -1 without a connection.
    int Receive(char* buffer, int size);
    // Bytes received and not yet read.
    int RcvdCount() const;
    // The connection has been reset or has failed on the network side: nothing can be sent any
    // more and OnSessionClosed is on its way. Gone() is emitted at that moment, also while one of
    // the socket's handlers runs (a question box waiting for its user, say).
    bool ConnectionGone() const { return FState == wsConnected && FLink == TLink::Ended; }
    // The peer's address, IPv4 dotted (also when it came over IPv6 as a mapped address);
    // empty without a connection. For an accepted caller it is the address it called from, also
    // when it has hung up since.
    QString GetPeerAddr() const;
    // Why the connection that ended last was given up by us or the network, for the log; empty
    // after an ordinary close by either side. Valid from its OnSessionClosed on, until the next
    // connection starts.
    QString EndReason() const { return FEndReason; }

    // Stops listening, or ends the connection or the attempt (OnSessionClosed at once, see
    // above), and drops a running lookup. Bytes already sent still go out before the connection
    // is shut down. Does nothing more on a closed socket.
    void Close();

    TSocketEvent OnSessionAvailable;
    TSocketEvent OnDnsLookupDone;
    TSocketEvent OnSessionConnected;
    TSocketEvent OnDataAvailable;
    TSocketEvent OnSessionClosed;
    // The peer has sent its last byte and everything it sent has been offered: what is sent now
    // still reaches a peer that reads on. OnSessionClosed follows.
    TSocketEvent OnPeerFinished;

    static constexpr int ReadBufferSize = 32 * 1024;
    static constexpr int SendBacklogLimit = 64 * 1024;
    static constexpr int MaxWaiting = 8;
    static constexpr int MaxLingering = 16;
    static constexpr int LingerTime = 2000; // ms
    static constexpr int DescriptorReserve = 32;
    static constexpr int SendLimit = 256 * 1024;
    static constexpr int KeepIdle = 30;     // s
    static constexpr int KeepInterval = 10; // s
    static constexpr int KeepCount = 6;
    static constexpr int UserTimeout = 90000; // ms

signals:
    void Gone();

private:
    // Where the connection, or the attempt at one, stands on the network side. What the host has
    // been told is State(); the notifications still owed are the F...Owed members.
    enum class TLink {
        None,         // no connection, no attempt
        Resolving,    // Connect to a host name: waiting for its addresses
        Connecting,   // waiting for the outcome of connect()
        Open,         // both ways open
        PeerFinished, // the peer has sent its last byte: nothing more is read, ours still goes
        Ended         // reset, failed or given up: nothing more goes either way
    };
    // After Close the bytes still owed are flushed by a lingering object of their own (see
    // TLinger in WSocket.cpp), so the socket is free for the next connection at once.

    bool HasConnection() const;
    void Attach(int fd);
    void ConnectNext();
    void CloseAttempt();
    void ConnectDone();
    void EndAttempt(int error);
    void ReadSome();
    void WriteSome();
    void SetGone(int systemError);
    void GiveUp(int errorCode, const QString& reason);
    void UpdateNotifiers();
    void WatchForReset();
    void AcceptSome();
    void PauseAccepting();
    void UpdateListenNotifier();
    void DropConnection();
    void StopListening();
    void RaiseClosed();
    bool Raise(TSocketEvent TWSocket::*slot, int error);
    void PostPump();
    void Pump();
    bool HasPending() const;
    [[noreturn]] void Fail(const char* function, int errorCode) const;

    TLink FLink = TLink::None;
    int FFd = -1; // the connection or attempt, while there is one
    QSocketNotifier* FReadNotifier = nullptr;
    QSocketNotifier* FWriteNotifier = nullptr;
    QByteArray FIn; // received, not yet read: FIn[FInPos..]
    qsizetype FInPos = 0;
    QByteArray FOut; // sent by the host, not yet taken by the system: FOut[FOutPos..]
    qsizetype FOutPos = 0;
    QTimer* FWatchTimer = nullptr;      // looks for a reset while nothing is being read
    std::vector<QHostAddress> FTargets; // Connect: the addresses still to try, in order
    quint16 FTargetPort = 0;

    int FListenFd = -1;
    QSocketNotifier* FListenNotifier = nullptr;
    QTimer* FAcceptTimer = nullptr; // ends the pause after the system refused a descriptor
    QTimer* FConnectTimer = nullptr;
    TSocketState FState = wsClosed;
    QString FPeerAddr;

    struct TWaiting {
        TSocket Handle;
        QString Addr;
    };
    std::deque<TWaiting> FWaiting; // accepted callers not yet taken
    int FAvailableOwed = 0;        // OnSessionAvailable still to raise
    bool FConnectOwed = false;     // connected, OnSessionConnected(0) still to raise
    bool FFinishTold = false;      // OnPeerFinished came for the current connection
    bool FClosedOwed = false;      // the current or last connection has not had its OnSessionClosed
    int FCloseError = 0;
    bool FDataWanted = false;
    int FLastError = 0;
    QString FGiveUpReason; // why we gave up the connection that is ending
    QString FEndReason;    // the same for the last connection that ended

    bool FInEvent = false;
    bool FPumpPosted = false;

    TNameLookup* FNameLookup = nullptr; // Connect's own lookup
    TNameLookup* FDnsLookup = nullptr;  // DnsLookup's
    bool FDnsActive = false;            // a lookup whose OnDnsLookupDone has not been raised
    bool FDnsReady = false;             // its answer is in, OnDnsLookupDone still to raise
    int FDnsError = 0;
    QString FDnsAnswer;
    std::vector<QHostAddress> FDnsFound;     // the answer waiting with FDnsReady
    std::vector<QHostAddress> FDnsAddresses; // of the last successful lookup, for Connect
};
