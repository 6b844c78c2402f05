// The shared vocabulary of the board: coordinates, colours, kinds, piece records, the start
// position.
#pragma once

#include <cstdint>

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    constexpr TPoint() = default;
    constexpr TPoint(int32_t x, int32_t y) : X(x), Y(y) {}
    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

enum TPlayerColor : uint8_t { pcRed = 0, pcGreen = 1 };

enum TPieceType : uint8_t {
    ptPawn = 0,
    ptCannon = 1,
    ptElephant = 2,
    ptKnight = 3,
    ptRook = 4,
    ptGuard = 5,
    ptKing = 6
};

enum TMateType : uint8_t { mtCheckmate = 0, mtStalemate = 1 };

enum TPieceSet : uint8_t { psCartoon = 0, psChinese = 1 };

struct TPieceInfo {
    TPlayerColor Color;
    TPieceType Kind;
    int32_t ImageIndex; // 2 * Kind + Color
};
using PPieceInfo = const TPieceInfo*;

// Every piece on every board is a pointer into this table, so pointers stay valid forever and
// all pieces of one colour and kind compare equal.
extern const TPieceInfo PieceInfoTable[14];

inline PPieceInfo PieceOf(TPlayerColor color, TPieceType kind) {
    return &PieceInfoTable[color * 7 + kind];
}

constexpr int BoardFiles = 9;
constexpr int BoardRanks = 10;

// Stored file by file, [X][Y].
using TBoard = PPieceInfo[BoardFiles][BoardRanks];
extern const TBoard InitialBoard;

struct TRect {
    int32_t Left, Top, Right, Bottom;
};
// Red's palace, then green's; the move rules build their palace table from it.
inline constexpr TRect PalaceRect[2] = {{3, 0, 5, 2}, {3, 7, 5, 9}};

struct TMoveRecord {
    TPoint StartPos;
    TPoint EndPos;
    PPieceInfo MovedPiece = nullptr;
    PPieceInfo CapturedPiece = nullptr;
};

// A set of TPlayerColor in one byte.
class TPlayerColorSet {
public:
    constexpr bool Contains(TPlayerColor c) const { return (FBits >> c) & 1u; }
    constexpr void Include(TPlayerColor c) { FBits = uint8_t(FBits | (1u << c)); }
    constexpr void Exclude(TPlayerColor c) { FBits = uint8_t(FBits & ~(1u << c)); }
    constexpr bool Empty() const { return FBits == 0; }

private:
    uint8_t FBits = 0;
};

constexpr bool OnBoard(TPoint p) {
    return p.X >= 0 && p.X < BoardFiles && p.Y >= 0 && p.Y < BoardRanks;
}
