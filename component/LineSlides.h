// Sliding along one rank or file looked up by the line's occupancy instead of walked square by
// square: the generator's tables for rooks, cannons and the lines from a king, made by running
// PieceMoves' ray emitters over every occupancy of a line.
#pragma once

#include "PieceMoves.h"
#include "XiangqiTypes.h"

#include <cstdint>
#include <utility>

namespace LineSlides {

// Index of a point on its line: its file X along a rank, its rank Y along a file.
constexpr int8_t None = -1;

// What a piece on one point of a line sees, for one occupancy of the line (a bit per point).
// [0] looks towards index 0 (west or south), [1] towards the far end (east or north).
struct TSlide {
    // Empty points up to the nearest piece on both sides: the quiet moves of a rook or a cannon.
    uint8_t Empty = 0;
    // The nearest piece on each side, None when there is none: what a rook may take.
    int8_t Near[2] = {None, None};
    // The piece behind the nearest one, None when there is none: what a cannon may take.
    int8_t Far[2] = {None, None};
};

// What a rook (nearest) or a cannon (the piece behind the nearest) on the point takes along each
// way; read from a target's point, the same entry names the rook or cannon that takes there.
constexpr const int8_t (&Takes(const TSlide& s, bool cannon))[2] {
    return cannon ? s.Far : s.Near;
}

template <int Length> struct TLineTable { TSlide At[Length][1 << Length]; };

// One line of the mailbox, rank 0 or file 0, as a board: each point of OCCUPIED holds a piece of
// the other side, so PieceMoves' ray emitters slide, take and jump on it as on the real board.
template <int Length> struct TOccupiedLine {
    unsigned Occupied;
    static constexpr int Step = Length == BoardFiles ? PieceMoves::E : PieceMoves::N;
    static constexpr int Square(int i) { return PieceMoves::Square(0, 0) + i * Step; }
    constexpr uint8_t operator[](int sq) const {
        const int i = (sq - Square(0)) / Step;
        if ((sq - Square(0)) % Step != 0 || i < 0 || i >= Length)
            return PieceMoves::Off;
        return Occupied >> i & 1u ? PieceMoves::Code(pcGreen, ptPawn) : PieceMoves::Empty;
    }
};

// A rook's and a cannon's rays from AT, read off their emitters.
template <int Length> constexpr TSlide MakeSlide(int at, unsigned occupied) {
    using TLine = TOccupiedLine<Length>;
    const TLine line{occupied & ~(1u << at)};
    const int from = TLine::Square(at);
    TSlide s;
    for (int side = 0; side < 2; ++side) {
        const int d = side == 0 ? -TLine::Step : TLine::Step;
        PieceMoves::EmitRookRay(line, pcRed, from, d, [&](int to) {
            if (line[to] == PieceMoves::Empty)
                ++s.Empty;
            else
                s.Near[side] = int8_t((to - from) / d * (side == 0 ? -1 : 1) + at);
        });
        PieceMoves::EmitCannonRay(line, pcRed, from, d, [&](int to) {
            if (line[to] != PieceMoves::Empty)
                s.Far[side] = int8_t((to - from) / d * (side == 0 ? -1 : 1) + at);
        });
    }
    return s;
}

// One point's row of a table, made on its own so that no single evaluation at compile time runs
// past what a compiler allows one (clang's steps).
template <int Length, int At> struct TLineRow {
    TSlide Of[1 << Length];
};
template <int Length, int At> constexpr TLineRow<Length, At> MakeLineRow() {
    TLineRow<Length, At> row;
    for (unsigned occupied = 0; occupied < (1u << Length); ++occupied)
        row.Of[occupied] = MakeSlide<Length>(At, occupied);
    return row;
}
template <int Length, int At> inline constexpr TLineRow<Length, At> LineRow = MakeLineRow<Length, At>();

template <int Length, int... At>
constexpr TLineTable<Length> MakeLineTable(std::integer_sequence<int, At...>) {
    TLineTable<Length> t;
    (
        [&] {
            for (unsigned occupied = 0; occupied < (1u << Length); ++occupied)
                t.At[At][occupied] = LineRow<Length, At>.Of[occupied];
        }(),
        ...);
    return t;
}

// Along a rank by file (9 points), along a file by rank (10 points): about 74 KB together.
inline constexpr TLineTable<BoardFiles> Rank =
    MakeLineTable<BoardFiles>(std::make_integer_sequence<int, BoardFiles>());
inline constexpr TLineTable<BoardRanks> File =
    MakeLineTable<BoardRanks>(std::make_integer_sequence<int, BoardRanks>());

} // namespace LineSlides
