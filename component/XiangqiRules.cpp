#include "XiangqiRules.h"

#include "PieceMoves.h"

#include <algorithm>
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
    return player == pcRed ? p.Y >= PieceMoves::RiverRank : p.Y < PieceMoves::RiverRank;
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

namespace {
// The grid point behind each mailbox square, X -1 off the board.
struct TCell {
    int8_t X = -1, Y = -1;
};
struct TCells {
    TCell Of[PieceMoves::Squares];
};
constexpr TCells MakeCells() {
    TCells cells;
    for (int x = 0; x < BoardFiles; ++x)
        for (int y = 0; y < BoardRanks; ++y)
            cells.Of[PieceMoves::Square(x, y)] = {int8_t(x), int8_t(y)};
    return cells;
}
constexpr TCells Cells = MakeCells();

// The grid seen as the mailbox the move rules read, so they run on it unchanged.
class TGridView {
public:
    explicit TGridView(const TBoard& board) : FBoard(board) {}
    uint8_t operator[](int sq) const {
        const TCell c = Cells.Of[sq];
        if (c.X < 0)
            return PieceMoves::Off;
        const PPieceInfo p = FBoard[c.X][c.Y];
        return p ? PieceMoves::Code(p->Color, p->Kind) : PieceMoves::Empty;
    }

private:
    const TBoard& FBoard;
};
} // namespace

bool TXiangqiPosition::Attacked(TPoint k, TPlayerColor player) const {
    return PieceMoves::Attacked(TGridView(FBoard), PieceMoves::Square(k), player);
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

// What a move the piece's own rule allows must still respect: the flying general and the mover's
// own king.
bool TXiangqiPosition::MoveIsSafe(TPoint s, TPoint e, PPieceInfo p) {
    if (p->Kind == ptKing) {
        // Kings may never face each other on an open file (the flying general).
        const TPoint other = KingPoint(OtherPlayer(p->Color));
        if (PieceMoves::FacesKing(TGridView(FBoard), PieceMoves::Square(e),
                                  PieceMoves::Square(other)))
            return false;
    } else if (!(p->Kind == ptPawn && e.X == s.X) && ExposesKings(s, e)) {
        // The forward step keeps the pawn on its file, so it cannot open the kings' file.
        return false;
    }
    return !KingAttacked(s, e, p->Color);
}

bool TXiangqiPosition::IsLegalMove(TPoint s, TPoint e) {
    if (!OnBoard(s) || !OnBoard(e))
        return false;
    PPieceInfo p = FBoard[s.X][s.Y];
    return p &&
           PieceMoves::Reaches(TGridView(FBoard), p->Kind, p->Color, PieceMoves::Square(s),
                               PieceMoves::Square(e)) &&
           MoveIsSafe(s, e, p);
}

// Walks each piece's own moves until one is safe: the moves IsLegalMove would allow, found
// without trying every point.
bool TXiangqiPosition::HasLegalMove(TPlayerColor player) {
    const TGridView board(FBoard);
    for (int x = 0; x < BoardFiles; ++x)
        for (int y = 0; y < BoardRanks; ++y) {
            PPieceInfo p = FBoard[x][y];
            if (!p || p->Color != player)
                continue;
            const TPoint s{x, y};
            bool found = false;
            PieceMoves::EmitMoves(board, p->Kind, player, PieceMoves::Square(s), [&](int to) {
                found = found || MoveIsSafe(s, PieceMoves::PointOf(to), p);
            });
            if (found)
                return true;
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
