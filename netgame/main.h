// The main window of korvane: the board, the connection to the other player, chat and the log.
#pragma once

#include "BusyCallers.h"
#include "GoToWeb.h"
#include "LogPane.h"
#include "PortMapping.h"
#include "Protocol.h"
#include "Session.h"
#include "ui_main.h"
#include "WindowParts.h"
#include "WSocket.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TTcpConnection* CliWSocket;
    TTcpConnection* TmpWSocket;
    TTcpListener* SrvWSocket;
    THostLookup* CliDnsLookup;
    TGoToWeb* GoToWeb1;
    // Asks the router to forward the game port while this window is the server.
    TPortMapping* PortMapping1;

    // What tests and the about box need to see.
    TPlayerColor MyColor() const { return FSession.MyColor; }
    bool InSession() const { return FSession.Phase == TPhase::InGame; }
    const TSessionState& Session() const { return FSession; }
    const QString& LocalName() const { return FLocalName; }
    const QString& RemoteName() const { return FRemoteName; }
    const std::vector<PPieceInfo>& RedCaptured() const { return FCaptured->Red(); }
    const std::vector<PPieceInfo>& GreenCaptured() const { return FCaptured->Green(); }
    TBusyCallers& BusyCallers() { return FBusyCallers; }

    void StartServer();
    void StartNewGame();
    void UpdateCaption();

    void FormCreate();
    void FormDestroy();
    void Exit1Click();
    void miNewClick();
    void miUndoClick();
    void Cartoon1Click();
    void Chinese1Click();
    void miServerClick();
    void miClientClick();
    void Red1Click();
    void Green1Click();
    void Gamerules1Click();
    void About1Click();
    void bConnectClick();
    void bDisconnectClick();
    void bSendClick();

    void Xiangqi1Move(QObject* Sender, TPoint StartPos, TPoint EndPos);
    void Xiangqi1Capture(QObject* Sender, TPoint StartPos, TPoint EndPos, PPieceInfo CapturedPiece);
    void Xiangqi1Resurrect(QObject* Sender, PPieceInfo Piece);
    void Xiangqi1PreviousMove(QObject* Sender);
    void Xiangqi1Check(QObject* Sender, TPlayerColor Player);
    void Xiangqi1Mate(QObject* Sender, TPlayerColor Player, TMateType MateType);
    void Xiangqi1PieceSetChange(QObject* Sender, TPieceSet NewPieceSet);

    void pbTurnRedPaint(QObject* Sender);
    void pbTurnGreenPaint(QObject* Sender);

    void SrvWSocketSessionAvailable(QObject* Sender, int Error);
    void CliWSocketDnsLookupDone(QObject* Sender, int Error);
    void CliWSocketSessionConnected(QObject* Sender, int Error);
    void CliWSocketSessionClosed(QObject* Sender, int Error);
    void CliWSocketDataAvailable(QObject* Sender, int Error);

    // Set by the about box owner (the program body) so Help, About can show it.
    QDialog* AboutBox = nullptr;

    // A caller that has sent no line this long after it got the game is hung up on (ms).
    int SilentCallerTime = 15000;
    // A caller we sent away is told busy this long (ms), so it cannot take the seat straight back.
    int HoldOffTime = 60000;
    // The port a client calls; a test harness that cannot have 2200 points it elsewhere.
    quint16 PortToCall = GamePort;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Log(const QString& line);
    void Send(const std::string& line);
    void HandleLines();
    void HandleLine(const std::string& line);
    void HandleCommand(const TParsedLine& p);
    bool AskPeer(const QString& caption, const QString& question);
    void ServerColorReceived(int digit);
    void ShowTurn();
    void DrawTurn(TPaintBox* box);
    TPlayerColor LastMover() const;
    bool SetMenuEnabled(QMenu* menu, bool enabled);
    // The taskbar's urgency hint, when the other player acts while this window is in the back.
    void CallForAttention();

    // The session's transitions; each ends by showing the new state.
    void ApplyState(std::optional<TPlayerColor> toMove = std::nullopt);
    void BecomeClient();
    void BeginSession(const QString& peerAddress);
    void EndAttempt();
    bool TakeAnswer(TAsked kind);
    bool RepeatedRequest(TAsked kind);
    void SilenceTimeout();
    void HoldOff(const QString& address);
    bool HeldOff(const QString& address);
    void TurnAway();

    TSessionState FSession;
    QString FLocalName;
    QString FRemoteName; // one line; ShownName bounds it where space is short
    TLineAssembler FRecv;
    std::unique_ptr<TBitmap> FTurnBitmap;
    bool FHandlingLines = false; // a line handler (maybe a question box) is running
    // What one connection has seen so far; cleared when the next one starts.
    struct TConnectionNotes {
        QString PeerAddress;
        bool HeardFromPeer = false;
        // The server's colour is taken once, by the client, before the first move.
        bool ColorAgreed = false;
        bool ColorDropLogged = false;
        bool AnswerDropLogged = false;
        bool RepeatLogged = false;
        int Moves = 0; // made by either side
        // The move count when our user last answered the peer's request of each kind.
        int AnsweredAt[3] = {-1, -1, -1};
        // Answers still to come to our requests that a new game closed before they came.
        int Unawaited[3] = {0, 0, 0};
    } FConn;
    QPointer<QMessageBox> FQuestion; // the peer's question while it is open
    bool FAttentionAsked = false;    // since the window was last active
    QTimer FSilenceTimer;
    QHash<QString, QDeadlineTimer> FHeldOff;
    std::unique_ptr<TLogPane> FLog;
    std::unique_ptr<TCapturedPieces> FCaptured;
    TBusyCallers FBusyCallers;
};
