// One TCP connection on the system's sockets, watched by Qt's event loop: a call we make, or a
// caller a listener accepted.
#pragma once

#include "SocketEvents.h"
#include "SocketSystem.h"
#include "TcpListener.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

// How a connection notices a peer that has vanished without a word (a sleeping laptop, a lost
// Wi-Fi, a NAT that forgot us): TCP keepalive probes an idle connection after KeepIdle seconds,
// every KeepInterval seconds, KeepCount times, and bytes or probes left unanswered for
// UserTimeout ms end the connection. A live peer's system answers the probes however long its
// user thinks.
struct TDeadPeerLimits {
    int KeepIdle = 30;     // s
    int KeepInterval = 10; // s
    int KeepCount = 6;
    unsigned UserTimeout = 90000; // ms
};

// Everything on the GUI thread; the notifications come as TEventSource raises them.
//
// - OnSessionClosed comes exactly once for every connection that ends: the peer closed or reset
//   it, we closed it (Close, or Take over it), or an attempt failed (OnSessionConnected with the
//   error first; if a handler starts a new Connect or Take before the closed event of the failed
//   attempt came, that one is raised first, inside the call). Close() raises it synchronously,
//   before it returns, also when called from inside a handler; an ending seen from the network
//   raises it from the event loop, after the bytes still waiting have been offered to
//   OnDataAvailable. State() stays Connected until the moment OnSessionClosed is raised.
// - OnDataAvailable comes when new bytes arrive, and again on a later turn of the event loop
//   after any Receive that left bytes unread. A handler that reads nothing is not called again
//   until more bytes arrive, so nothing spins while a host lets data wait.
//
// What a peer on the internet cannot do to it:
// - Fill our memory: at most ReadBufferSize received bytes are held; beyond that nothing is read
//   and TCP holds the peer back. Nor is anything read while more than SendBacklogLimit of our own
//   bytes wait for a peer that does not read them.
// - Lose our answer by half-closing: a peer that has finished sending is still served; its
//   connection ends (OnSessionClosed) once everything it sent has been offered, and what we
//   sent still goes out after Close, for at most LingerTime (Linger.h), however slowly the peer
//   reads it.
// - Hold a game open by vanishing: see TDeadPeerLimits.
// - Pile up our bytes by not reading: past SendLimit of unsent bytes the connection is given up.
//
// EndReason() says, in a sentence for the log, why the last connection ended when it was not an
// ordinary close: the peer stopped answering, or stopped reading.
class TTcpConnection : public TEventSource {
    Q_OBJECT
public:
    using TEvent = std::function<void(TTcpConnection* sender, int error)>;
    enum TState { Closed, Connecting, Connected };
    Q_ENUM(TState)

    explicit TTcpConnection(QObject* owner = nullptr);
    ~TTcpConnection() override;

    // A connection attempt without answer gives up after this many milliseconds with
    // WSAETIMEDOUT; 0 leaves it to the system. The default is the usual Windows wait.
    int ConnectTimeout = 21000;
    // For every connection from the next Connect or Take on.
    TDeadPeerLimits DeadPeer;

    TState State() const { return FState; }

    // Starts connecting to an address (IPv6 with or without brackets) at port; names are looked
    // up first (THostLookup). The outcome comes as OnSessionConnected(0), or
    // OnSessionConnected(error) followed by OnSessionClosed, even for an immediate failure.
    // Throws when it cannot even start (no address, port 0, already connected).
    void Connect(const QString& address, quint16 port);
    // The same for what a lookup found: its first IPv4 address is tried first, then its first
    // IPv6 address if that one cannot connect. Each attempt has ConnectTimeout; when all fail,
    // the error is the first one's.
    void Connect(const std::vector<QHostAddress>& addresses, quint16 port);
    // Takes over an accepted caller: State() becomes Connected. A connection still open is
    // closed first, with its OnSessionClosed inside this call. The call is hung up when it is
    // refused (WSAENOTSOCK for what is no stream socket).
    void Take(TAcceptedCall call);

    // Queues the bytes and returns at once; lines go out in the order sent. Throws
    // ESocketException (WSAENOTCONN, "Socket is not connected") unless State() is Connected.
    // Bytes sent after the peer has gone, before OnSessionClosed arrives, are dropped.
    int SendStr(const QByteArray& data);
    int SendStr(const std::string& data);
    int SendStr(const char* data);
    // Copies at most size waiting bytes into buffer and returns their number: 0 when none wait,
    // -1 without a connection.
    int Receive(char* buffer, int size);
    // Bytes received and not yet read.
    int RcvdCount() const { return int(FIn.Size()); }
    // The connection has been reset or has failed on the network side: nothing can be sent any
    // more and OnSessionClosed is on its way. Gone() is emitted at that moment, also while one of
    // the connection's handlers runs (a question box waiting for its user, say).
    bool ConnectionGone() const { return FState == Connected && FLink == TLink::Ended; }
    // The peer's address, IPv4 dotted (also when it came over IPv6 as a mapped address);
    // empty without a connection. For an accepted caller it is the address it called from, also
    // when it has hung up since.
    QString GetPeerAddr() const { return FState == Connected ? FPeerAddr : QString(); }
    // Why the connection that ended last was given up by us or the network, for the log; empty
    // after an ordinary close by either side. Valid from its OnSessionClosed on, until the next
    // connection starts.
    QString EndReason() const { return FEndReason; }

    // Ends the connection or the attempt (OnSessionClosed at once, see above). Bytes already sent
    // still go out before the connection is shut down. Does nothing more on a closed one.
    void Close();

    TEvent OnSessionConnected;
    TEvent OnDataAvailable;
    // The peer has sent its last byte and everything it sent has been offered: what is sent now
    // still reaches a peer that reads on. OnSessionClosed follows.
    TEvent OnPeerFinished;
    TEvent OnSessionClosed;

    static constexpr int ReadBufferSize = 32 * 1024;
    static constexpr int SendBacklogLimit = 64 * 1024;
    static constexpr int SendLimit = 256 * 1024;

signals:
    void Gone();

protected:
    bool Due() const override;
    void RaiseDue() override;

private:
    // Where the connection, or the attempt at one, stands on the network side. What the host has
    // been told is State(); the notifications still owed are the F...Owed members.
    enum class TLink {
        None,         // no connection, no attempt
        Connecting,   // waiting for the outcome of connect()
        Open,         // both ways open
        PeerFinished, // the peer has sent its last byte: nothing more is read, ours still goes
        Ended         // reset, failed or given up: nothing more goes either way
    };
    // The notification due first, the one decision behind Due and RaiseDue.
    enum class TNotice { None, Connected, Failed, Data, Finished, Ended, Closed };
    TNotice Next() const;

    bool Live() const { return FLink == TLink::Open || FLink == TLink::PeerFinished; }
    bool RaiseOwedClose();
    void Begin(TState state);
    void Attach(int fd);
    void ConnectNext();
    void CloseAttempt();
    void ConnectDone();
    void EndAttempt(int error);
    void Opened();
    void ReadSome();
    void WriteSome();
    void SetGone(int systemError);
    void GiveUp(int errorCode, const QString& reason);
    void UpdateNotifiers();
    void WatchForReset();
    void DropConnection();
    void RaiseClosed();

    TLink FLink = TLink::None;
    TState FState = Closed;
    int FFd = -1; // the connection or attempt, while there is one
    QSocketNotifier* FReadNotifier = nullptr;
    QSocketNotifier* FWriteNotifier = nullptr;
    sockets::TByteQueue FIn;  // received, not yet read
    sockets::TByteQueue FOut; // sent by the host, not yet taken by the system
    QTimer* FWatchTimer;      // looks for a reset while nothing is being read
    QTimer* FConnectTimer;
    std::vector<QHostAddress> FTargets; // the addresses still to try, in order
    quint16 FTargetPort = 0;
    unsigned FUserTimeout = 0; // of the connection under way, for its end reason
    QString FPeerAddr;

    bool FConnectOwed = false; // connected, OnSessionConnected(0) still to raise
    bool FFinishTold = false;  // OnPeerFinished came for the current connection
    bool FClosedOwed = false;  // the current or last connection has not had its OnSessionClosed
    int FCloseError = 0;
    bool FDataWanted = false;
    int FLastError = 0;
    QString FGiveUpReason; // why we gave up the connection that is ending
    QString FEndReason;    // the same for the last connection that ended
};
