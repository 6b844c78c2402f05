// The rules of Xiangqi written out plainly, point by point, as the oracle the differential tests
// hold the rules core and the fast generator against. It shares nothing with them but the
// position it reads and the board's vocabulary: its own palace, river, lines, screens and attack
// test.
#pragma once

#include "XiangqiRules.h"

#include <algorithm>
#include <cstdlib>

namespace RulesOracle {

inline bool InPalace(TPlayerColor player, TPoint p) {
    return p.X >= 3 && p.X <= 5 && (player == pcRed ? p.Y <= 2 : p.Y >= 7);
}

inline bool RiverCrossed(TPlayerColor player, TPoint p) {
    return player == pcRed ? p.Y > 4 : p.Y < 5;
}

// Pieces strictly between A and B, which share a file or a rank: a walk from A towards B.
inline int PiecesBetween(const TXiangqiPosition& pos, TPoint a, TPoint b) {
    const int dx = (b.X > a.X) - (b.X < a.X), dy = (b.Y > a.Y) - (b.Y < a.Y);
    int n = 0;
    for (TPoint p(a.X + dx, a.Y + dy); OnBoard(p) && !(p == b); p = {p.X + dx, p.Y + dy})
        n += pos.PieceAt(p.X, p.Y) != nullptr;
    return n;
}

// May the piece on S go to E by its own rule, its king's safety aside?
inline bool Steps(const TXiangqiPosition& pos, TPoint s, TPoint e) {
    PPieceInfo p = pos.PieceAt(s.X, s.Y);
    PPieceInfo target = pos.PieceAt(e.X, e.Y);
    if (!p || !OnBoard(e) || (target && target->Color == p->Color))
        return false;
    const int dx = std::abs(e.X - s.X), dy = std::abs(e.Y - s.Y);
    const bool oneLine = s.X == e.X || s.Y == e.Y;
    switch (p->Kind) {
    case ptPawn:
        return (e.Y - s.Y == (p->Color == pcRed ? 1 : -1) && e.X == s.X) ||
               (RiverCrossed(p->Color, s) && dx == 1 && e.Y == s.Y);
    case ptCannon:
        // A cannon slides to an empty point but needs exactly one screen to capture.
        return oneLine && PiecesBetween(pos, s, e) == (target ? 1 : 0);
    case ptElephant:
        return dx == 2 && dy == 2 && !pos.PieceAt((s.X + e.X) / 2, (s.Y + e.Y) / 2) &&
               !RiverCrossed(p->Color, e);
    case ptKnight:
        return (dx == 1 && dy == 2 && !pos.PieceAt(s.X, (s.Y + e.Y) / 2)) ||
               (dx == 2 && dy == 1 && !pos.PieceAt((s.X + e.X) / 2, s.Y));
    case ptRook:
        return oneLine && PiecesBetween(pos, s, e) == 0;
    case ptGuard:
        return InPalace(p->Color, e) && dx == 1 && dy == 1;
    case ptKing:
        return InPalace(p->Color, e) && dx + dy == 1;
    }
    return false;
}

// Is PLAYER's king point attacked? Every enemy piece but the king is asked whether its own rule
// takes it there, whatever stands on the point (after a king was taken from a FEN, its point is
// still where attacks are counted); the enemy king attacks it when it stands on the same file with
// nothing between (the kings may never face each other). The rules core looks outward from the
// king, which answers the same for a king in its palace.
inline bool Attacked(TXiangqiPosition pos, TPlayerColor player) {
    const TPoint k = pos.KingPoint(player);
    pos.At(k) = PieceOf(player, ptKing);
    for (int x = 0; x < BoardFiles; ++x)
        for (int y = 0; y < BoardRanks; ++y) {
            PPieceInfo p = pos.PieceAt(x, y);
            if (!p || p->Color == player)
                continue;
            if (p->Kind == ptKing ? x == k.X && PiecesBetween(pos, {x, y}, k) == 0
                                  : Steps(pos, {x, y}, k))
                return true;
        }
    return false;
}

// Is PLAYER's king attacked once the piece on S has gone to E?
inline bool KingAttacked(TXiangqiPosition pos, TPoint s, TPoint e, TPlayerColor player) {
    PPieceInfo moved = pos.At(s);
    pos.At(e) = moved;
    pos.At(s) = nullptr;
    if (moved && moved->Kind == ptKing && moved->Color == player)
        pos.KingPoint(player) = e;
    return Attacked(pos, player);
}

inline bool IsLegalMove(const TXiangqiPosition& pos, TPoint s, TPoint e) {
    if (!OnBoard(s) || !OnBoard(e) || !Steps(pos, s, e))
        return false;
    return !KingAttacked(pos, s, e, pos.PieceAt(s.X, s.Y)->Color);
}

} // namespace RulesOracle
