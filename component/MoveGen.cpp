#include "MoveGen.h"

#include <algorithm>
#include <tuple>

namespace {
constexpr uint8_t Empty = 0;
constexpr uint8_t Off = 0x20;
constexpr uint8_t NoSlot = 0xFF;

constexpr uint8_t Code(int color, int kind) {
    return uint8_t(1 + kind + 8 * color);
}
constexpr int KindOf(uint8_t code) {
    return (code & 7) - 1;
}

// Steps on the mailbox: North is towards rank 9.
constexpr int N = TMoveGenerator::Width, S = -N, E = 1, W = -1;
constexpr int Orthogonal[4] = {N, S, E, W};
constexpr int Diagonal[4] = {N + E, N + W, S + E, S + W};

// A knight's leg is the point next to it in the direction of its long stride, so the legs that
// can block a knight aimed at a king are the king's diagonal neighbours; each blocks two knights.
struct TKnightLeg {
    int Leg, Vertical, Horizontal;
};
constexpr TKnightLeg KnightLegs[4] = {{N + E, N, E}, {N + W, N, W}, {S + E, S, E}, {S + W, S, W}};

// First square of rank 5: red has crossed the river on it and above, green below it.
constexpr int RiverSquare = TMoveGenerator::Square(0, 5) - TMoveGenerator::FileOffset;

constexpr bool Crossed(int side, int sq) {
    return side == pcRed ? sq >= RiverSquare : sq < RiverSquare;
}

struct TTables {
    // A point a piece of the side may move to: empty or holding an enemy piece.
    bool Target[2][256] = {};
    bool Palace[2][256] = {};
};

constexpr TTables MakeTables() {
    TTables t;
    for (int side = 0; side < 2; ++side) {
        t.Target[side][Empty] = true;
        for (int kind = 0; kind < 7; ++kind)
            t.Target[side][Code(side ^ 1, kind)] = true;
        const TRect r = side == pcRed ? TRect{3, 0, 5, 2} : TRect{3, 7, 5, 9};
        for (int x = r.Left; x <= r.Right; ++x)
            for (int y = r.Top; y <= r.Bottom; ++y)
                t.Palace[side][TMoveGenerator::Square(x, y)] = true;
    }
    return t;
}
constexpr TTables Tables = MakeTables();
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

// Looks outward from the king point: lines for rooks and cannons, the four diagonal neighbours
// as knight legs, and the three points a pawn attacks from. Kings facing each other are no
// attack here; the flying general is refused where the move is made.
bool TMoveGenerator::Attacked(uint8_t king, int side) const {
    const int enemy = side ^ 1;
    const uint8_t rook = Code(enemy, ptRook), cannon = Code(enemy, ptCannon);
    for (int d : Orthogonal) {
        int sq = king + d;
        while (FBoard[sq] == Empty)
            sq += d;
        if (FBoard[sq] == Off)
            continue;
        if (FBoard[sq] == rook)
            return true;
        // The first piece is the screen a cannon behind it needs.
        sq += d;
        while (FBoard[sq] == Empty)
            sq += d;
        if (FBoard[sq] == cannon)
            return true;
    }
    const uint8_t knight = Code(enemy, ptKnight);
    for (const TKnightLeg& k : KnightLegs) {
        if (FBoard[king + k.Leg] == Empty && (FBoard[king + k.Leg + k.Vertical] == knight ||
                                              FBoard[king + k.Leg + k.Horizontal] == knight))
            return true;
    }
    const uint8_t pawn = Code(enemy, ptPawn);
    // An enemy pawn steps towards this side's back rank.
    const int ahead = side == pcRed ? N : S;
    return FBoard[king + ahead] == pawn || FBoard[king + E] == pawn || FBoard[king + W] == pawn;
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

// A rook with a clear line or a cannon with one screen along direction D from the king.
bool TMoveGenerator::LineAttacked(int king, int d) const {
    const int enemy = FSide ^ 1;
    int sq = king + d;
    while (FBoard[sq] == Empty)
        sq += d;
    if (FBoard[sq] == Off)
        return false;
    if (FBoard[sq] == Code(enemy, ptRook))
        return true;
    sq += d;
    while (FBoard[sq] == Empty)
        sq += d;
    return FBoard[sq] == Code(enemy, ptCannon);
}

// Trial move along one line from the king: does it leave a rook or cannon aimed along D?
bool TMoveGenerator::LineAttackedAfter(uint8_t from, uint8_t to, int d) {
    const uint8_t captured = FBoard[to];
    FBoard[to] = FBoard[from];
    FBoard[from] = Empty;
    const bool attacked = LineAttacked(FKing[FSide], d);
    FBoard[from] = FBoard[to];
    FBoard[to] = captured;
    return attacked;
}

template <class TSink> void TMoveGenerator::Generate(TSink&& sink) {
    const int side = FSide, enemy = side ^ 1;
    const uint8_t king = FKing[side];
    const bool check = Attacked(king, side);
    const bool* target = Tables.Target[side];

    // Flying general: when the two king points share a file with a single piece between them,
    // that piece may not leave the file. (Moving along it, even out past a king, is allowed.)
    int locked = -1;
    if ((FKing[0] ^ FKing[1]) % Width == 0) {
        const int lo = std::min(FKing[0], FKing[1]), hi = std::max(FKing[0], FKing[1]);
        int count = 0;
        for (int sq = lo + N; sq < hi; sq += N)
            if (FBoard[sq] != Empty) {
                ++count;
                locked = sq;
            }
        if (count != 1)
            locked = -1;
    }

    // Out of check, a move by anything but the king changes the attack on the king only
    // through the lines its two points lie on and through a knight leg it leaves. Along each
    // line from the king: the first three pieces, and what leaving or filling a point does.
    struct TLine {
        int Dir;
        int First, Second;
        bool FreeFirst;  // the first piece leaving lets a rook or a cannon in
        bool FreeSecond; // the second piece leaving gives a cannon a clear screen
        bool Screen;     // a piece arriving before the first one screens a cannon
    } lines[4];
    bool screenDanger = false;
    if (!check) {
        const uint8_t rook = Code(enemy, ptRook), cannon = Code(enemy, ptCannon);
        for (int k = 0; k < 4; ++k) {
            const int d = Orthogonal[k];
            TLine& l = lines[k];
            l = {d, 0, 0, false, false, false};
            int sq = king + d;
            while (FBoard[sq] == Empty)
                sq += d;
            l.First = sq;
            if (FBoard[sq] == Off)
                continue;
            for (sq += d; FBoard[sq] == Empty; sq += d) {
            }
            l.Second = sq;
            l.Screen = FBoard[l.First] == cannon;
            screenDanger |= l.Screen;
            if (FBoard[sq] == Off)
                continue;
            for (sq += d; FBoard[sq] == Empty; sq += d) {
            }
            l.FreeSecond = FBoard[sq] == cannon;
            l.FreeFirst = FBoard[l.Second] == rook || l.FreeSecond;
        }
    }
    const int kingFile = king % Width, kingRank = king / Width;
    // Which line from the king (index into lines) SQ lies on, -1 for none. The king point
    // itself is on none: only a king captured from a FEN leaves a point to arrive on there.
    auto lineOf = [&](int sq) {
        if (sq == king)
            return -1;
        if (sq % Width == kingFile)
            return sq > king ? 0 : 1;
        if (sq / Width == kingRank)
            return sq > king ? 2 : 3;
        return -1;
    };
    const uint8_t enemyKnight = Code(enemy, ptKnight);

    for (int i = 0, n = FCount[side]; i < n; ++i) {
        const uint8_t from = FPieces[side][i];
        if (!from)
            continue;
        const int kind = KindOf(FBoard[from]);
        const bool fileLocked = from == locked;
        const int fromLine = lineOf(from);
        // Leaving a knight leg beside the king frees the knights behind it, unless taken.
        int knightA = -1, knightB = -1;
        if (const int d = from - king; d == N + E || d == N + W || d == S + E || d == S + W) {
            const int vertical = d > 0 ? N : S;
            if (FBoard[from + vertical] == enemyKnight)
                knightA = from + vertical;
            if (FBoard[from + d - vertical] == enemyKnight)
                knightB = from + d - vertical;
        }
        const bool free =
            !check && !fileLocked && !screenDanger && fromLine < 0 && knightA < 0 && knightB < 0;
        auto add = [&](int to) {
            if (free) {
                sink(from, uint8_t(to));
                return;
            }
            // The last piece between the kings stays on their file and between them.
            if (fileLocked && ((to - from) % Width != 0 || to < std::min(FKing[0], FKing[1]) ||
                               to > std::max(FKing[0], FKing[1])))
                return;
            if (check) {
                if (SafeAfter(from, uint8_t(to), king))
                    sink(from, uint8_t(to));
                return;
            }
            if ((knightA >= 0 && to != knightA) || (knightB >= 0 && to != knightB))
                return;
            const int toLine = lineOf(to);
            if (fromLine >= 0 && fromLine == toLine) {
                if (!LineAttackedAfter(from, uint8_t(to), lines[fromLine].Dir))
                    sink(from, uint8_t(to));
                return;
            }
            if (fromLine >= 0) {
                const TLine& l = lines[fromLine];
                if ((from == l.First && l.FreeFirst) || (from == l.Second && l.FreeSecond))
                    return;
            }
            if (toLine >= 0) {
                // Points before the first piece are empty; past it, arriving screens nothing.
                const TLine& l = lines[toLine];
                if (l.Screen && (l.Dir > 0 ? to < l.First : to > l.First))
                    return;
            }
            sink(from, uint8_t(to));
        };
        switch (kind) {
        case ptPawn: {
            const int ahead = from + (side == pcRed ? N : S);
            if (target[FBoard[ahead]])
                add(ahead);
            if (Crossed(side, from)) {
                if (target[FBoard[from + E]])
                    add(from + E);
                if (target[FBoard[from + W]])
                    add(from + W);
            }
            break;
        }
        case ptCannon:
            for (int d : Orthogonal) {
                int to = from + d;
                for (; FBoard[to] == Empty; to += d)
                    add(to);
                if (FBoard[to] == Off)
                    continue;
                for (to += d; FBoard[to] == Empty; to += d) {
                }
                if (target[FBoard[to]])
                    add(to);
            }
            break;
        case ptRook:
            for (int d : Orthogonal) {
                int to = from + d;
                for (; FBoard[to] == Empty; to += d)
                    add(to);
                if (target[FBoard[to]])
                    add(to);
            }
            break;
        case ptElephant:
            for (int d : Diagonal) {
                const int to = from + 2 * d;
                if (FBoard[from + d] == Empty && target[FBoard[to]] && !Crossed(side, to))
                    add(to);
            }
            break;
        case ptKnight:
            for (int leg : Orthogonal) {
                if (FBoard[from + leg] != Empty)
                    continue;
                const int side1 = leg == N || leg == S ? E : N;
                const int a = from + 2 * leg + side1, b = from + 2 * leg - side1;
                if (target[FBoard[a]])
                    add(a);
                if (target[FBoard[b]])
                    add(b);
            }
            break;
        case ptGuard:
            for (int d : Diagonal) {
                const int to = from + d;
                if (Tables.Palace[side][to] && target[FBoard[to]])
                    add(to);
            }
            break;
        case ptKing: {
            const int other = FKing[side ^ 1];
            for (int d : Orthogonal) {
                const int to = from + d;
                if (!Tables.Palace[side][to] || !target[FBoard[to]])
                    continue;
                // Never onto the other king's open file, counted before the move, so a king
                // leaving such a file backwards still has itself between.
                if ((to - other) % Width == 0) {
                    bool open = true;
                    const int lo = std::min(to, other), hi = std::max(to, other);
                    for (int sq = lo + N; sq < hi && open; sq += N)
                        open = FBoard[sq] == Empty;
                    if (open)
                        continue;
                }
                if (SafeAfter(from, uint8_t(to), uint8_t(to)))
                    sink(from, uint8_t(to));
            }
            break;
        }
        }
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
