#include "Xiangqi.h"

const char* const CartoonImageNames[14] = {
    "Pawn_r",   "Pawn_g", "Cannon_r", "Cannon_g", "elephant_r", "elephant_g", "knight_r",
    "knight_g", "Rook_r", "Rook_g",   "Guard_r",  "Guard_g",    "king_r",     "king_g",
};
const char* const ChineseImageNames[14] = {
    "Pawn_r_ch",     "Pawn_g_ch",   "Cannon_r_ch", "Cannon_g_ch", "elephant_r_ch",
    "elephant_g_ch", "knight_r_ch", "knight_g_ch", "Rook_r_ch",   "Rook_g_ch",
    "Guard_r_ch",    "Guard_g_ch",  "king_r_ch",   "king_g_ch",
};

namespace {
constexpr int CellSize = 40;
}

TXiangqi::TXiangqi(QWidget* owner) : TCustomControl(owner) {
    DragCursor = crHandPoint;
    SetWidth(360);
    SetHeight(400);
    FBoardBitmap = std::make_unique<TBitmap>();
    FBoardBitmap->LoadFromResourceName(QStringLiteral("board"));
    FPieceImages = new TImageList(this);
    FPieceSet = psCartoon;
    FCurrentMove = 0;
    LoadPieceImages();
    ResetBoard();
}

TXiangqi::~TXiangqi() {
    ClearHistory();
    delete FPieceImages;
    FPieceImages = nullptr;
    FBoardBitmap.reset();
}

QString TXiangqi::Version() const {
#ifdef XIANGQI_DEMO_BUILD
    return LoadStr(QStringLiteral("XiangqiVersionDemo"));
#else
    return LoadStr(QStringLiteral("XiangqiVersion"));
#endif
}

void TXiangqi::ClearHistory() {
    while (!FHistory.empty())
        FHistory.pop_back();
}

void TXiangqi::ResetBoard() {
    ClearHistory();
    FCurrentMove = 0;
    FPosition.ResetBoard();
#ifdef XIANGQI_DEMO_BUILD
    // The demo's board is always in play after a reset.
    FPlaying = true;
#endif
}

void TXiangqi::NewGame() {
    ResetBoard();
    Paint();
}

TPoint TXiangqi::PixelToPoint(int x, int y) {
    if (x < 0 || y < 0 || x >= BoardFiles * CellSize || y >= BoardRanks * CellSize)
        return {-1, -1};
    return {x / CellSize, y / CellSize};
}

bool TXiangqi::MovePiece(TPoint StartPos, TPoint EndPos) {
    PPieceInfo p = OnBoard(StartPos) ? FPosition.At(StartPos) : nullptr;
    const bool verdict = p && p->Color == Turn() && FPosition.IsLegalMove(StartPos, EndPos);
    if (verdict)
        MakeMove(StartPos, EndPos);
    return verdict;
}

void TXiangqi::MakeMove(TPoint StartPos, TPoint EndPos) {
    // A move made after stepping back discards the moves that were stepped over.
    while (FCurrentMove < FHistory.size())
        FHistory.pop_back();
    auto record = std::make_unique<TMoveRecord>();
    record->StartPos = StartPos;
    record->EndPos = EndPos;
    record->MovedPiece = FPosition.At(StartPos);
    record->CapturedPiece = FPosition.At(EndPos);
    const TMoveRecord& r = *record;
    FHistory.push_back(std::move(record));
    ++FCurrentMove;

    const TPlayerColor mover = Turn();
    FInCheck.Exclude(mover);
    const TPlayerColor opponent = OtherPlayer(mover);
    if (FPosition.KingAttacked(StartPos, EndPos, opponent))
        FInCheck.Include(opponent);
    else
        FInCheck.Exclude(opponent);

    FPosition.At(EndPos) = FPosition.At(StartPos);
    FPosition.At(StartPos) = nullptr;

    ErasePoint(StartPos);
    ErasePoint(EndPos);
    DrawPiece(Canvas(), PointToPixel(EndPos), r.MovedPiece);

    if (r.MovedPiece->Kind == ptKing)
        FPosition.KingPoint(mover) = EndPos;

    const PPieceInfo captured = r.CapturedPiece;
    if (FInCheck.Contains(opponent) && OnCheck)
        OnCheck(this, opponent);
    if (captured) {
        if (OnCapture)
            OnCapture(this, StartPos, EndPos, captured);
    } else if (OnMove) {
        OnMove(this, StartPos, EndPos);
    }

    SetTurn(opponent);

    if (!FPosition.HasLegalMove(Turn())) {
        FPlaying = false;
        if (OnMate)
            OnMate(this, Turn(), FInCheck.Contains(Turn()) ? mtCheckmate : mtStalemate);
    }
}

void TXiangqi::PreviousMove() {
    if (FHistory.empty() || FCurrentMove == 0)
        return;
    --FCurrentMove;
    const TMoveRecord r = *FHistory[FCurrentMove];
    FPosition.At(r.StartPos) = r.MovedPiece;
    FPosition.At(r.EndPos) = r.CapturedPiece;
    if (r.MovedPiece->Kind == ptKing)
        FPosition.KingPoint(r.MovedPiece->Color) = r.StartPos;
    ErasePoint(r.StartPos);
    ErasePoint(r.EndPos);
    DrawPiece(Canvas(), PointToPixel(r.StartPos), r.MovedPiece);
    DrawPiece(Canvas(), PointToPixel(r.EndPos), r.CapturedPiece);
    SetTurn(OtherPlayer(Turn()));
    if (r.CapturedPiece && OnResurrect)
        OnResurrect(this, r.CapturedPiece);
    if (OnPreviousMove)
        OnPreviousMove(this);
}

void TXiangqi::NextMove() {
    if (FCurrentMove >= FHistory.size())
        return;
    const TMoveRecord r = *FHistory[FCurrentMove];
    FPosition.At(r.StartPos) = nullptr;
    FPosition.At(r.EndPos) = r.MovedPiece;
    if (r.MovedPiece->Kind == ptKing)
        FPosition.KingPoint(r.MovedPiece->Color) = r.EndPos;
    ErasePoint(r.StartPos);
    ErasePoint(r.EndPos);
    DrawPiece(Canvas(), PointToPixel(r.EndPos), r.MovedPiece);
    if (r.CapturedPiece && OnReKill)
        OnReKill(this, r.CapturedPiece);
    ++FCurrentMove;
    SetTurn(OtherPlayer(Turn()));
    if (OnNextMove)
        OnNextMove(this);
}

void TXiangqi::SetCurrentMove(uint32_t value) {
    if (value == FCurrentMove || value > LastMove())
        return;
    // Each single step raises its own events. A handler that changes the history stops the walk
    // rather than letting it run forever.
    while (value < FCurrentMove) {
        const uint32_t before = FCurrentMove;
        PreviousMove();
        if (FCurrentMove != before - 1)
            break;
    }
    while (value > FCurrentMove && value <= LastMove()) {
        const uint32_t before = FCurrentMove;
        NextMove();
        if (FCurrentMove != before + 1)
            break;
    }
}

void TXiangqi::DrawPiece(TCanvas& Canvas, TPoint Pos, PPieceInfo Piece) const {
    if (!Piece)
        return;
    FPieceImages->Draw(Canvas, Pos.X, Pos.Y, Piece->ImageIndex);
}

void DrawPieceRows(const TXiangqi& board, TCanvas& canvas, const std::vector<PPieceInfo>& pieces) {
    for (size_t i = 0; i < pieces.size(); ++i)
        board.DrawPiece(canvas, {int(40 * (i % 5)), int(40 * (i / 5))}, pieces[i]);
}

void TXiangqi::ErasePoint(TPoint P) {
    const QRect cell(P.X * CellSize, P.Y * CellSize, CellSize, CellSize);
    Canvas().CopyRect(cell, FBoardBitmap->Picture(Canvas().DevicePixelRatio()), cell);
}

void TXiangqi::RedrawPoint(TPoint P) {
    ErasePoint(P);
    DrawPiece(Canvas(), PointToPixel(P), FPosition.At(P));
}

void TXiangqi::Paint() {
    Canvas().CopyRect(QRect(0, 0, 360, 400), FBoardBitmap->Picture(Canvas().DevicePixelRatio()),
                      QRect(0, 0, 360, 400));
    DrawPieces();
}

void TXiangqi::DrawPieces() {
    for (int x = 0; x < BoardFiles; ++x)
        for (int y = 0; y < BoardRanks; ++y)
            if (PPieceInfo p = FPosition.At({x, y}))
                DrawPiece(Canvas(), PointToPixel({x, y}), p);
}

void TXiangqi::LoadPieceImages() {
    FPieceImages->Clear();
    FPieceImages->Masked = true;
    FPieceImages->Width = CellSize;
    FPieceImages->Height = CellSize;
    const char* const* names = FPieceSet == psCartoon ? CartoonImageNames : ChineseImageNames;
    TBitmap bitmap; // freed on every way out, a failed load included
    for (int i = 0; i < 14; ++i) {
        bitmap.ReleaseHandle();
        bitmap.LoadFromResourceName(QString::fromLatin1(names[i]));
        FPieceImages->Add(bitmap, &bitmap);
    }
}

void TXiangqi::SetPieceSet(TPieceSet value) {
    if (value == FPieceSet)
        return;
    FPieceSet = value;
    LoadPieceImages();
    Paint();
    if (OnPieceSetChange)
        OnPieceSetChange(this, value);
}

#ifndef XIANGQI_DEMO_BUILD
void TXiangqi::MouseMove(TShiftState, int X, int Y) {
    static const char* const kindWords[7] = {"pawn", "cannon", "elephant", "knight",
                                             "rook", "guard",  "king"};
    Hint.clear();
    const TPoint p = PixelToPoint(X, Y);
    if (!OnBoard(p))
        return;
    PPieceInfo piece = FPosition.At(p);
    if (!piece)
        return;
    Hint = QString::fromLatin1(piece->Color == pcRed ? "Red " : "Green ");
    Hint += QString::fromLatin1(kindWords[piece->Kind]);
}
#endif

void TXiangqi::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!FPlaying)
        return;
    const TPoint p = PixelToPoint(X, Y);
    if (!OnBoard(p))
        return;
    PPieceInfo piece = FPosition.At(p);
    if (piece && piece->Color == Turn()) {
        FDragStart = p;
        BeginDrag(false, 5);
    }
}

void TXiangqi::DragOver(QObject* Source, int X, int Y, TDragState State, bool& Accept) {
    TCustomControl::DragOver(Source, X, Y, State, Accept);
    const TPoint t = PixelToPoint(X, Y);
    QWidget* window = parentWidget();
    if (Source != this || !window)
        return; // another control's drag is never taken, and its picture is not ours to move
    if (!FPieceImages->GetDragging()) {
        // The host may have changed the board while the button was held: lift only a piece
        // of the player to move that still stands on the start point.
        PPieceInfo piece = FPosition.At(FDragStart);
        FDragUsable = piece && piece->Color == Turn();
        if (!FDragUsable)
            return;
        ErasePoint(FDragStart);
        FPieceImages->SetDragImage(piece->ImageIndex, 0, 0);
        FPieceImages->DragLock(window, Left() + X - 20, Top() + Y - 20);
        FPieceImages->BeginDrag(window, 0, 0);
    }
    // DragLock above or DragMoved before this call has put the picture under the pointer.
    FPieceImages->DragShowNolock(true);
    PPieceInfo piece = FPosition.At(FDragStart);
    const bool stillOurs = FDragUsable && FPlaying && piece && piece->Color == Turn();
    Accept = stillOurs && (FPosition.IsLegalMove(FDragStart, t) || t == FDragStart);
}

// The picture follows the pointer over the whole window, off the board too.
void TXiangqi::DragMoved(int X, int Y) {
    if (FPieceImages->GetDragging())
        FPieceImages->DragMove(Left() + X - 20, Top() + Y - 20);
}

void TXiangqi::EndDragPicture() {
    FPieceImages->DragShowNolock(false);
    FPieceImages->EndDrag();
    FPieceImages->DragUnlock();
}

void TXiangqi::DragDrop(QObject* Source, int X, int Y) {
    TCustomControl::DragDrop(Source, X, Y);
    if (FPieceImages->GetDragging())
        EndDragPicture();
    FDragEnd = PixelToPoint(X, Y);
    if (!(FDragEnd == FDragStart)) {
        MakeMove(FDragStart, FDragEnd);
        return;
    }
    RedrawPoint(FDragStart);
}

void TXiangqi::DragCanceled() {
    EndDragPicture();
    // Redrawn as the board now stands, in case the host changed it during the drag.
    RedrawPoint(FDragStart);
}
