// Renders the board control in its start position for the README: both piece sets at 1x, and
// the same corner of the board at the screen's scale (run once with QT_SCALE_FACTOR=2).
#include "Xiangqi.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

bool Save(const QImage& image, const QDir& out, const QString& name) {
    const QString path = out.filePath(name);
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: xiangqi-screenshots OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    TXiangqi board;
    board.Paint();
    const qreal ratio = board.CanvasImage().devicePixelRatio();
    if (qFuzzyCompare(ratio, 1.0)) {
        const struct {
            TPieceSet set;
            const char* file;
        } shots[] = {{psCartoon, "board-cartoon.png"}, {psChinese, "board-chinese.png"}};
        for (const auto& s : shots) {
            board.SetPieceSet(s.set);
            board.Paint();
            if (!Save(board.CanvasImage(), out, QString::fromLatin1(s.file)))
                return 1;
        }
        board.SetPieceSet(psCartoon);
        board.Paint();
    }
    // Three by three cells from the top left: rook, knight, elephant and a cannon.
    const int side = qRound(120 * ratio);
    QImage corner = board.CanvasImage().copy(0, 0, side, side);
    corner.setDevicePixelRatio(1); // the file keeps every device pixel
    return Save(corner, out, QStringLiteral("corner-%1x.png").arg(ratio)) ? 0 : 1;
}
