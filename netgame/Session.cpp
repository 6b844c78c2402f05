#include "Session.h"

TControls ControlsFor(const TSessionState& s) {
    TControls c;
    c.ServerTicked = s.Role == TRole::Server;
    c.RedTicked = s.MyColor == pcRed;
    switch (s.Phase) {
    case TPhase::Idle:
        c.Connect = s.Role == TRole::Client;
        c.ServerName = s.Role == TRole::Client;
        c.PlayerName = true;
        c.ActAs = true;
        // A client plays the colour the server gives it.
        c.Color = s.Role == TRole::Server;
        break;
    case TPhase::Resolving:
    case TPhase::Connecting:
        c.Disconnect = true;
        c.PlayerName = true;
        // Choosing Server ends the attempt first.
        c.ActAs = true;
        break;
    case TPhase::InGame: {
        c.Disconnect = true;
        c.Send = true;
        const bool free = s.Asked == TAsked::None && !s.Question;
        c.NewGame = free;
        c.Undo = free;
        // No move may cross our own new-game request, nor be made under the peer's question.
        c.Board = s.Asked != TAsked::NewGame && !s.Question && !s.GameOver;
        break;
    }
    }
    return c;
}

bool MayPlay(const TSessionState& s, TPlayerColor toMove) {
    return ControlsFor(s).Board && toMove == s.MyColor;
}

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
