// What the board control's tests share: an event recorder, scripted games and cell pictures.
#pragma once

#include "TestSupport.h"
#include "WindowParts.h"
#include "Xiangqi.h"

#include <QImage>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace xqtest {

inline QString PointText(TPoint p) {
    return QStringLiteral("(%1,%2)").arg(p.X).arg(p.Y);
}

inline const char* KindWord(TPieceType kind) {
    static const char* const kinds[7] = {"pawn", "cannon", "elephant", "knight",
                                         "rook", "guard",  "king"};
    return kinds[kind];
}

inline QString PieceText(PPieceInfo p) {
    if (!p)
        return QStringLiteral("nothing");
    return (p->Color == pcRed ? QStringLiteral("red ") : QStringLiteral("green ")) +
           QLatin1String(KindWord(p->Kind));
}

// The resource name of a piece's picture, in lower case, made from its kind and colour.
inline QString PictureName(const TPieceInfo& p, TPieceSet set) {
    return QLatin1String(KindWord(p.Kind)) +
           (p.Color == pcRed ? QStringLiteral("_r") : QStringLiteral("_g")) +
           (set == psChinese ? QStringLiteral("_ch") : QString());
}

// Writes every event of a control as one short line, with the state a host would read there, so
// one comparison checks a whole sequence and its order.
class TEventRecorder {
public:
    explicit TEventRecorder(TXiangqi& control) : FControl(control) { AttachAll(); }

    void AttachAll() {
        TXiangqi& c = FControl;
        c.OnCheck = [this](QObject* s, TPlayerColor player) {
            Add(s, QStringLiteral("OnCheck ") + ColorWord(player));
        };
        c.OnMate = [this](QObject* s, TPlayerColor player, TMateType type) {
            Add(s, QStringLiteral("OnMate %1 %2 turn=%3 playing=%4")
                       .arg(ColorWord(player),
                            type == mtCheckmate ? QStringLiteral("checkmate")
                                                : QStringLiteral("stalemate"),
                            ColorWord(FControl.Turn()),
                            FControl.Playing() ? QStringLiteral("true") : QStringLiteral("false")));
        };
        c.OnCapture = [this](QObject* s, TPoint from, TPoint to, PPieceInfo captured) {
            Add(s, QStringLiteral("OnCapture %1-%2 %3 turn=%4")
                       .arg(PointText(from), PointText(to), PieceText(captured),
                            ColorWord(FControl.Turn())));
        };
        c.OnMove = [this](QObject* s, TPoint from, TPoint to) {
            Add(s, QStringLiteral("OnMove %1-%2 turn=%3")
                       .arg(PointText(from), PointText(to), ColorWord(FControl.Turn())));
        };
        c.OnPreviousMove = [this](QObject* s) {
            Add(s, QStringLiteral("OnPreviousMove move=%1 turn=%2")
                       .arg(FControl.CurrentMove())
                       .arg(ColorWord(FControl.Turn())));
        };
        c.OnNextMove = [this](QObject* s) {
            Add(s, QStringLiteral("OnNextMove move=%1 turn=%2")
                       .arg(FControl.CurrentMove())
                       .arg(ColorWord(FControl.Turn())));
        };
        c.OnResurrect = [this](QObject* s, PPieceInfo piece) {
            Add(s, QStringLiteral("OnResurrect %1 move=%2 turn=%3")
                       .arg(PieceText(piece))
                       .arg(FControl.CurrentMove())
                       .arg(ColorWord(FControl.Turn())));
        };
        c.OnReKill = [this](QObject* s, PPieceInfo piece) {
            Add(s, QStringLiteral("OnReKill %1 move=%2 turn=%3")
                       .arg(PieceText(piece))
                       .arg(FControl.CurrentMove())
                       .arg(ColorWord(FControl.Turn())));
        };
        c.OnPieceSetChange = [this](QObject* s, TPieceSet set) {
            Add(s, QStringLiteral("OnPieceSetChange ") +
                       (set == psCartoon ? QStringLiteral("Cartoon") : QStringLiteral("Chinese")));
        };
    }

    // The lines recorded since the last call.
    QStringList Take() {
        QStringList lines;
        lines.swap(FLines);
        return lines;
    }

private:
    void Add(QObject* sender, QString line) {
        if (sender != &FControl)
            line += QStringLiteral(" sender=wrong");
        FLines << line;
    }

    TXiangqi& FControl;
    QStringList FLines;
};

// Plays moves through MovePiece; returns the index of the first refused move, or -1.
inline int Play(TXiangqi& c, const std::vector<TMove>& moves) {
    int i = 0;
    for (const TMove& m : moves) {
        if (!c.MovePiece(m.From, m.To))
            return i;
        ++i;
    }
    return -1;
}

// Like Play, but each move is made by the owner of the piece: the host writes Turn first, as it
// may at any time. Reaches end-game positions without a whole game.
inline int PlayForced(TXiangqi& c, const std::vector<TMove>& moves) {
    int i = 0;
    for (const TMove& m : moves) {
        if (PPieceInfo p = c.PieceAt(m.From.X, m.From.Y))
            c.SetTurn(p->Color);
        if (!c.MovePiece(m.From, m.To))
            return i;
        ++i;
    }
    return -1;
}

inline QImage CellOf(const QImage& image, TPoint p) {
    return image.copy(p.X * 40, p.Y * 40, 40, 40).convertToFormat(QImage::Format_RGB32);
}

// A board cell with a piece picture drawn over it through its mask: the picture's transparent
// pixels show the board.
inline QImage Composite(const QImage& boardCell, const QImage& picture) {
    QImage out = boardCell.convertToFormat(QImage::Format_RGB32);
    const QImage pic = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (qAlpha(pic.pixel(x, y)) != 0)
                out.setPixel(x, y, pic.pixel(x, y) | 0xff000000u);
    return out;
}

// What the cell of point P must show: the bare board, with the piece on P drawn over it.
inline QImage ExpectedCell(const TXiangqi& c, const QImage& board, TPoint p) {
    const QImage bare = CellOf(board, p);
    PPieceInfo piece = c.PieceAt(p.X, p.Y);
    return piece ? Composite(bare, c.PieceImages().Picture(piece->ImageIndex)) : bare;
}

// Empty when every cell of the control's canvas shows the board as it stands, else the first
// point that does not.
inline QString CanvasMismatch(const TXiangqi& c, const QImage& board) {
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 10; ++y)
            if (CellOf(c.CanvasImage(), {x, y}) != ExpectedCell(c, board, {x, y}))
                return QStringLiteral("cell %1 shows something else than %2")
                    .arg(PointText({x, y}), PieceText(c.PieceAt(x, y)));
    return {};
}

inline QImage LoadResourcePicture(const QString& name) {
    TBitmap b;
    b.LoadFromResourceName(name);
    return b.Image().convertToFormat(QImage::Format_RGB32);
}

// A window with an edit field before a board that is played, so focus can move between them.
inline std::unique_ptr<QWidget> BoardWindow(QLineEdit*& edit, TXiangqi*& board) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    edit = new QLineEdit(window.get());
    layout->addWidget(edit);
    board = new TXiangqi(window.get());
    board->setFixedSize(360, 400);
    layout->addWidget(board);
    board->SetPlaying(true);
    return window;
}

} // namespace xqtest
