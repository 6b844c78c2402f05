#include "main.h"

#include "about.h"
#include "Forms.h"
#include "WindowParts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScopeGuard>

namespace {
const QString Title = QStringLiteral("Korvane 1.0 by Drummel");
const QString GameRulesPage = QStringLiteral("gamerules/gamerules.html");
} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), CliWSocket(new TWSocket(this)), TmpWSocket(new TWSocket(this)),
      SrvWSocket(new TWSocket(this)), GoToWeb1(new TGoToWeb(this)),
      PortMapping1(new TPortMapping(this)) {
    setupUi(this);
    FLog = std::make_unique<TLogPane>(Memo1);
    FCaptured = std::make_unique<TCapturedPieces>(*Xiangqi1, PaintBox1, PaintBox2);
    SetUpFixedWindow(*this, *Memo1);
    move(298, 217);
    CliWSocket->setObjectName(QStringLiteral("CliWSocket"));
    TmpWSocket->setObjectName(QStringLiteral("TmpWSocket"));
    SrvWSocket->setObjectName(QStringLiteral("SrvWSocket"));
    GoToWeb1->setObjectName(QStringLiteral("GoToWeb1"));
    PortMapping1->setObjectName(QStringLiteral("PortMapping1"));
    PortMapping1->OnReport = [this](const QString& line) { Log(line); };
    FBusyCallers.OnReport = [this](const QString& line) { Log(line); };
    GoToWeb1->Url = QStringLiteral("gamerules\\gamerules.html");

    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(miNew, &QAction::triggered, this, &TForm1::miNewClick);
    connect(miUndo, &QAction::triggered, this, &TForm1::miUndoClick);
    connect(Cartoon1, &QAction::triggered, this, &TForm1::Cartoon1Click);
    connect(Chinese1, &QAction::triggered, this, &TForm1::Chinese1Click);
    connect(miServer, &QAction::triggered, this, &TForm1::miServerClick);
    connect(miClient, &QAction::triggered, this, &TForm1::miClientClick);
    connect(Red1, &QAction::triggered, this, &TForm1::Red1Click);
    connect(Green1, &QAction::triggered, this, &TForm1::Green1Click);
    connect(miRouter, &QAction::toggled, PortMapping1, &TPortMapping::SetAsking);
    connect(Gamerules1, &QAction::triggered, this, &TForm1::Gamerules1Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
    connect(bConnect, &QPushButton::clicked, this, &TForm1::bConnectClick);
    connect(bDisconnect, &QPushButton::clicked, this, &TForm1::bDisconnectClick);
    connect(bSend, &QPushButton::clicked, this, &TForm1::bSendClick);
    eMessage->installEventFilter(this);

    using namespace std::placeholders;
    Xiangqi1->OnCheck = std::bind(&TForm1::Xiangqi1Check, this, _1, _2);
    Xiangqi1->OnMate = std::bind(&TForm1::Xiangqi1Mate, this, _1, _2, _3);
    Xiangqi1->OnCapture = std::bind(&TForm1::Xiangqi1Capture, this, _1, _2, _3, _4);
    Xiangqi1->OnMove = std::bind(&TForm1::Xiangqi1Move, this, _1, _2, _3);
    Xiangqi1->OnPreviousMove = std::bind(&TForm1::Xiangqi1PreviousMove, this, _1);
    Xiangqi1->OnResurrect = std::bind(&TForm1::Xiangqi1Resurrect, this, _1, _2);
    Xiangqi1->OnPieceSetChange = std::bind(&TForm1::Xiangqi1PieceSetChange, this, _1, _2);
    pbTurnRed->OnPaint = std::bind(&TForm1::pbTurnRedPaint, this, _1);
    pbTurnGreen->OnPaint = std::bind(&TForm1::pbTurnGreenPaint, this, _1);

    for (TWSocket* s : {CliWSocket, TmpWSocket, SrvWSocket}) {
        s->Proto = QStringLiteral("tcp");
        s->MultiThreaded = false;
    }
    SrvWSocket->OnSessionAvailable = std::bind(&TForm1::SrvWSocketSessionAvailable, this, _1, _2);
    CliWSocket->OnDnsLookupDone = std::bind(&TForm1::CliWSocketDnsLookupDone, this, _1, _2);
    CliWSocket->OnSessionConnected = std::bind(&TForm1::CliWSocketSessionConnected, this, _1, _2);
    CliWSocket->OnSessionClosed = std::bind(&TForm1::CliWSocketSessionClosed, this, _1, _2);
    CliWSocket->OnDataAvailable = std::bind(&TForm1::CliWSocketDataAvailable, this, _1, _2);
    FSilenceTimer.setSingleShot(true);
    connect(&FSilenceTimer, &QTimer::timeout, this, &TForm1::SilenceTimeout);
    FormCreate();
}

TForm1::~TForm1() {
    // No socket event may reach a window that is going away.
    for (TWSocket* s : {CliWSocket, TmpWSocket, SrvWSocket}) {
        s->OnSessionAvailable = nullptr;
        s->OnDnsLookupDone = nullptr;
        s->OnSessionConnected = nullptr;
        s->OnSessionClosed = nullptr;
        s->OnDataAvailable = nullptr;
    }
    PortMapping1->OnReport = nullptr;
    FBusyCallers.OnReport = nullptr;
    FormDestroy();
}

void TForm1::FormCreate() {
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    GoToWeb1->Url = folder + QString(GoToWeb1->Url).replace(QLatin1Char('\\'), QLatin1Char('/'));
    FCaptured->Clear();
    FTurnBitmap = std::make_unique<TBitmap>();
    FTurnBitmap->LoadFromResourceName(QStringLiteral("TurnBMP"));
    const TColor windowColor = palette().color(QPalette::Window).rgb();
    pbTurnRed->Canvas.Brush.Color = windowColor;
    pbTurnGreen->Canvas.Brush.Color = windowColor;
    FLocalName = QStringLiteral("Local");
    FRemoteName = QStringLiteral("Remote");
    ApplyState();
    try {
        StartServer();
    } catch (const std::exception& e) {
        // The window comes up all the same, with nothing listening.
        ShowException(e);
    }
}

void TForm1::FormDestroy() {
    FTurnBitmap.reset();
    FCaptured->Clear();
}

void TForm1::Log(const QString& line) {
    FLog->Append(line);
}

// Only a game's connection is sent to. A failed send (the connection ended under a move) is one
// log line, never an exception out of a board event.
void TForm1::Send(const std::string& line) {
    if (FSession.Phase != TPhase::InGame)
        return;
    try {
        CliWSocket->SendStr(QByteArray::fromStdString(line));
    } catch (const ESocketException& e) {
        Log(QStringLiteral("Could not send to the other player: ") + e.Message());
    }
}

bool TForm1::SetMenuEnabled(QMenu* menu, bool enabled) {
    menu->menuAction()->setEnabled(enabled);
    return enabled;
}

// Once until the user looks: a flood of chat in the back costs one request, not one per line.
void TForm1::CallForAttention() {
    if (isActiveWindow() || FAttentionAsked)
        return;
    FAttentionAsked = true;
    QApplication::alert(this);
    // X11 holds the request until the program next draws, which a minimised window never does.
    QGuiApplication::sync();
}

// Every control, tick and the board's Playing follow from the session state, here alone.
// `toMove` names the side to move when the board has not passed the turn yet (inside its move
// events).
void TForm1::ApplyState(std::optional<TPlayerColor> toMove) {
    const TControls c = ControlsFor(FSession);
    bConnect->setEnabled(c.Connect);
    bDisconnect->setEnabled(c.Disconnect);
    eServer->setEnabled(c.ServerName);
    eName->setEnabled(c.PlayerName);
    bSend->setEnabled(c.Send);
    eMessage->setEnabled(c.Send);
    miNew->setEnabled(c.NewGame);
    miUndo->setEnabled(c.Undo);
    SetMenuEnabled(miActAs, c.ActAs);
    SetMenuEnabled(miColor, c.Color);
    miServer->setChecked(c.ServerTicked);
    miClient->setChecked(!c.ServerTicked);
    Red1->setChecked(c.RedTicked);
    Green1->setChecked(!c.RedTicked);
    Xiangqi1->SetPlaying(MayPlay(FSession, toMove.value_or(Xiangqi1->Turn())));
}

void TForm1::StartServer() {
    FSession.Role = TRole::Server;
    SrvWSocket->Port = QString::number(GamePort);
    SrvWSocket->Addr = QStringLiteral("::"); // every address, IPv4 and IPv6
    try {
        SrvWSocket->Listen();
        PortMapping1->Open(GamePort);
    } catch (const ESocketException& e) {
        if (e.ErrorCode() != WSAEADDRINUSE) {
            ApplyState();
            throw;
        }
        Log(QStringLiteral("Pellumo already running as server"));
        BecomeClient();
        Log(QStringLiteral("Switched to client mode"));
    }
    ApplyState();
}

void TForm1::BecomeClient() {
    FSession.Role = TRole::Client;
    SrvWSocket->Close();
    PortMapping1->Close();
    ApplyState();
}

void TForm1::StartNewGame() {
    Log(QStringLiteral("Starting a new game"));
    FCaptured->Clear();
    FCaptured->Repaint();
    Xiangqi1->NewGame();
    pbTurnRed->show();
    pbTurnGreen->hide();
    // A new game answers whatever we had asked; its answer may still come.
    if (FSession.Asked != TAsked::None)
        ++FConn.Unawaited[int(FSession.Asked)];
    FSession.Asked = TAsked::None;
    FSession.GameOver = false;
    ApplyState();
}

void TForm1::UpdateCaption() {
    // "[*]" in a title is Qt's modified mark; a name's brackets are shown as typed.
    auto plain = [](QString name) {
        return name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    };
    if (FSession.Phase == TPhase::InGame)
        setWindowTitle(plain(ShownName(FLocalName)) + QStringLiteral("(local) vs ") +
                       plain(ShownName(FRemoteName)) + QStringLiteral("(remote) - ") + Title);
    else
        setWindowTitle(Title);
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FAttentionAsked = false;
    QMainWindow::changeEvent(event);
}

// A window that goes away declines the question it was asked: nobody is left to answer it.
void TForm1::closeEvent(QCloseEvent* event) {
    if (FQuestion)
        FQuestion->done(QMessageBox::No);
    QMainWindow::closeEvent(event);
}

void TForm1::miNewClick() {
    if (!ControlsFor(FSession).NewGame)
        return;
    Log(QStringLiteral("Requesting new game ..."));
    FSession.Asked = TAsked::NewGame;
    Send(BuildCommand(ncNewGameRequest));
    ApplyState();
}

void TForm1::miUndoClick() {
    if (!ControlsFor(FSession).Undo || Xiangqi1->Turn() != TXiangqi::OtherPlayer(FSession.MyColor))
        return;
    FSession.Asked = TAsked::Undo;
    Send(BuildCommand(ncUndoRequest));
    Log(QStringLiteral("Undo requested ..."));
    ApplyState();
}

void TForm1::Cartoon1Click() {
    ChoosePieceSet(*Xiangqi1, Cartoon1, psCartoon);
}

void TForm1::Chinese1Click() {
    ChoosePieceSet(*Xiangqi1, Chinese1, psChinese);
}

void TForm1::miServerClick() {
    if (FSession.Role == TRole::Server || FSession.Phase == TPhase::InGame) {
        ApplyState(); // the tick goes back where the role is
        return;
    }
    if (FSession.Phase != TPhase::Idle) {
        // Never client and server at once: the attempt ends before the port is opened.
        Log(QStringLiteral("Connection attempt cancelled"));
        EndAttempt();
    }
    if (SrvWSocket->State() != wsListening)
        StartServer();
    else
        FSession.Role = TRole::Server;
    ApplyState();
}

void TForm1::miClientClick() {
    if (FSession.Role == TRole::Client || FSession.Phase == TPhase::InGame) {
        ApplyState();
        return;
    }
    BecomeClient();
}

void TForm1::Red1Click() {
    if (ControlsFor(FSession).Color)
        FSession.MyColor = pcRed;
    ApplyState();
}

void TForm1::Green1Click() {
    if (ControlsFor(FSession).Color)
        FSession.MyColor = pcGreen;
    ApplyState();
}

void TForm1::Gamerules1Click() {
    OpenLink(this, *GoToWeb1, false);
}

void TForm1::About1Click() {
    if (AboutBox)
        AboutBox->exec();
}

void TForm1::bConnectClick() {
    if (FSession.Role != TRole::Client || FSession.Phase != TPhase::Idle)
        return;
    FSession.Phase = TPhase::Resolving;
    ApplyState();
    try {
        CliWSocket->DnsLookup(eServer->text());
    } catch (const ESocketException& e) {
        // Refused at once (an empty name): say so, then let the user type a name again.
        FSession.Phase = TPhase::Idle;
        ApplyState();
        ShowErrorBox(e.Message());
    }
}

void TForm1::CliWSocketDnsLookupDone(QObject*, int Error) {
    if (FSession.Phase != TPhase::Resolving)
        return; // the attempt it belonged to has ended
    if (Error != 0) {
        Log(QStringLiteral("Server name unknown"));
        FSession.Phase = TPhase::Idle;
        ApplyState();
        return;
    }
    if (SrvWSocket->State() == wsListening &&
        (CliWSocket->DnsResult == QLatin1String("127.0.0.1") ||
         CliWSocket->DnsResult == QLatin1String("::1"))) {
        Log(QStringLiteral("Your are trying to connect to yourself !"));
        FSession.Phase = TPhase::Idle;
        ApplyState();
        return;
    }
    CliWSocket->Addr = CliWSocket->DnsResult;
    CliWSocket->Port = QString::number(PortToCall);
    FSession.Phase = TPhase::Connecting;
    ApplyState();
    CliWSocket->Connect();
}

void TForm1::CliWSocketSessionConnected(QObject*, int Error) {
    if (FSession.Phase != TPhase::Connecting)
        return;
    if (Error != 0) {
        if (Error == WSAECONNREFUSED)
            Log(QStringLiteral("No server available"));
        else
            Log(QStringLiteral("Can't connect, error #") + QString::number(Error));
        return; // the closed event follows and ends the attempt
    }
    Log(QStringLiteral("Connected"));
    BeginSession(CliWSocket->GetPeerAddr());
}

// Both roles: names go out, the server's colour too, and a new game starts on each side.
void TForm1::BeginSession(const QString& peerAddress) {
    FRecv.Clear(); // nothing of an earlier connection joins this one
    FConn = {};
    FConn.PeerAddress = peerAddress;
    FSession.Phase = TPhase::InGame;
    FSession.Asked = TAsked::None;
    FSession.Question = false;
    FLocalName = eName->text();
    Send(BuildPlayerName(FLocalName.toLocal8Bit().toStdString()));
    if (FSession.Role == TRole::Server) {
        FConn.ColorAgreed = true; // the server chooses its own colour
        Send(BuildServerColor(char('0' + FSession.MyColor)));
        FSilenceTimer.start(SilentCallerTime);
    } else {
        FSession.MyColor = pcGreen; // until the server's colour comes
    }
    UpdateCaption();
    StartNewGame();
}

void TForm1::SrvWSocketSessionAvailable(QObject*, int) {
    const TSocket caller = SrvWSocket->Accept();
    if (caller == INVALID_SOCKET)
        return;
    const QString address = TWSocket::CallerAddress(caller);
    if (FSession.Phase == TPhase::InGame || FSession.Role != TRole::Server || HeldOff(address)) {
        TmpWSocket->Dup(caller);
        TurnAway();
        return;
    }
    CliWSocket->Dup(caller);
    Log(QStringLiteral("Connected with ") + address);
    BeginSession(address);
}

void TForm1::TurnAway() {
    FBusyCallers.Note(TmpWSocket->GetPeerAddr());
    try {
        TmpWSocket->SendStr(QByteArrayLiteral("Busy ! Try later...\r\n"));
    } catch (const ESocketException&) {
        // the caller has gone already; nothing to tell it
    }
    TmpWSocket->Close();
}

void TForm1::HoldOff(const QString& address) {
    if (!address.isEmpty())
        FHeldOff.insert(address, QDeadlineTimer(HoldOffTime));
}

bool TForm1::HeldOff(const QString& address) {
    for (auto i = FHeldOff.begin(); i != FHeldOff.end();)
        i = i->hasExpired() ? FHeldOff.erase(i) : std::next(i);
    return FHeldOff.contains(address);
}

void TForm1::SilenceTimeout() {
    if (FSession.Phase != TPhase::InGame || FConn.HeardFromPeer)
        return;
    Log(QStringLiteral("Hung up on ") + FConn.PeerAddress +
        QStringLiteral(", which sent nothing, not even a name"));
    HoldOff(FConn.PeerAddress);
    CliWSocket->Close();
}

// A lookup or connection attempt ends here as if the user had pressed Disconnect.
void TForm1::EndAttempt() {
    CliWSocket->CancelDnsLookup();
    CliWSocket->Close(); // an attempt under way raises its closed event in here
    if (FSession.Phase != TPhase::Idle)
        CliWSocketSessionClosed(CliWSocket, 0);
}

void TForm1::bDisconnectClick() {
    switch (FSession.Phase) {
    case TPhase::Idle:
        return;
    case TPhase::Resolving:
    case TPhase::Connecting:
        EndAttempt();
        return;
    case TPhase::InGame:
        // The player sent away must not take the seat straight back.
        if (FSession.Role == TRole::Server)
            HoldOff(FConn.PeerAddress);
        CliWSocket->Close();
        if (FSession.Phase != TPhase::Idle)
            CliWSocketSessionClosed(CliWSocket, 0);
        return;
    }
}

void TForm1::CliWSocketSessionClosed(QObject*, int) {
    if (FSession.Phase == TPhase::Idle)
        return; // an attempt already ended by the window itself
    FSession.Phase = TPhase::Idle;
    FSession.Asked = TAsked::None;
    FSilenceTimer.stop();
    FRecv.Clear();
    if (FQuestion)
        FQuestion->done(QMessageBox::No); // nobody could hear the answer
    UpdateCaption();
    ApplyState();
    if (const QString why = CliWSocket->EndReason(); !why.isEmpty())
        Log(QStringLiteral("System> ") + why);
    Log(QStringLiteral("Disconnected"));
    CallForAttention();
}

void TForm1::bSendClick() {
    if (!ControlsFor(FSession).Send)
        return;
    const QString text = eMessage->text();
    Send(BuildChat(text.toLocal8Bit().toStdString()));
    Log(FLocalName + QStringLiteral("> ") + text);
    // setText, not clear: clearing is an edit the line keeps for undo, with every character of a
    // pasted line, and a few long pastes grow that history by hundreds of megabytes.
    eMessage->setText(QString());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == eMessage && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            bSend->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::CliWSocketDataAvailable(QObject*, int) {
    // While a question box is open the lines already read wait in the assembler and new bytes
    // wait in the socket; the outer call picks them up when the box closes.
    if (FHandlingLines || FSession.Phase != TPhase::InGame)
        return;
    // A flood is worked off in slices of a few milliseconds, with its log lines shown once per
    // slice, so the window goes on painting and answering in between.
    const auto batch = FLog->Hold();
    QElapsedTimer slice;
    slice.start();
    do {
        const int n = CliWSocket->Receive(FRecv.WritePtr(), FRecv.FreeSpace());
        if (n <= 0)
            return;
        FRecv.Commit(n);
        HandleLines();
    } while (slice.elapsed() < 20 && FSession.Phase == TPhase::InGame);
}

void TForm1::HandleLines() {
    FHandlingLines = true;
    const auto done = qScopeGuard([this] { FHandlingLines = false; });
    std::string line;
    bool overlong = false;
    // A line's handler may end the session; what is left belonged to it.
    while (FSession.Phase == TPhase::InGame && FRecv.NextLine(line, overlong)) {
        FConn.HeardFromPeer = true;
        if (overlong)
            Log(QStringLiteral("Dropped a line from ") + FRemoteName +
                QStringLiteral(" that was too long"));
        else
            HandleLine(line);
    }
}

TPlayerColor TForm1::LastMover() const {
    return TXiangqi::OtherPlayer(Xiangqi1->Turn());
}

void TForm1::HandleLine(const std::string& line) {
    const TParsedLine p = ParseLine(line);
    switch (p.Kind) {
    case lkChat:
        Log(FRemoteName + QStringLiteral("> ") + OneLine(QString::fromLocal8Bit(p.Text)));
        CallForAttention();
        return;
    case lkMalformed:
        return; // a broken payload is dropped; the lines after it go on
    case lkUnknown:
        Log(QStringLiteral("Received unknown command from ") + FRemoteName);
        return;
    case lkCommand:
        HandleCommand(p);
        return;
    }
}

// A question to the user beside the window, which stays usable (Disconnect, Exit, chat) while
// the board and the requests wait. It is declined by itself when the connection or the window
// goes while it is open: then nobody could hear the answer.
bool TForm1::AskPeer(const QString& caption, const QString& question) {
    if (CliWSocket->ConnectionGone())
        return false;
    FLog->Flush();
    QMessageBox box(QMessageBox::Question, caption,
                    ShownName(FRemoteName) + question + QStringLiteral("\r\nDo you accept ?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::NonModal);
    connect(CliWSocket, &TWSocket::Gone, &box, [&box] { box.done(QMessageBox::No); });
    QEventLoop loop;
    connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    FQuestion = &box;
    FSession.Question = true;
    ApplyState();
    box.show();
    if (box.isVisible())
        loop.exec(QEventLoop::DialogExec);
    FQuestion = nullptr;
    FSession.Question = false;
    ApplyState();
    return box.result() == QMessageBox::Yes && FSession.Phase == TPhase::InGame &&
           !CliWSocket->ConnectionGone();
}

// An answer counts only when it answers our own request that is still open.
bool TForm1::TakeAnswer(TAsked kind) {
    if (FSession.Asked == kind) {
        FSession.Asked = TAsked::None;
        return true;
    }
    int& late = FConn.Unawaited[int(kind)];
    if (late > 0) {
        --late; // a new game answered our request before the peer did
        return false;
    }
    if (!FConn.AnswerDropLogged)
        Log(QStringLiteral("Dropped an answer from ") + FRemoteName +
            QStringLiteral(" to a question not asked"));
    FConn.AnswerDropLogged = true;
    return false;
}

// One box per request and move: asked again before anybody moved, the answer stays the same.
bool TForm1::RepeatedRequest(TAsked kind) {
    if (FConn.AnsweredAt[int(kind)] != FConn.Moves)
        return false;
    if (!FConn.RepeatLogged)
        Log(QStringLiteral("Declined a request that ") + FRemoteName +
            QStringLiteral(" repeated before a move"));
    FConn.RepeatLogged = true;
    return true;
}

void TForm1::ServerColorReceived(int digit) {
    if (FSession.Role != TRole::Client || FConn.ColorAgreed) {
        // Taken at any other time, it would let the peer move our user's own pieces.
        if (!FConn.ColorDropLogged)
            Log(QStringLiteral("Dropped a colour change from ") + FRemoteName);
        FConn.ColorDropLogged = true;
        return;
    }
    FConn.ColorAgreed = true;
    FSession.MyColor = TXiangqi::OtherPlayer(TPlayerColor(digit));
    ApplyState();
}

void TForm1::HandleCommand(const TParsedLine& p) {
    const TPlayerColor peer = TXiangqi::OtherPlayer(FSession.MyColor);
    switch (p.Command) {
    case ncMove:
        if (Xiangqi1->Turn() == peer && Xiangqi1->MovePiece({p.StartX, p.StartY}, {p.EndX, p.EndY}))
            CallForAttention();
        break;
    case ncNewGameAccepted:
        if (TakeAnswer(TAsked::NewGame))
            StartNewGame();
        break;
    case ncNewGameRequest: {
        if (RepeatedRequest(TAsked::NewGame)) {
            Send(BuildCommand(ncNewGameDeclined));
            break;
        }
        CallForAttention();
        const bool yes = AskPeer(QStringLiteral("New game request"),
                                 QStringLiteral(" wants to start a new game."));
        FConn.AnsweredAt[int(TAsked::NewGame)] = FConn.Moves;
        if (yes) {
            Send(BuildCommand(ncNewGameAccepted));
            StartNewGame(); // answers a request of ours too
        } else {
            Send(BuildCommand(ncNewGameDeclined));
        }
        break;
    }
    case ncNewGameDeclined:
        if (TakeAnswer(TAsked::NewGame)) {
            Log(QStringLiteral("New game declined."));
            ApplyState();
        }
        break;
    case ncUndoAccepted:
        // Only our own last move is taken back, so both boards stay the same.
        if (TakeAnswer(TAsked::Undo)) {
            if (Xiangqi1->CurrentMove() > 0 && LastMover() == FSession.MyColor)
                Xiangqi1->PreviousMove();
            ApplyState();
        }
        break;
    case ncUndoRequest: {
        // A request that crossed a move, or came before the peer moved at all, is declined at once.
        if (Xiangqi1->CurrentMove() == 0 || LastMover() != peer || RepeatedRequest(TAsked::Undo)) {
            Send(BuildCommand(ncUndoDeclined));
            break;
        }
        CallForAttention();
        const bool yes = AskPeer(QStringLiteral("Undo request"),
                                 QStringLiteral(" wants to replay his/her last move."));
        FConn.AnsweredAt[int(TAsked::Undo)] = FConn.Moves;
        // The board may have changed while the box was open.
        if (yes && Xiangqi1->CurrentMove() > 0 && LastMover() == peer) {
            Send(BuildCommand(ncUndoAccepted));
            Xiangqi1->PreviousMove();
            ApplyState();
        } else {
            Send(BuildCommand(ncUndoDeclined));
        }
        break;
    }
    case ncUndoDeclined:
        if (TakeAnswer(TAsked::Undo)) {
            Log(QStringLiteral("Undo declined."));
            ApplyState();
        }
        break;
    case ncPlayerName:
        FRemoteName = OneLine(QString::fromLocal8Bit(p.Name));
        UpdateCaption();
        break;
    case ncServerColor:
        ServerColorReceived(p.Digit);
        break;
    }
}

void TForm1::ShowTurn() {
    pbTurnRed->setVisible(Xiangqi1->Turn() == pcRed);
    pbTurnGreen->setVisible(pbTurnRed->isHidden());
}

void TForm1::Xiangqi1Move(QObject*, TPoint StartPos, TPoint EndPos) {
    FConn.ColorAgreed = true;
    ++FConn.Moves;
    FConn.RepeatLogged = false;
    PPieceInfo moved = Xiangqi1->PieceAt(EndPos.X, EndPos.Y);
    if (moved && moved->Color == FSession.MyColor)
        Send(BuildMove(StartPos.X, StartPos.Y, EndPos.X, EndPos.Y));
    // The board passes the turn after this event.
    ApplyState(TXiangqi::OtherPlayer(Xiangqi1->Turn()));
    pbTurnRed->setVisible(Xiangqi1->Turn() == pcGreen);
    pbTurnGreen->setVisible(pbTurnRed->isHidden());
}

void TForm1::Xiangqi1Capture(QObject* Sender, TPoint StartPos, TPoint EndPos,
                             PPieceInfo CapturedPiece) {
    FCaptured->Take(CapturedPiece);
    Xiangqi1Move(Sender, StartPos, EndPos);
}

void TForm1::Xiangqi1Resurrect(QObject*, PPieceInfo) {
    FCaptured->GiveBack();
}

void TForm1::Xiangqi1PreviousMove(QObject*) {
    FSession.GameOver = false; // the side to move has the move just taken back
    Log(QStringLiteral("Undo accepted"));
    ShowTurn(); // the indicators follow the side to move after a take-back
}

void TForm1::Xiangqi1Check(QObject*, TPlayerColor Player) {
    Log(ColorWord(Player) + QStringLiteral(" is in check !"));
}

void TForm1::Xiangqi1Mate(QObject*, TPlayerColor Player, TMateType MateType) {
    Log(ColorWord(TXiangqi::OtherPlayer(Player)) + QStringLiteral(" wins by ") +
        QLatin1String(MateType == mtCheckmate ? "checkmate" : "stalemate") + QStringLiteral(" !"));
    FSession.GameOver = true;
    ApplyState();
}

void TForm1::Xiangqi1PieceSetChange(QObject*, TPieceSet) {
    FCaptured->Repaint();
}

void TForm1::DrawTurn(TPaintBox* box) {
    const QImage& plain = FTurnBitmap->Image();
    if (plain.isNull())
        return;
    box->Canvas.BrushCopy(QRect(0, 0, box->width(), box->height()),
                          FTurnBitmap->Picture(box->Canvas.DevicePixelRatio()), plain.rect(),
                          plain.pixel(0, 0));
}

void TForm1::pbTurnRedPaint(QObject*) {
    DrawTurn(pbTurnRed);
}
void TForm1::pbTurnGreenPaint(QObject*) {
    DrawTurn(pbTurnGreen);
}
