// The pictures the programs carry: board, both piece sets, the turn marker and the app icons.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace art {

enum class Piece { Pawn, Cannon, Elephant, Knight, Rook, Guard, King };
enum class Side { Red, Green };

constexpr Piece kAllPieces[] = {Piece::Pawn, Piece::Cannon, Piece::Elephant, Piece::Knight,
                                Piece::Rook, Piece::Guard,  Piece::King};

// Resource base name, e.g. "KNIGHT_G".
QString pieceName(Piece piece, Side side);

// The empty board, true colour; `marble` receives the background before the lines went on.
QImage drawBoard(QImage* marble = nullptr);

// Pieces in true colour on pure white, their edges already settled against `boardTone`.
QImage drawCartoonPiece(Piece piece, Side side, QColor boardTone);
QImage drawChinesePiece(Piece piece, Side side, QColor boardTone, const QString& fontFamily);

// Finds an installed CJK font that has all piece characters; empty when there is none.
QString findCjkFamily();

QImage drawTurnMarker();

// Writes korvane.svg, pellumo.svg and their hicolor PNG renderings below `iconDir`.
bool writeIcons(const QString& iconDir, const QString& fontFamily, QString* error);

} // namespace art
