#include "MoveGen.h"

#include <algorithm>
#include <tuple>

namespace {
using namespace PieceMoves;
constexpr uint8_t NoSlot = 0xFF;
} // namespace

TPoint TGenMove::StartPos() const {
    return TMoveGenerator::PointOf(From);
}
TPoint TGenMove::EndPos() const {
    return TMoveGenerator::PointOf(To);
}

std::string TGenMove::Name() const {
    const TPoint s = StartPos(), e = EndPos();
    return {char('a' + s.X), char('0' + s.Y), char('a' + e.X), char('0' + e.Y)};
}

bool operator<(TGenMove a, TGenMove b) {
    const TPoint as = a.StartPos(), ae = a.EndPos(), bs = b.StartPos(), be = b.EndPos();
    return std::tie(as.X, as.Y, ae.X, ae.Y) < std::tie(bs.X, bs.Y, be.X, be.Y);
}

TMoveGenerator::TMoveGenerator() : TMoveGenerator(TXiangqiPosition()) {}

TMoveGenerator::TMoveGenerator(const TXiangqiPosition& position) {
    Load(position);
}

void TMoveGenerator::Clear() {
    std::fill(std::begin(FBoard), std::end(FBoard), Off);
    std::fill(std::begin(FSlot), std::end(FSlot), NoSlot);
    for (auto& list : FPieces)
        std::fill(std::begin(list), std::end(list), 0);
    FCount[0] = FCount[1] = 0;
}

void TMoveGenerator::Load(const TXiangqiPosition& position) {
    Clear();
    for (int x = 0; x < BoardFiles; ++x)
        for (int y = 0; y < BoardRanks; ++y) {
            const uint8_t sq = Square(x, y);
            FBoard[sq] = Empty;
            if (PPieceInfo p = position.PieceAt(x, y)) {
                FBoard[sq] = Code(p->Color, p->Kind);
                FSlot[sq] = FCount[p->Color];
                FPieces[p->Color][FCount[p->Color]++] = sq;
            }
        }
    FKing[pcRed] = Square(position.RedKing());
    FKing[pcGreen] = Square(position.GreenKing());
    FSide = position.Turn();
}

TFenResult TMoveGenerator::LoadFen(std::string_view fen) {
    TXiangqiPosition position;
    TFenResult result = position.LoadFen(fen);
    if (result.Ok)
        Load(position);
    return result;
}

TXiangqiPosition TMoveGenerator::Position() const {
    TXiangqiPosition position;
    for (int x = 0; x < BoardFiles; ++x)
        for (int y = 0; y < BoardRanks; ++y) {
            const uint8_t code = FBoard[Square(x, y)];
            position.At({x, y}) = code == Empty
                                      ? nullptr
                                      : PieceOf(TPlayerColor(code >> 3), TPieceType(KindOf(code)));
        }
    position.KingPoint(pcRed) = PointOf(FKing[pcRed]);
    position.KingPoint(pcGreen) = PointOf(FKing[pcGreen]);
    position.SetTurn(TPlayerColor(FSide));
    return position;
}

bool TMoveGenerator::Attacked(uint8_t king, int side) const {
    return PieceMoves::Attacked(FBoard, king, side);
}

bool TMoveGenerator::InCheck() const {
    return Attacked(FKing[FSide], FSide);
}

// Trial move on the board alone: the piece lists are not read by Attacked.
bool TMoveGenerator::SafeAfter(uint8_t from, uint8_t to, uint8_t king) {
    const uint8_t captured = FBoard[to];
    FBoard[to] = FBoard[from];
    FBoard[from] = Empty;
    const bool attacked = Attacked(king, FSide);
    FBoard[from] = FBoard[to];
    FBoard[to] = captured;
    return !attacked;
}

// Trial move along one line from the king: does it leave a rook or cannon aimed along D?
bool TMoveGenerator::LineAttackedAfter(uint8_t from, uint8_t to, int d) {
    const uint8_t captured = FBoard[to];
    FBoard[to] = FBoard[from];
    FBoard[from] = Empty;
    const bool attacked = LineAttacked(FBoard, FKing[FSide], d, FSide ^ 1);
    FBoard[from] = FBoard[to];
    FBoard[to] = captured;
    return attacked;
}

// Out of check, a move by anything but the king changes the attack on the king only through the
// lines its two points lie on and through a knight leg it leaves. Along each line from the king:
// the first three pieces, and what leaving or filling a point does.
struct TMoveGenerator::TLine {
    int Dir = 0;
    int First = 0, Second = 0;
    bool FreeFirst = false;  // the first piece leaving lets a rook or a cannon in
    bool FreeSecond = false; // the second piece leaving gives a cannon a clear screen
    bool Screen = false;     // a piece arriving before the first one screens a cannon
};

// What every move but the king's must respect, found once before the pieces are walked: check,
// the facing kings, and the lines from the king.
struct TMoveGenerator::TShield {
    int King, KingFile, KingRank;
    uint8_t EnemyKnight;
    bool Check;
    // The only piece between the two kings on their file, -1 for none.
    int Locked;
    int KingsLow, KingsHigh;
    bool ScreenDanger = false;
    TLine Lines[4];

    // Which line from the king (index into Lines) SQ lies on, -1 for none. The king point itself
    // is on none: only a king captured from a FEN leaves a point to arrive on there.
    int LineOf(int sq) const {
        if (sq == King)
            return -1;
        if (unsigned(sq) % Width == unsigned(KingFile))
            return sq > King ? 0 : 1;
        if (unsigned(sq) / Width == unsigned(KingRank))
            return sq > King ? 2 : 3;
        return -1;
    }
};

// What the moves of the piece on From must respect beyond the shield.
struct TMoveGenerator::TMover {
    int From;
    bool FileLocked;
    int FromLine;
    // Leaving a knight leg beside the king frees the knights behind it, so the piece may only
    // take the one there is: its square, Off's square 0 when there are two, -1 when none.
    int MustTake;
    // Nothing to check: every move the piece's rule allows is legal.
    bool Free;
};

// Flying general: when the two king points share a file with a single piece between them, that
// piece may not leave the file, nor pass a king along it (a cannon could, by jumping one); it may
// move along the file as far as either king's point.
int TMoveGenerator::LockedPiece() const {
    if ((FKing[0] ^ FKing[1]) % Width != 0)
        return -1;
    const int lo = std::min(FKing[0], FKing[1]), hi = std::max(FKing[0], FKing[1]);
    int count = 0, locked = -1;
    for (int sq = lo + N; sq < hi; sq += N)
        if (FBoard[sq] != Empty) {
            ++count;
            locked = sq;
        }
    return count == 1 ? locked : -1;
}

void TMoveGenerator::ScanLines(TShield& shield) const {
    const int enemy = FSide ^ 1;
    const uint8_t rook = Code(enemy, ptRook), cannon = Code(enemy, ptCannon);
    for (int k = 0; k < 4; ++k) {
        const int d = Orthogonal[k];
        TLine& l = shield.Lines[k];
        l.Dir = d;
        int sq = shield.King + d;
        while (FBoard[sq] == Empty)
            sq += d;
        l.First = sq;
        if (FBoard[sq] == Off)
            continue;
        for (sq += d; FBoard[sq] == Empty; sq += d) {
        }
        l.Second = sq;
        l.Screen = FBoard[l.First] == cannon;
        shield.ScreenDanger |= l.Screen;
        if (FBoard[sq] == Off)
            continue;
        for (sq += d; FBoard[sq] == Empty; sq += d) {
        }
        l.FreeSecond = FBoard[sq] == cannon;
        l.FreeFirst = FBoard[l.Second] == rook || l.FreeSecond;
    }
}

// Shield, Mover and Keeps are forced inline into Generate: as calls they cost perft a tenth of its
// speed.
[[gnu::always_inline]] inline TMoveGenerator::TShield TMoveGenerator::Shield() const {
    TShield shield;
    shield.King = FKing[FSide];
    shield.KingFile = shield.King % Width;
    shield.KingRank = shield.King / Width;
    shield.EnemyKnight = Code(FSide ^ 1, ptKnight);
    shield.Check = Attacked(FKing[FSide], FSide);
    shield.Locked = LockedPiece();
    shield.KingsLow = std::min(FKing[0], FKing[1]);
    shield.KingsHigh = std::max(FKing[0], FKing[1]);
    if (!shield.Check)
        ScanLines(shield);
    return shield;
}

[[gnu::always_inline]] inline TMoveGenerator::TMover TMoveGenerator::Mover(const TShield& shield,
                                                                           uint8_t from) const {
    TMover m{from, from == shield.Locked, shield.LineOf(from), -1, false};
    if (const int d = from - shield.King; d == N + E || d == N + W || d == S + E || d == S + W) {
        const int vertical = d > 0 ? N : S;
        const int a = from + vertical, b = from + d - vertical;
        const bool knightA = FBoard[a] == shield.EnemyKnight,
                   knightB = FBoard[b] == shield.EnemyKnight;
        if (knightA || knightB)
            m.MustTake = knightA && knightB ? 0 : knightA ? a : b;
    }
    m.Free =
        !shield.Check && !m.FileLocked && !shield.ScreenDanger && m.FromLine < 0 && m.MustTake < 0;
    return m;
}

// Is the move from the mover's point to TO legal? For pieces that are not Free.
[[gnu::always_inline]] inline bool TMoveGenerator::Keeps(const TShield& shield, const TMover& m,
                                                         int to) {
    // The last piece between the kings stays on their file, no further than either king's point.
    if (m.FileLocked &&
        ((to - m.From) % Width != 0 || to < shield.KingsLow || to > shield.KingsHigh))
        return false;
    if (shield.Check)
        return SafeAfter(uint8_t(m.From), uint8_t(to), uint8_t(shield.King));
    if (m.MustTake >= 0 && to != m.MustTake)
        return false;
    const int toLine = shield.LineOf(to);
    if (m.FromLine >= 0 && m.FromLine == toLine)
        return !LineAttackedAfter(uint8_t(m.From), uint8_t(to), shield.Lines[m.FromLine].Dir);
    if (m.FromLine >= 0) {
        const TLine& l = shield.Lines[m.FromLine];
        if ((m.From == l.First && l.FreeFirst) || (m.From == l.Second && l.FreeSecond))
            return false;
    }
    if (toLine >= 0) {
        // Points before the first piece are empty; past it, arriving screens nothing.
        const TLine& l = shield.Lines[toLine];
        if (l.Screen && (l.Dir > 0 ? to < l.First : to > l.First))
            return false;
    }
    return true;
}

template <class TSink> void TMoveGenerator::EmitKingMoves(uint8_t from, TSink& sink) {
    const int other = FKing[FSide ^ 1];
    EmitKing(FBoard, FSide, from, [&](int to) {
        // Never onto the other king's open file, counted before the move, so a king leaving such
        // a file backwards still has itself between.
        if (!FacesKing(FBoard, to, other) && SafeAfter(from, uint8_t(to), uint8_t(to)))
            sink(from, uint8_t(to));
    });
}

template <class TSink> void TMoveGenerator::Generate(TSink&& sink) {
    const int side = FSide;
    const TShield shield = Shield();
    for (int i = 0, n = FCount[side]; i < n; ++i) {
        const uint8_t from = FPieces[side][i];
        if (!from)
            continue;
        const int kind = KindOf(FBoard[from]);
        if (kind == ptKing) {
            EmitKingMoves(from, sink);
            continue;
        }
        // Most pieces are Free; their walk carries no test at all.
        const TMover mover = Mover(shield, from);
        if (mover.Free)
            EmitMoves(FBoard, kind, side, from, [&](int to) { sink(from, uint8_t(to)); });
        else
            EmitMoves(FBoard, kind, side, from, [&](int to) {
                if (Keeps(shield, mover, to))
                    sink(from, uint8_t(to));
            });
    }
}

int TMoveGenerator::GenerateLegal(TGenMove* moves) {
    int n = 0;
    Generate([&](uint8_t from, uint8_t to) { moves[n++] = {from, to}; });
    return n;
}

std::vector<TGenMove> TMoveGenerator::LegalMoves() {
    std::vector<TGenMove> moves(MaxMoves);
    moves.resize(GenerateLegal(moves.data()));
    return moves;
}

int TMoveGenerator::CountLegal() {
    int n = 0;
    Generate([&](uint8_t, uint8_t) { ++n; });
    return n;
}

void TMoveGenerator::MakeMove(TGenMove move, TGenUndo& undo) {
    const int side = FSide;
    const uint8_t piece = FBoard[move.From], captured = FBoard[move.To];
    undo.Captured = captured;
    undo.King = FKing[side];
    undo.CapturedSlot = FSlot[move.To];
    if (captured != Empty)
        FPieces[side ^ 1][undo.CapturedSlot] = 0;
    const uint8_t slot = FSlot[move.From];
    FPieces[side][slot] = move.To;
    FSlot[move.To] = slot;
    FSlot[move.From] = NoSlot;
    FBoard[move.To] = piece;
    FBoard[move.From] = Empty;
    // Only the mover's own king point follows; a captured king's point stays where it was.
    if (KindOf(piece) == ptKing)
        FKing[side] = move.To;
    FSide = uint8_t(side ^ 1);
}

void TMoveGenerator::UnmakeMove(TGenMove move, const TGenUndo& undo) {
    const int side = FSide ^ 1;
    FSide = uint8_t(side);
    const uint8_t slot = FSlot[move.To];
    FBoard[move.From] = FBoard[move.To];
    FBoard[move.To] = undo.Captured;
    FPieces[side][slot] = move.From;
    FSlot[move.From] = slot;
    FSlot[move.To] = undo.CapturedSlot;
    if (undo.Captured != Empty)
        FPieces[side ^ 1][undo.CapturedSlot] = move.To;
    FKing[side] = undo.King;
}

uint64_t TMoveGenerator::PerftFrom(int depth) {
    // The last ply is counted, not made.
    if (depth == 1)
        return uint64_t(CountLegal());
    TGenMove moves[MaxMoves];
    const int n = GenerateLegal(moves);
    uint64_t nodes = 0;
    TGenUndo undo;
    for (int i = 0; i < n; ++i) {
        MakeMove(moves[i], undo);
        nodes += PerftFrom(depth - 1);
        UnmakeMove(moves[i], undo);
    }
    return nodes;
}

uint64_t TMoveGenerator::Perft(int depth) {
    return depth <= 0 ? 1 : PerftFrom(depth);
}

std::vector<std::pair<TGenMove, uint64_t>> TMoveGenerator::Divide(int depth) {
    std::vector<std::pair<TGenMove, uint64_t>> result;
    if (depth <= 0)
        return result;
    std::vector<TGenMove> moves = LegalMoves();
    std::sort(moves.begin(), moves.end());
    TGenUndo undo;
    for (TGenMove m : moves) {
        MakeMove(m, undo);
        result.emplace_back(m, Perft(depth - 1));
        UnmakeMove(m, undo);
    }
    return result;
}
