#include "PeerText.h"

#include "WindowParts.h"

#include <QMessageBox>
#include <QTime>

QString OneLine(const QString& text) {
    QString out = text;
    for (QChar& ch : out) {
        const char16_t u = ch.unicode();
        if (u == u'\t')
            ch = QLatin1Char(' ');
        else if (u < 0x20)
            ch = QChar(char16_t(0x2400 + u)); // the control's own picture: CR shows as a mark
        else if (u == 0x7F)
            ch = QChar(char16_t(0x2421));
        else if (ch.category() == QChar::Other_Control || ch.category() == QChar::Separator_Line ||
                 ch.category() == QChar::Separator_Paragraph)
            ch = QChar::ReplacementCharacter;
    }
    return out;
}

QString ShownName(const QString& name) {
    QString shown = OneLine(name);
    if (shown.size() <= NameShown)
        return shown;
    qsizetype cut = NameShown - 1;
    if (shown.at(cut - 1).isHighSurrogate())
        --cut;
    return shown.left(cut) + QChar(0x2026);
}

QString FromWire(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
}

std::string ToWire(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QString PeerName(const std::string& name, bool marked) {
    const QString shown = OneLine(FromWire(name));
    return marked ? shown + QStringLiteral(" (remote)") : shown;
}

namespace {
QString Peer(const TLogEntry& e) {
    return PeerName(e.Name, e.Marked);
}

QString Times(int n) {
    return n == 1 ? QStringLiteral("once more") : QStringLiteral("%1 more times").arg(n);
}

QString Address(const TLogEntry& e) {
    return OneLine(FromWire(e.Name));
}
} // namespace

QString LogText(const TLogEntry& e) {
    switch (e.Text) {
    case TLogText::StartingNewGame: return QStringLiteral("Starting a new game");
    case TLogText::RequestingNewGame: return QStringLiteral("Requesting new game ...");
    case TLogText::UndoRequested: return QStringLiteral("Undo requested ...");
    case TLogText::NewGameDeclined: return QStringLiteral("New game declined.");
    case TLogText::UndoDeclined: return QStringLiteral("Undo declined.");
    case TLogText::UndoAccepted: return QStringLiteral("Undo accepted");
    case TLogText::InCheck: return ColorWord(e.Color) + QStringLiteral(" is in check !");
    case TLogText::Wins:
        return ColorWord(e.Color) + QStringLiteral(" wins by ") +
               QLatin1String(e.Mate == mtCheckmate ? "checkmate" : "stalemate") +
               QStringLiteral(" !");
    case TLogText::OwnChat: return FromWire(e.Name) + QStringLiteral("> ") + FromWire(e.Detail);
    case TLogText::PeerChat: return Peer(e) + QStringLiteral("> ") + OneLine(FromWire(e.Detail));
    case TLogText::UnknownCommand: return QStringLiteral("Received unknown command from ") + Peer(e);
    case TLogText::DroppedOverlong:
        return QStringLiteral("Dropped a line from ") + Peer(e) + QStringLiteral(" that was too long");
    case TLogText::DroppedAnswer:
        return QStringLiteral("Dropped an answer from ") + Peer(e) +
               QStringLiteral(" to a question not asked");
    case TLogText::DeclinedRepeat:
        return QStringLiteral("Declined a request that ") + Peer(e) +
               QStringLiteral(" repeated before a move");
    case TLogText::DroppedColour: return QStringLiteral("Dropped a colour change from ") + Peer(e);
    case TLogText::AlreadyServer: return QStringLiteral("Pellumo already running as server");
    case TLogText::SwitchedToClient: return QStringLiteral("Switched to client mode");
    case TLogText::ListenFailed:
        return QStringLiteral("Nobody can call this computer: ") + FromWire(e.Detail);
    case TLogText::ServerNameUnknown: return QStringLiteral("Server name unknown");
    case TLogText::NoServer: return QStringLiteral("No server available");
    case TLogText::CantConnect: return QStringLiteral("Can't connect, error #") + QString::number(e.Number);
    case TLogText::Connected: return QStringLiteral("Connected");
    case TLogText::ConnectedWith: return QStringLiteral("Connected with ") + Address(e);
    case TLogText::AttemptCancelled: return QStringLiteral("Connection attempt cancelled");
    case TLogText::EndReason: return QStringLiteral("System> ") + FromWire(e.Detail);
    case TLogText::Disconnected: return QStringLiteral("Disconnected");
    case TLogText::CallerBusy: return QStringLiteral("System> ") + Address(e) + QStringLiteral(" is trying to call you");
    case TLogText::CallerRepeated:
        return QStringLiteral("System> ") + Address(e) + QStringLiteral(" called ") + Times(e.Number) +
               QStringLiteral(" in the last minute");
    case TLogText::OthersRepeated:
        return QStringLiteral("System> %1 more calls from other addresses in the last minute").arg(e.Number);
    case TLogText::SilentCaller:
        return QStringLiteral("Hung up on ") + Address(e) + QStringLiteral(", which sent nothing, not even a name");
    case TLogText::NamelessCaller:
        return QStringLiteral("Hung up on ") + Address(e) + QStringLiteral(", which did not begin with its name");
    case TLogText::HeldOff:
        return QStringLiteral("System> Calls from ") + Address(e) +
               QStringLiteral(" are turned away until ") +
               QTime::currentTime().addSecs(e.Number).toString(QStringLiteral("HH:mm:ss"));
    case TLogText::PeerLeft: return QStringLiteral("System> The other player left before you answered");
    case TLogText::SendFailed: return QStringLiteral("Could not send to the other player: ") + FromWire(e.Detail);
    }
    return {};
}

bool FromPeer(const TLogEntry& e) {
    switch (e.Text) {
    case TLogText::PeerChat:
    case TLogText::UnknownCommand:
    case TLogText::DroppedOverlong:
    case TLogText::DroppedAnswer:
    case TLogText::DeclinedRepeat:
    case TLogText::DroppedColour:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<QMessageBox> QuestionBox(QWidget* parent, TRequest kind, const QString& peer) {
    const bool newGame = kind == TRequest::NewGame;
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Question,
        newGame ? QStringLiteral("New game request") : QStringLiteral("Undo request"),
        ShownName(peer) +
            (newGame ? QStringLiteral(" wants to start a new game.")
                     : QStringLiteral(" wants to replay his/her last move.")) +
            QStringLiteral("\r\nDo you accept ?"),
        QMessageBox::Yes | QMessageBox::No, parent);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    return box;
}
