// The pictures the programs carry: board, both piece sets, the turn marker and the app icons.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QString>

namespace art {

enum class Piece { Pawn, Cannon, Elephant, Knight, Rook, Guard, King };
enum class Side { Red, Green };

constexpr Piece kAllPieces[] = {Piece::Pawn, Piece::Cannon, Piece::Elephant, Piece::Knight,
                                Piece::Rook, Piece::Guard,  Piece::King};

// Resource base name, e.g. "KNIGHT_G".
QString pieceName(Piece piece, Side side);

// `scale` is the picture's device pixels per logical pixel (1, 2 or 3): the same drawing in the
// same logical coordinates, on a canvas that many times larger, for sharper screens.

// The empty board, 360 x 400 logical, true colour; `marble` receives the background before the
// lines went on.
QImage drawBoard(int scale = 1, QImage* marble = nullptr);

// Pieces, 40 x 40 logical, on a transparent ground (premultiplied alpha).
QImage drawCartoonPiece(Piece piece, Side side, int scale = 1);
QImage drawChinesePiece(Piece piece, Side side, const QString& fontFamily, int scale = 1);

// Finds an installed CJK font that has all piece characters; empty when there is none.
QString findCjkFamily();

// `text` in the bold face of `family`, laid out at `pixelSize` and then scaled so that its ink
// (not its em box) is `box` across at the most, centred on `centre`: every character fills its
// disc alike.
QPainterPath fittedGlyph(const QString& family, int pixelSize, const QString& text, QPointF centre,
                         double box);

// The turn figure, 40 x 74 logical, on a transparent ground (premultiplied alpha).
QImage drawTurnMarker(int scale = 1);

// Writes korvane.svg, pellumo.svg and their hicolor PNG renderings below `iconDir`.
bool writeIcons(const QString& iconDir, const QString& fontFamily, QString* error);

} // namespace art
