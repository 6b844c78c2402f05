// The board as assistive technology sees it: a table of the 90 points, ten ranks of nine files,
// each named by what stands there and where; the focus cursor is the accessible focus.
#pragma once

#include "XiangqiTypes.h"

#include <initializer_list>
#include <optional>

class TXiangqi;

// Makes every board in the program answer for itself through Qt's accessibility interface.
void InstallBoardAccessibility();

// The accessible events the board raises: the focus on its cursor's point, points whose name
// changed with the board's new announcement, a point picked up or put back.
void NotifyBoardFocus(TXiangqi* board);
void NotifyBoardChange(TXiangqi* board, std::initializer_list<TPoint> changed);
void NotifyBoardSelection(TXiangqi* board, std::optional<TPoint> before,
                          std::optional<TPoint> after);

// A point's index among the board's accessible children, and back.
inline int AccessibleIndex(TPoint p) {
    return p.Y * BoardFiles + p.X;
}
inline TPoint AccessiblePoint(int index) {
    return {index % BoardFiles, index / BoardFiles};
}
