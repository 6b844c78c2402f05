// The main window of korvane: the board, the connection to the other player, chat and the log.
#pragma once

#include "BusyCallers.h"
#include "GoToWeb.h"
#include "LogPane.h"
#include "PortMapping.h"
#include "Protocol.h"
#include "ui_main.h"
#include "WindowParts.h"
#include "WSocket.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TWSocket* CliWSocket;
    TWSocket* TmpWSocket;
    TWSocket* SrvWSocket;
    TGoToWeb* GoToWeb1;
    // Asks the router to forward the game port while this window is the server.
    TPortMapping* PortMapping1;

    // What tests and the about box need to see.
    TPlayerColor MyColor() const { return FMyColor; }
    bool InSession() const { return FInSession; }
    const QString& LocalName() const { return FLocalName; }
    const QString& RemoteName() const { return FRemoteName; }
    const std::vector<PPieceInfo>& RedCaptured() const { return FCaptured->Red(); }
    const std::vector<PPieceInfo>& GreenCaptured() const { return FCaptured->Green(); }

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    void ClientIdleControls();
    TPlayerColor LastMover() const;
    bool SetMenuEnabled(QMenu* menu, bool enabled);

    bool FInSession = false;
    QString FLocalName;
    QString FRemoteName;
    TPlayerColor FMyColor = pcRed;
    TLineAssembler FRecv;
    std::unique_ptr<TBitmap> FTurnBitmap;
    bool FServerTicked = true;   // mirrors the Act as radio items
    bool FHandlingLines = false; // a line handler (maybe a question box) is running
    // The server's colour is taken once per connection, by the client, before the first move.
    bool FColorExpected = false;
    bool FColorDropLogged = false;
    std::unique_ptr<TLogPane> FLog;
    std::unique_ptr<TCapturedPieces> FCaptured;
    TBusyCallers FBusyCallers;
};
