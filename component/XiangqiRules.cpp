#include "XiangqiRules.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr TPieceInfo R(TPieceType k) {
    return {pcRed, k, 2 * k + pcRed};
}
constexpr TPieceInfo G(TPieceType k) {
    return {pcGreen, k, 2 * k + pcGreen};
}
} // namespace

const TPieceInfo PieceInfoTable[14] = {
    R(ptPawn), R(ptCannon), R(ptElephant), R(ptKnight), R(ptRook), R(ptGuard), R(ptKing),
    G(ptPawn), G(ptCannon), G(ptElephant), G(ptKnight), G(ptRook), G(ptGuard), G(ptKing),
};

namespace {
constexpr PPieceInfo r(TPieceType k) {
    return &PieceInfoTable[k];
}
constexpr PPieceInfo g(TPieceType k) {
    return &PieceInfoTable[7 + k];
}
constexpr PPieceInfo __ = nullptr;
} // namespace

// One row per file, ranks 0 (red's back rank, top) to 9.
const TBoard InitialBoard = {
    {r(ptRook), __, __, r(ptPawn), __, __, g(ptPawn), __, __, g(ptRook)},
    {r(ptKnight), __, r(ptCannon), __, __, __, __, g(ptCannon), __, g(ptKnight)},
    {r(ptElephant), __, __, r(ptPawn), __, __, g(ptPawn), __, __, g(ptElephant)},
    {r(ptGuard), __, __, __, __, __, __, __, __, g(ptGuard)},
    {r(ptKing), __, __, r(ptPawn), __, __, g(ptPawn), __, __, g(ptKing)},
    {r(ptGuard), __, __, __, __, __, __, __, __, g(ptGuard)},
    {r(ptElephant), __, __, r(ptPawn), __, __, g(ptPawn), __, __, g(ptElephant)},
    {r(ptKnight), __, r(ptCannon), __, __, __, __, g(ptCannon), __, g(ptKnight)},
    {r(ptRook), __, __, r(ptPawn), __, __, g(ptPawn), __, __, g(ptRook)},
};

const TRect PalaceRect[2] = {{3, 0, 5, 2}, {3, 7, 5, 9}};

void TXiangqiPosition::ResetBoard() {
    FRedKing = {4, 0};
    FGreenKing = {4, 9};
    FTurn = pcRed;
    std::memcpy(FBoard, InitialBoard, sizeof FBoard);
}

bool TXiangqiPosition::InPalace(TPlayerColor player, TPoint p) {
    const TRect& r = PalaceRect[player == pcRed ? 0 : 1];
    return r.Left <= p.X && p.X <= r.Right && r.Top <= p.Y && p.Y <= r.Bottom;
}

bool TXiangqiPosition::RiverCrossed(TPlayerColor player, TPoint p) {
    return player == pcRed ? p.Y > 4 : p.Y < 5;
}

int TXiangqiPosition::PiecesBetween(TPoint a, TPoint b) const {
    int n = 0;
    if (a.X == b.X) {
        const int lo = std::min(a.Y, b.Y), hi = std::max(a.Y, b.Y);
        for (int y = lo + 1; y < hi; ++y)
            n += FBoard[a.X][y] != nullptr;
    } else {
        const int lo = std::min(a.X, b.X), hi = std::max(a.X, b.X);
        for (int x = lo + 1; x < hi; ++x)
            n += FBoard[x][a.Y] != nullptr;
    }
    return n;
}

bool TXiangqiPosition::ExposesKings(TPoint startPos, TPoint endPos) const {
    // Only the last piece between two kings on one file can open the flying general: by leaving
    // the file, or by a cannon jumping one of the kings along it.
    if (FRedKing.X != startPos.X || FGreenKing.X != startPos.X)
        return false;
    const int lo = std::min(FRedKing.Y, FGreenKing.Y), hi = std::max(FRedKing.Y, FGreenKing.Y);
    if (!(lo < startPos.Y && startPos.Y < hi))
        return false;
    if (startPos.X == endPos.X && lo < endPos.Y && endPos.Y < hi)
        return false;
    return PiecesBetween(FRedKing, FGreenKing) == 1;
}

// Looks outward from the king instead of over the whole board; the attackers found are the same.
bool TXiangqiPosition::Attacked(TPoint k, TPlayerColor player) const {
    const TPlayerColor enemy = OtherPlayer(player);
    auto enemyKind = [&](int x, int y, TPieceType kind) {
        if (x < 0 || x >= BoardFiles || y < 0 || y >= BoardRanks)
            return false;
        PPieceInfo p = FBoard[x][y];
        return p && p->Color == enemy && p->Kind == kind;
    };
    // Rooks with a clear line, cannons with exactly one screen.
    static constexpr int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : dirs) {
        int screens = 0;
        for (int x = k.X + d[0], y = k.Y + d[1];
             x >= 0 && x < BoardFiles && y >= 0 && y < BoardRanks; x += d[0], y += d[1]) {
            PPieceInfo p = FBoard[x][y];
            if (!p)
                continue;
            if (p->Color == enemy) {
                if (screens == 0 && p->Kind == ptRook)
                    return true;
                if (screens == 1 && p->Kind == ptCannon)
                    return true;
            }
            if (++screens > 1)
                break;
        }
    }
    // Knights: the leg that can block a knight aimed at the king is one of the king's diagonal
    // neighbours, the one next to the knight.
    static constexpr int diag[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& d : diag) {
        const int lx = k.X + d[0], ly = k.Y + d[1];
        if (lx < 0 || lx >= BoardFiles || ly < 0 || ly >= BoardRanks || FBoard[lx][ly])
            continue;
        if (enemyKind(k.X + d[0], k.Y + 2 * d[1], ptKnight) ||
            enemyKind(k.X + 2 * d[0], k.Y + d[1], ptKnight))
            return true;
    }
    // Pawns: from the point whose forward step reaches the king, or from beside it.
    const int ahead = player == pcRed ? 1 : -1;
    return enemyKind(k.X, k.Y + ahead, ptPawn) || enemyKind(k.X - 1, k.Y, ptPawn) ||
           enemyKind(k.X + 1, k.Y, ptPawn);
}

bool TXiangqiPosition::KingAttacked(TPoint startPos, TPoint endPos, TPlayerColor player) {
    PPieceInfo captured = FBoard[endPos.X][endPos.Y];
    PPieceInfo moved = FBoard[startPos.X][startPos.Y];
    FBoard[endPos.X][endPos.Y] = moved;
    FBoard[startPos.X][startPos.Y] = nullptr;
    TPoint k = KingPoint(player);
    if (moved && moved->Kind == ptKing && moved->Color == player)
        k = endPos;
    const bool attacked = Attacked(k, player);
    FBoard[startPos.X][startPos.Y] = moved;
    FBoard[endPos.X][endPos.Y] = captured;
    return attacked;
}

bool TXiangqiPosition::IsLegalMove(TPoint s, TPoint e) {
    if (!OnBoard(s) || !OnBoard(e))
        return false;
    PPieceInfo p = FBoard[s.X][s.Y];
    if (!p)
        return false;
    PPieceInfo target = FBoard[e.X][e.Y];
    if (target && target->Color == p->Color)
        return false;
    const int dx = std::abs(e.X - s.X), dy = std::abs(e.Y - s.Y);
    const bool oneLine = s.X == e.X || s.Y == e.Y;
    bool pass = false;
    switch (p->Kind) {
    case ptPawn:
        // The forward step keeps the pawn on its file, so it cannot open the kings' file.
        pass = (e.Y - s.Y == (p->Color == pcRed ? 1 : -1) && e.X == s.X) ||
               (RiverCrossed(p->Color, s) && dx == 1 && e.Y == s.Y && !ExposesKings(s, e));
        break;
    case ptCannon:
        // A cannon slides to an empty point but needs exactly one screen to capture.
        pass = oneLine && PiecesBetween(s, e) == (target ? 1 : 0) && !ExposesKings(s, e);
        break;
    case ptElephant:
        pass = dx == 2 && dy == 2 && !FBoard[(s.X + e.X) / 2][(s.Y + e.Y) / 2] &&
               !RiverCrossed(p->Color, e) && !ExposesKings(s, e);
        break;
    case ptKnight:
        pass = ((dx == 1 && dy == 2 && !FBoard[s.X][(s.Y + e.Y) / 2]) ||
                (dx == 2 && dy == 1 && !FBoard[(s.X + e.X) / 2][s.Y])) &&
               !ExposesKings(s, e);
        break;
    case ptRook:
        pass = oneLine && PiecesBetween(s, e) == 0 && !ExposesKings(s, e);
        break;
    case ptGuard:
        pass = InPalace(p->Color, e) && dx == 1 && dy == 1 && !ExposesKings(s, e);
        break;
    case ptKing: {
        // Kings may never face each other on an open file (the flying general).
        const TPoint other = KingPoint(OtherPlayer(p->Color));
        pass = InPalace(p->Color, e) && ((dx == 0 && dy == 1) || (dy == 0 && dx == 1)) &&
               !(e.X == other.X && PiecesBetween(e, other) == 0);
        break;
    }
    }
    return pass && !KingAttacked(s, e, p->Color);
}

bool TXiangqiPosition::HasLegalMove(TPlayerColor player) {
    auto legal = [&](TPoint s, int x, int y) { return IsLegalMove(s, {x, y}); };
    for (int x = 0; x < BoardFiles; ++x)
        for (int y = 0; y < BoardRanks; ++y) {
            PPieceInfo p = FBoard[x][y];
            if (!p || p->Color != player)
                continue;
            const TPoint s{x, y};
            switch (p->Kind) {
            case ptPawn:
                if (legal(s, x, y + (player == pcRed ? 1 : -1)) || legal(s, x - 1, y) ||
                    legal(s, x + 1, y))
                    return true;
                break;
            case ptCannon:
            case ptRook:
                for (int k = 0; k < BoardFiles; ++k)
                    if (k != x && legal(s, k, y))
                        return true;
                for (int k = 0; k < BoardRanks; ++k)
                    if (k != y && legal(s, x, k))
                        return true;
                break;
            case ptElephant:
                if (legal(s, x - 2, y - 2) || legal(s, x - 2, y + 2) || legal(s, x + 2, y - 2) ||
                    legal(s, x + 2, y + 2))
                    return true;
                break;
            case ptKnight:
                if (legal(s, x - 2, y - 1) || legal(s, x - 2, y + 1) || legal(s, x + 2, y - 1) ||
                    legal(s, x + 2, y + 1) || legal(s, x - 1, y - 2) || legal(s, x - 1, y + 2) ||
                    legal(s, x + 1, y - 2) || legal(s, x + 1, y + 2))
                    return true;
                break;
            case ptGuard:
                if (legal(s, x - 1, y - 1) || legal(s, x - 1, y + 1) || legal(s, x + 1, y - 1) ||
                    legal(s, x + 1, y + 1))
                    return true;
                break;
            case ptKing:
                if (legal(s, x, y - 1) || legal(s, x, y + 1) || legal(s, x - 1, y) ||
                    legal(s, x + 1, y))
                    return true;
                break;
            }
        }
    return false;
}

namespace {
PPieceInfo PieceOfLetter(char c) {
    const bool red = c >= 'A' && c <= 'Z';
    const char l = red ? char(c - 'A' + 'a') : c;
    TPieceType kind;
    switch (l) {
    case 'p':
        kind = ptPawn;
        break;
    case 'c':
        kind = ptCannon;
        break;
    case 'b':
    case 'e':
        kind = ptElephant;
        break;
    case 'n':
    case 'h':
        kind = ptKnight;
        break;
    case 'r':
        kind = ptRook;
        break;
    case 'a':
        kind = ptGuard;
        break;
    case 'k':
        kind = ptKing;
        break;
    default:
        return nullptr;
    }
    return PieceOf(red ? pcRed : pcGreen, kind);
}
constexpr char Letters[] = "pcbnrak";
} // namespace

TFenResult TXiangqiPosition::LoadFen(std::string_view fen) {
    TBoard board{};
    size_t i = 0;
    // The first row of a FEN is rank 9, green's back rank.
    for (int y = BoardRanks - 1; y >= 0; --y) {
        int x = 0;
        while (i < fen.size() && fen[i] != '/' && fen[i] != ' ') {
            const char c = fen[i++];
            if (c >= '1' && c <= '9') {
                x += c - '0';
            } else if (PPieceInfo p = PieceOfLetter(c)) {
                if (x >= BoardFiles)
                    return {false, "rank " + std::to_string(y) + " has more than 9 files"};
                board[x++][y] = p;
            } else {
                return {false, std::string("unexpected character '") + c + "' in the board"};
            }
            if (x > BoardFiles)
                return {false, "rank " + std::to_string(y) + " has more than 9 files"};
        }
        if (x != BoardFiles)
            return {false, "rank " + std::to_string(y) + " has " + std::to_string(x) +
                               " files instead of 9"};
        if (y > 0) {
            if (i >= fen.size() || fen[i] != '/')
                return {false, "the board has fewer than 10 ranks"};
            ++i;
        }
    }
    if (i < fen.size() && fen[i] == '/')
        return {false, "the board has more than 10 ranks"};
    TPlayerColor turn = pcRed;
    while (i < fen.size() && fen[i] == ' ')
        ++i;
    if (i < fen.size()) {
        const char side = fen[i++];
        if (side == 'w' || side == 'r')
            turn = pcRed;
        else if (side == 'b')
            turn = pcGreen;
        else
            return {false, std::string("side to move must be w, r or b, not '") + side + "'"};
        if (i < fen.size() && fen[i] != ' ')
            return {false, "side to move must be a single letter"};
    }
    TPoint kings[2];
    int count[2] = {0, 0};
    for (int x = 0; x < BoardFiles; ++x)
        for (int y = 0; y < BoardRanks; ++y)
            if (PPieceInfo p = board[x][y]; p && p->Kind == ptKing) {
                ++count[p->Color];
                kings[p->Color] = {x, y};
            }
    for (TPlayerColor c : {pcRed, pcGreen}) {
        const char* who = c == pcRed ? "red" : "green";
        if (count[c] != 1)
            return {false, std::string("there must be exactly one ") + who + " king"};
        if (!InPalace(c, kings[c]))
            return {false, std::string("the ") + who + " king stands outside its palace"};
    }
    std::memcpy(FBoard, board, sizeof FBoard);
    FTurn = turn;
    FRedKing = kings[pcRed];
    FGreenKing = kings[pcGreen];
    return {true, {}};
}

std::string TXiangqiPosition::Fen() const {
    std::string s;
    for (int y = BoardRanks - 1; y >= 0; --y) {
        int empty = 0;
        for (int x = 0; x < BoardFiles; ++x) {
            PPieceInfo p = FBoard[x][y];
            if (!p) {
                ++empty;
                continue;
            }
            if (empty)
                s += char('0' + empty), empty = 0;
            const char l = Letters[p->Kind];
            s += p->Color == pcRed ? char(l - 'a' + 'A') : l;
        }
        if (empty)
            s += char('0' + empty);
        if (y > 0)
            s += '/';
    }
    s += FTurn == pcRed ? " w - - 0 1" : " b - - 0 1";
    return s;
}
