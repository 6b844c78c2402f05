// A move as players write it: 炮二平五 in Chinese, P2-5 in Vietnamese. The words come from the
// translation; without one the move reads in the international letters (C2=5).
#pragma once

#include "XiangqiTypes.h"

#include <QString>

#include <functional>

// The piece on a point of the board, or null.
using TPieceLookup = std::function<PPieceInfo(int x, int y)>;

// The move just made from `from` to `to`, read from the position after it (so the piece stands
// on `to`). Files count from each player's own right; red sits at the top of the board.
QString MoveNotation(const TPieceLookup& pieceAt, TPoint from, TPoint to);
