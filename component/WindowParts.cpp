#include "WindowParts.h"

#include "Controls.h"

#include <QAction>

QString ColorWord(TPlayerColor color) {
    return QLatin1String(color == pcRed ? "Red" : "Green");
}

void ChoosePieceSet(TXiangqi& board, QAction* item, TPieceSet set) {
    item->setChecked(true);
    board.SetPieceSet(set);
}

TCapturedPieces::TCapturedPieces(const TXiangqi& board, TPaintBox* redPanel, TPaintBox* greenPanel)
    : FBoard(board), FRedPanel(redPanel), FGreenPanel(greenPanel) {
    FRedPanel->OnPaint = [this](QObject*) { DrawPieceRows(FBoard, FRedPanel->Canvas, FRed); };
    FGreenPanel->OnPaint = [this](QObject*) { DrawPieceRows(FBoard, FGreenPanel->Canvas, FGreen); };
}

void TCapturedPieces::Take(PPieceInfo piece) {
    MoverList().push_back(piece);
    MoverPanel()->Repaint();
}

void TCapturedPieces::GiveBack() {
    auto& list = MoverList();
    if (!list.empty())
        list.pop_back();
    MoverPanel()->Repaint();
}

void TCapturedPieces::Clear() {
    FRed.clear();
    FGreen.clear();
}

void TCapturedPieces::Repaint() {
    FRedPanel->Repaint();
    FGreenPanel->Repaint();
}

std::vector<PPieceInfo>& TCapturedPieces::MoverList() {
    return FBoard.Turn() == pcRed ? FRed : FGreen;
}

TPaintBox* TCapturedPieces::MoverPanel() const {
    return FBoard.Turn() == pcRed ? FRedPanel : FGreenPanel;
}
