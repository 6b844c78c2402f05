// How each piece moves and what attacks a point, written once on a padded mailbox. The fast
// generator reads its own mailbox through it and the rules core reads its grid through a view of
// the same shape, so perft, IsLegalMove and HasLegalMove follow the same steps.
#pragma once

#include "XiangqiTypes.h"

#include <cstdint>

namespace PieceMoves {

// Rows of 16 squares, two off-board rows and at least three off-board columns around the board,
// so a knight or elephant step from any point lands inside the array.
constexpr int Width = 16;
constexpr int FileOffset = 3;
constexpr int RankOffset = 2;
constexpr int Squares = 256;
constexpr uint8_t Square(int x, int y) {
    return uint8_t((y + RankOffset) * Width + x + FileOffset);
}
constexpr uint8_t Square(TPoint p) {
    return Square(p.X, p.Y);
}
constexpr TPoint PointOf(int sq) {
    return {sq % Width - FileOffset, sq / Width - RankOffset};
}

// What a board view answers for a square: 1 + kind for red, 9 + kind for green, Empty, or Off
// outside the board. A view is anything with `uint8_t operator[](int square) const`.
constexpr uint8_t Empty = 0;
constexpr uint8_t Off = 0x20;
constexpr uint8_t Code(int color, int kind) {
    return uint8_t(1 + kind + 8 * color);
}
constexpr int KindOf(uint8_t code) {
    return (code & 7) - 1;
}

// Steps on the mailbox: North is towards rank 9.
constexpr int N = Width, S = -N, E = 1, W = -1;
constexpr int Orthogonal[4] = {N, S, E, W};
constexpr int Diagonal[4] = {N + E, N + W, S + E, S + W};

// Red has crossed the river from this rank on, green below it.
constexpr int RiverRank = 5;
constexpr int RiverSquare = Square(0, RiverRank) - FileOffset;
constexpr bool Crossed(int side, int sq) {
    return side == pcRed ? sq >= RiverSquare : sq < RiverSquare;
}

struct TTables {
    // A point a piece of the side may move to: empty or holding an enemy piece.
    bool Target[2][Squares] = {};
    bool Palace[2][Squares] = {};
};

constexpr TTables MakeTables() {
    TTables t;
    for (int side = 0; side < 2; ++side) {
        t.Target[side][Empty] = true;
        for (int kind = 0; kind < 7; ++kind)
            t.Target[side][Code(side ^ 1, kind)] = true;
        const TRect& r = PalaceRect[side];
        for (int x = r.Left; x <= r.Right; ++x)
            for (int y = r.Top; y <= r.Bottom; ++y)
                t.Palace[side][Square(x, y)] = true;
    }
    return t;
}
inline constexpr TTables Tables = MakeTables();

// Each emitter calls ADD with every square the piece of SIDE on FROM reaches by its own rule: an
// empty point or an enemy piece. Its own king's safety and the flying general are the caller's.

// Forward one point; once across the river, sideways one point as well.
template <class TView, class TAdd>
constexpr void EmitPawn(const TView& board, int side, int from, TAdd&& add) {
    const bool* target = Tables.Target[side];
    const int ahead = from + (side == pcRed ? N : S);
    if (target[board[ahead]])
        add(ahead);
    if (Crossed(side, from)) {
        if (target[board[from + E]])
            add(from + E);
        if (target[board[from + W]])
            add(from + W);
    }
}

// Slides over empty points along D and takes the first piece if it is an enemy.
template <class TView, class TAdd>
constexpr void EmitRookRay(const TView& board, int side, int from, int d, TAdd&& add) {
    int to = from + d;
    for (; board[to] == Empty; to += d)
        add(to);
    if (Tables.Target[side][board[to]])
        add(to);
}

// Slides like a rook but takes only over exactly one piece of either colour, the screen.
template <class TView, class TAdd>
constexpr void EmitCannonRay(const TView& board, int side, int from, int d, TAdd&& add) {
    int to = from + d;
    for (; board[to] == Empty; to += d)
        add(to);
    if (board[to] == Off)
        return;
    for (to += d; board[to] == Empty; to += d) {
    }
    if (Tables.Target[side][board[to]])
        add(to);
}

// Two points diagonally over an empty eye, never across the river.
template <class TView, class TAdd>
constexpr void EmitElephant(const TView& board, int side, int from, TAdd&& add) {
    for (int d : Diagonal) {
        const int to = from + 2 * d;
        if (board[from + d] == Empty && Tables.Target[side][board[to]] && !Crossed(side, to))
            add(to);
    }
}

// One point orthogonally onto an empty leg, then one diagonally outward.
template <class TView, class TAdd>
constexpr void EmitKnight(const TView& board, int side, int from, TAdd&& add) {
    const bool* target = Tables.Target[side];
    for (int leg : Orthogonal) {
        if (board[from + leg] != Empty)
            continue;
        const int across = leg == N || leg == S ? E : N;
        const int a = from + 2 * leg + across, b = from + 2 * leg - across;
        if (target[board[a]])
            add(a);
        if (target[board[b]])
            add(b);
    }
}

template <class TView, class TAdd>
constexpr void EmitPalaceSteps(const TView& board, int side, int from, const int (&steps)[4],
                               TAdd&& add) {
    for (int d : steps) {
        const int to = from + d;
        if (Tables.Palace[side][to] && Tables.Target[side][board[to]])
            add(to);
    }
}

// One point diagonally inside the palace.
template <class TView, class TAdd>
constexpr void EmitGuard(const TView& board, int side, int from, TAdd&& add) {
    EmitPalaceSteps(board, side, from, Diagonal, add);
}

// One point orthogonally inside the palace.
template <class TView, class TAdd>
constexpr void EmitKing(const TView& board, int side, int from, TAdd&& add) {
    EmitPalaceSteps(board, side, from, Orthogonal, add);
}

template <class TView, class TAdd>
constexpr void EmitMoves(const TView& board, int kind, int side, int from, TAdd&& add) {
    switch (kind) {
    case ptPawn:
        EmitPawn(board, side, from, add);
        break;
    case ptCannon:
        for (int d : Orthogonal)
            EmitCannonRay(board, side, from, d, add);
        break;
    case ptRook:
        for (int d : Orthogonal)
            EmitRookRay(board, side, from, d, add);
        break;
    case ptElephant:
        EmitElephant(board, side, from, add);
        break;
    case ptKnight:
        EmitKnight(board, side, from, add);
        break;
    case ptGuard:
        EmitGuard(board, side, from, add);
        break;
    case ptKing:
        EmitKing(board, side, from, add);
        break;
    }
}

// The step from A towards B when both lie on one file or rank, 0 otherwise.
constexpr int LineStep(int a, int b) {
    if (a == b)
        return 0;
    if ((b - a) % Width == 0)
        return b > a ? N : S;
    if (a / Width == b / Width)
        return b > a ? E : W;
    return 0;
}

// The offsets each kind may ever move by, drawn from its own emitter on an empty board from every
// point: most of the board control's queries are turned down by this table alone.
constexpr int MaxOffset = (BoardRanks - 1) * Width + BoardFiles - 1;
struct TReach {
    bool Offset[2][7][2 * MaxOffset + 1] = {};
};

struct TEmptyBoard {
    constexpr uint8_t operator[](int sq) const { return OnBoard(PointOf(sq)) ? Empty : Off; }
};

constexpr TReach MakeReach() {
    TReach reach;
    for (int side = 0; side < 2; ++side)
        for (int kind = 0; kind < 7; ++kind)
            for (int x = 0; x < BoardFiles; ++x)
                for (int y = 0; y < BoardRanks; ++y) {
                    const int from = Square(x, y);
                    EmitMoves(TEmptyBoard(), kind, side, from, [&](int to) {
                        reach.Offset[side][kind][to - from + MaxOffset] = true;
                    });
                }
    return reach;
}
inline constexpr TReach Reach = MakeReach();

// Does the piece of KIND and SIDE on FROM reach TO by its own rule? A rook or cannon walks only the
// one line towards TO.
template <class TView>
constexpr bool Reaches(const TView& board, int kind, int side, int from, int to) {
    if (!Reach.Offset[side][kind][to - from + MaxOffset])
        return false;
    bool reached = false;
    auto add = [&](int sq) { reached |= sq == to; };
    if (kind == ptRook || kind == ptCannon) {
        // The table cannot tell eight files along a rank from one rank up and eight files back.
        const int d = LineStep(from, to);
        if (d == 0)
            return false;
        if (kind == ptRook)
            EmitRookRay(board, side, from, d, add);
        else
            EmitCannonRay(board, side, from, d, add);
    } else {
        EmitMoves(board, kind, side, from, add);
    }
    return reached;
}

// Would a king on TO face the king on OTHER along an open file, counted as the board stands?
template <class TView> bool FacesKing(const TView& board, int to, int other) {
    if ((to - other) % Width != 0)
        return false;
    const int lo = to < other ? to : other, hi = to < other ? other : to;
    for (int sq = lo + N; sq < hi; sq += N)
        if (board[sq] != Empty)
            return false;
    return true;
}

// A rook with a clear line or a cannon with one screen along D from SQ, of ENEMY's colour.
template <class TView> bool LineAttacked(const TView& board, int sq, int d, int enemy) {
    sq += d;
    while (board[sq] == Empty)
        sq += d;
    if (board[sq] == Off)
        return false;
    if (board[sq] == Code(enemy, ptRook))
        return true;
    // The first piece is the screen a cannon behind it needs.
    sq += d;
    while (board[sq] == Empty)
        sq += d;
    return board[sq] == Code(enemy, ptCannon);
}

// A knight's leg is the point next to it in the direction of its long stride, so the legs that
// can block a knight aimed at a king are the king's diagonal neighbours; each blocks two knights.
struct TKnightLeg {
    int Leg, Vertical, Horizontal;
};
constexpr TKnightLeg KnightLegs[4] = {{N + E, N, E}, {N + W, N, W}, {S + E, S, E}, {S + W, S, W}};

template <class TView> bool KnightAttacked(const TView& board, int king, int side) {
    const uint8_t knight = Code(side ^ 1, ptKnight);
    for (const TKnightLeg& k : KnightLegs) {
        if (board[king + k.Leg] == Empty && (board[king + k.Leg + k.Vertical] == knight ||
                                             board[king + k.Leg + k.Horizontal] == knight))
            return true;
    }
    return false;
}

template <class TView> bool PawnAttacked(const TView& board, int king, int side) {
    const uint8_t pawn = Code(side ^ 1, ptPawn);
    // An enemy pawn steps towards this side's back rank.
    const int ahead = side == pcRed ? N : S;
    return board[king + ahead] == pawn || board[king + E] == pawn || board[king + W] == pawn;
}

// The knights and pawns of Attacked: the attacks that no piece far along a line can open.
template <class TView> bool StepAttacked(const TView& board, int king, int side) {
    return KnightAttacked(board, king, side) || PawnAttacked(board, king, side);
}

// Is the point KING attacked by a piece of the side other than SIDE? Looks outward from it: lines
// for rooks and cannons, the four diagonal neighbours as knight legs, and the three points a pawn
// attacks from. Kings facing each other are no attack here; the flying general is refused where
// the move is made.
template <class TView> bool Attacked(const TView& board, int king, int side) {
    for (int d : Orthogonal)
        if (LineAttacked(board, king, d, side ^ 1))
            return true;
    return StepAttacked(board, king, side);
}

} // namespace PieceMoves
