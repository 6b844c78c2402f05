// One move's redraw as a user waits for it on a screen of any scale (QT_SCALE_FACTOR): the move
// erases and draws its two cells on the canvas and the window paints them.
#include "Xiangqi.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Notes every paint of the board.
struct TPaints : QObject {
    int Seen = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        Seen += e->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(380, 420);
    auto* board = new TXiangqi(&window);
    board->move(10, 10);
    board->SetPlaying(true);
    TPaints paints;
    board->installEventFilter(&paints);
    window.show();
    while (paints.Seen == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // Both rooks step out and back, so the moves can go on as long as needed.
    const TPoint cycle[4][2] = {
        {{0, 0}, {0, 1}}, {{0, 9}, {0, 8}}, {{0, 1}, {0, 0}}, {{0, 8}, {0, 9}}};
    constexpr int Moves = 400;
    std::vector<qint64> ns;
    ns.reserve(Moves);
    QElapsedTimer clock;
    for (int i = 0; i < Moves; ++i) {
        const int before = paints.Seen;
        clock.start();
        if (!board->MovePiece(cycle[i % 4][0], cycle[i % 4][1])) {
            std::fprintf(stderr, "xiangqi-redraw: move %d refused\n", i);
            return 1;
        }
        while (paints.Seen == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ns.push_back(clock.nsecsElapsed());
    }
    std::sort(ns.begin(), ns.end());
    std::printf("scale=%.2f moves=%d redraw_us median=%.1f p90=%.1f max=%.1f\n",
                window.devicePixelRatioF(), Moves, ns[Moves / 2] / 1e3, ns[Moves * 9 / 10] / 1e3,
                ns.back() / 1e3);
    return 0;
}
