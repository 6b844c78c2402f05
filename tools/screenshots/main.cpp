// Renders the board control in its start position in both piece sets, for the README.
#include "Xiangqi.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: xiangqi-screenshots OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    TXiangqi board;
    board.Paint();
    const struct {
        TPieceSet set;
        const char* file;
    } shots[] = {{psCartoon, "board-cartoon.png"}, {psChinese, "board-chinese.png"}};
    for (const auto& s : shots) {
        board.SetPieceSet(s.set);
        board.Paint();
        const QString path = out.filePath(QString::fromLatin1(s.file));
        if (!board.CanvasImage().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
