#include "main.h"

#include "about.h"
#include "Forms.h"
#include "WindowParts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

// A failed send (the connection ended under a move) is one log line, never an exception out of
// a board event.
void TForm1::Send(const std::string& line) {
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

void TForm1::StartServer() {
    SrvWSocket->Port = QString::number(GamePort);
    SrvWSocket->Addr = QStringLiteral("::"); // every address, IPv4 and IPv6
    try {
        SrvWSocket->Listen();
        PortMapping1->Open(GamePort);
    } catch (const ESocketException& e) {
        if (e.ErrorCode() != WSAEADDRINUSE)
            throw;
        Log(QStringLiteral("Pellumo already running as server"));
        miClientClick();
        Log(QStringLiteral("Switched to client mode"));
    }
}

void TForm1::StartNewGame() {
    Log(QStringLiteral("Starting a new game"));
    FCaptured->Clear();
    FCaptured->Repaint();
    Xiangqi1->NewGame();
    pbTurnRed->show();
    pbTurnGreen->hide();
    Xiangqi1->SetPlaying(FMyColor == pcRed);
}

void TForm1::UpdateCaption() {
    // "[*]" in a title is Qt's modified mark; a name's brackets are shown as typed.
    auto plain = [](QString name) {
        return name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    };
    if (FInSession)
        setWindowTitle(plain(FLocalName) + QStringLiteral("(local) vs ") + plain(FRemoteName) +
                       QStringLiteral("(remote) - ") + Title);
    else
        setWindowTitle(Title);
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::miNewClick() {
    Log(QStringLiteral("Requesting new game ..."));
    Send(BuildCommand(ncNewGameRequest));
}

void TForm1::miUndoClick() {
    if (Xiangqi1->Turn() != TXiangqi::OtherPlayer(FMyColor))
        return;
    Send(BuildCommand(ncUndoRequest));
    Log(QStringLiteral("Undo requested ..."));
}

void TForm1::Cartoon1Click() {
    ChoosePieceSet(*Xiangqi1, Cartoon1, psCartoon);
}

void TForm1::Chinese1Click() {
    ChoosePieceSet(*Xiangqi1, Chinese1, psChinese);
}

void TForm1::miServerClick() {
    if (FServerTicked) {
        miServer->setChecked(true);
        return;
    }
    FServerTicked = true;
    miServer->setChecked(true);
    if (SrvWSocket->State() != wsListening)
        StartServer();
    // When port 2200 was taken, StartServer has already chosen the client role; its controls stay.
    if (!FServerTicked)
        return;
    bConnect->setEnabled(false);
    bDisconnect->setEnabled(false);
    eServer->setEnabled(false);
    SetMenuEnabled(miColor, true);
}

void TForm1::miClientClick() {
    if (!FServerTicked) {
        miClient->setChecked(true);
        return;
    }
    FServerTicked = false;
    miClient->setChecked(true);
    SrvWSocket->Close();
    PortMapping1->Close();
    bConnect->setEnabled(true);
    eServer->setEnabled(true);
    SetMenuEnabled(miColor, false);
}

void TForm1::Red1Click() {
    FMyColor = pcRed;
    Red1->setChecked(true);
}

void TForm1::Green1Click() {
    FMyColor = pcGreen;
    Green1->setChecked(true);
}

void TForm1::Gamerules1Click() {
    OpenLink(this, *GoToWeb1, false);
}

void TForm1::About1Click() {
    if (AboutBox)
        AboutBox->exec();
}

void TForm1::ClientIdleControls() {
    bConnect->setEnabled(true);
    bDisconnect->setEnabled(false);
    eServer->setEnabled(true);
}

void TForm1::bConnectClick() {
    bConnect->setEnabled(false);
    bDisconnect->setEnabled(true);
    eServer->setEnabled(false);
    try {
        CliWSocket->DnsLookup(eServer->text());
    } catch (const ESocketException& e) {
        // Refused at once (an empty name): say so, then let the user type a name again.
        ShowErrorBox(e.Message());
        ClientIdleControls();
    }
}

void TForm1::CliWSocketDnsLookupDone(QObject*, int Error) {
    if (Error != 0) {
        Log(QStringLiteral("Server name unknown"));
        ClientIdleControls();
        return;
    }
    if (SrvWSocket->State() == wsListening &&
        (CliWSocket->DnsResult == QLatin1String("127.0.0.1") ||
         CliWSocket->DnsResult == QLatin1String("::1"))) {
        Log(QStringLiteral("Your are trying to connect to yourself !"));
        ClientIdleControls();
        return;
    }
    CliWSocket->Addr = CliWSocket->DnsResult;
    CliWSocket->Port = QString::number(GamePort);
    CliWSocket->Connect();
}

void TForm1::CliWSocketSessionConnected(QObject*, int Error) {
    if (Error != 0) {
        if (Error == WSAECONNREFUSED)
            Log(QStringLiteral("No server available"));
        else
            Log(QStringLiteral("Can't connect, error #") + QString::number(Error));
        return;
    }
    FRecv.Clear(); // nothing of an earlier connection joins this one
    FColorExpected = true;
    FColorDropLogged = false;
    Log(QStringLiteral("Connected"));
    bSend->setEnabled(true);
    eMessage->setEnabled(true);
    SetMenuEnabled(miColor, false);
    SetMenuEnabled(miActAs, false);
    miNew->setEnabled(true);
    miUndo->setEnabled(true);
    eName->setEnabled(false);
    FLocalName = eName->text();
    Send(BuildPlayerName(FLocalName.toLocal8Bit().toStdString()));
    FInSession = true;
    UpdateCaption();
    Green1Click();
    StartNewGame();
}

void TForm1::SrvWSocketSessionAvailable(QObject*, int) {
    if (CliWSocket->State() == wsConnected) {
        TmpWSocket->Dup(SrvWSocket->Accept());
        FBusyCallers.Note(TmpWSocket->GetPeerAddr());
        try {
            TmpWSocket->SendStr(QByteArrayLiteral("Busy ! Try later...\r\n"));
        } catch (const ESocketException&) {
            // the caller has gone already; nothing to tell it
        }
        TmpWSocket->Close();
        return;
    }
    FRecv.Clear();          // nothing of an earlier connection joins this one
    FColorExpected = false; // the server chooses its own colour
    FColorDropLogged = false;
    CliWSocket->Dup(SrvWSocket->Accept());
    bConnect->setEnabled(false);
    bDisconnect->setEnabled(true);
    bSend->setEnabled(true);
    eMessage->setEnabled(true);
    SetMenuEnabled(miColor, false);
    SetMenuEnabled(miActAs, false);
    miUndo->setEnabled(true);
    miNew->setEnabled(true);
    Log(QStringLiteral("Connected with ") + CliWSocket->GetPeerAddr());
    eName->setEnabled(false);
    FLocalName = eName->text();
    Send(BuildPlayerName(FLocalName.toLocal8Bit().toStdString()));
    UpdateCaption();
    FInSession = true;
    Send(BuildServerColor(char('0' + FMyColor)));
    StartNewGame();
}

void TForm1::bDisconnectClick() {
    FInSession = false;
    if (CliWSocket->DnsLookupPending()) {
        // Nothing is connected yet: the lookup is dropped and the client is idle again.
        CliWSocket->CancelDnsLookup();
        CliWSocket->Close();
        CliWSocketSessionClosed(CliWSocket, 0);
        return;
    }
    CliWSocket->Close();
}

void TForm1::CliWSocketSessionClosed(QObject*, int) {
    bDisconnect->setEnabled(false);
    bConnect->setEnabled(!FServerTicked);
    eServer->setEnabled(!FServerTicked);
    bSend->setEnabled(false);
    eMessage->setEnabled(false);
    SetMenuEnabled(miColor, true);
    SetMenuEnabled(miActAs, true);
    miNew->setEnabled(false);
    miUndo->setEnabled(false);
    eName->setEnabled(true);
    FInSession = false;
    UpdateCaption();
    if (const QString why = CliWSocket->EndReason(); !why.isEmpty())
        Log(QStringLiteral("System> ") + why);
    Log(QStringLiteral("Disconnected"));
}

void TForm1::bSendClick() {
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
    if (FHandlingLines)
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
    } while (slice.elapsed() < 20);
}

void TForm1::HandleLines() {
    FHandlingLines = true;
    const auto done = qScopeGuard([this] { FHandlingLines = false; });
    std::string line;
    bool overlong = false;
    while (FRecv.NextLine(line, overlong)) {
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
        Log(FRemoteName + QStringLiteral("> ") + QString::fromLocal8Bit(p.Text));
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

// A question to the peer's user, declined by itself when the peer goes while it is open: then
// nobody could hear the answer.
bool TForm1::AskPeer(const QString& caption, const QString& question) {
    if (CliWSocket->ConnectionGone())
        return false;
    FLog->Flush();
    const TModalResult answer = MessageDlg(
        this, caption, FRemoteName + question + QStringLiteral("\r\nDo you accept ?"),
        mtConfirmation, QMessageBox::Yes | QMessageBox::No, [this](QMessageBox& box) {
            connect(CliWSocket, &TWSocket::Gone, &box, [&box] { box.done(QMessageBox::No); });
        });
    return answer == mrYes && !CliWSocket->ConnectionGone();
}

void TForm1::ServerColorReceived(int digit) {
    if (!FColorExpected) {
        // Taken at any other time, it would let the peer move our user's own pieces.
        if (!FColorDropLogged)
            Log(QStringLiteral("Dropped a colour change from ") + FRemoteName);
        FColorDropLogged = true;
        return;
    }
    FColorExpected = false;
    FMyColor = TXiangqi::OtherPlayer(TPlayerColor(digit));
    Xiangqi1->SetPlaying(FMyColor == pcRed);
}

void TForm1::HandleCommand(const TParsedLine& p) {
    const TPlayerColor peer = TXiangqi::OtherPlayer(FMyColor);
    switch (p.Command) {
    case ncMove:
        if (Xiangqi1->Turn() == peer)
            Xiangqi1->MovePiece({p.StartX, p.StartY}, {p.EndX, p.EndY});
        break;
    case ncNewGameAccepted:
        StartNewGame();
        break;
    case ncNewGameRequest:
        if (AskPeer(QStringLiteral("New game request"),
                    QStringLiteral(" wants to start a new game."))) {
            Send(BuildCommand(ncNewGameAccepted));
            StartNewGame();
        } else {
            Send(BuildCommand(ncNewGameDeclined));
        }
        break;
    case ncNewGameDeclined:
        Log(QStringLiteral("New game declined."));
        break;
    case ncUndoAccepted:
        // Only our own last move is taken back, so both boards stay the same.
        if (Xiangqi1->CurrentMove() > 0 && LastMover() == FMyColor) {
            Xiangqi1->PreviousMove();
            Xiangqi1->SetPlaying(true);
        }
        break;
    case ncUndoRequest:
        // A request that crossed a move, or came before the peer moved at all, is declined at once.
        if (Xiangqi1->CurrentMove() == 0 || LastMover() != peer) {
            Send(BuildCommand(ncUndoDeclined));
            break;
        }
        if (AskPeer(QStringLiteral("Undo request"),
                    QStringLiteral(" wants to replay his/her last move."))) {
            // The board may have changed while the box was open.
            if (Xiangqi1->CurrentMove() > 0 && LastMover() == peer) {
                Send(BuildCommand(ncUndoAccepted));
                Xiangqi1->PreviousMove();
                Xiangqi1->SetPlaying(false);
            } else {
                Send(BuildCommand(ncUndoDeclined));
            }
        } else {
            Send(BuildCommand(ncUndoDeclined));
        }
        break;
    case ncUndoDeclined:
        Log(QStringLiteral("Undo declined."));
        break;
    case ncPlayerName:
        FRemoteName = QString::fromLocal8Bit(p.Name);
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
    FColorExpected = false;
    PPieceInfo moved = Xiangqi1->PieceAt(EndPos.X, EndPos.Y);
    if (moved && moved->Color == FMyColor) {
        Send(BuildMove(StartPos.X, StartPos.Y, EndPos.X, EndPos.Y));
        Xiangqi1->SetPlaying(false);
    } else {
        Xiangqi1->SetPlaying(true);
    }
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
    Log(QStringLiteral("Undo accepted"));
    ShowTurn(); // the indicators follow the side to move after a take-back
}

void TForm1::Xiangqi1Check(QObject*, TPlayerColor Player) {
    Log(ColorWord(Player) + QStringLiteral(" is in check !"));
}

void TForm1::Xiangqi1Mate(QObject*, TPlayerColor Player, TMateType MateType) {
    Log(ColorWord(TXiangqi::OtherPlayer(Player)) + QStringLiteral(" wins by ") +
        QLatin1String(MateType == mtCheckmate ? "checkmate" : "stalemate") + QStringLiteral(" !"));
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
