// korvane's game session as one state: the role, how far the connection has come, what either
// player is waiting to hear, and which of the window's controls that allows.
#pragma once

#include "XiangqiTypes.h"

#include <QString>

enum class TRole { Server, Client };

// Server: Idle (listening) or InGame. Client: Idle, Resolving, Connecting or InGame.
enum class TPhase { Idle, Resolving, Connecting, InGame };

// A request of our user's that the peer has not answered yet.
enum class TAsked { None, NewGame, Undo };

struct TSessionState {
    TRole Role = TRole::Server;
    TPhase Phase = TPhase::Idle;
    TAsked Asked = TAsked::None;
    bool Question = false; // the peer's question is open before our user
    bool GameOver = false; // the side to move has been mated
    TPlayerColor MyColor = pcRed;

    bool operator==(const TSessionState&) const = default;
};

// What the window's controls show in a state: enabled, or ticked for the menus' radio items.
struct TControls {
    bool Connect = false;
    bool Disconnect = false;
    bool ServerName = false;
    bool PlayerName = false;
    bool Send = false; // the chat edit and its button
    bool NewGame = false;
    bool Undo = false;
    bool ActAs = false;
    bool Color = false;
    bool ServerTicked = false; // else Client
    bool RedTicked = false;    // else Green
    // The local user may drag when it is also their colour's turn.
    bool Board = false;

    bool operator==(const TControls&) const = default;
};

TControls ControlsFor(const TSessionState& s);

// Whether the local user may move now that `toMove` is to move.
bool MayPlay(const TSessionState& s, TPlayerColor toMove);

// Text from the peer as one line of plain text: controls and line or paragraph separators
// become a visible mark (a tab a space), so nothing the peer sends can start a line of its own.
QString OneLine(const QString& text);

// A peer's name as a caption or a box shows it: one line, at most NameShown characters.
QString ShownName(const QString& name);
inline constexpr int NameShown = 24;
