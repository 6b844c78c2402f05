// xiangqi-art OUTDIR: draws every picture the programs carry and checks what it wrote.
//   OUTDIR/pictures/       BOARD, TURNBMP and the 28 pieces, 8-bit palette BMP
//   OUTDIR/pictures-demo/  the 14 cartoon pieces again, 24-bit BMP
//   OUTDIR/icons/          korvane.svg, pellumo.svg and hicolor/<N>x<N>/apps/*.png
#include "pictures.h"
#include "raster.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace art;

namespace {

int failures = 0;

void fail(const QString& what) {
    std::fprintf(stderr, "xiangqi-art: %s\n", qPrintable(what));
    ++failures;
}

int bmpBitCount(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(30);
    if (head.size() < 30 || !head.startsWith("BM"))
        return -1;
    return uchar(head[28]) | (uchar(head[29]) << 8);
}

bool save(const QImage& img, const QString& file) {
    if (!img.save(file, "BMP")) {
        fail("cannot write " + file);
        return false;
    }
    return true;
}

// Reads a written picture back and checks the things the programs rely on.
QImage reload(const QString& file, QSize size, int bits) {
    QImage img(file);
    if (img.isNull()) {
        fail(file + ": cannot be read back");
        return img;
    }
    if (img.size() != size)
        fail(QString("%1: %2x%3, expected %4x%5")
                 .arg(file)
                 .arg(img.width())
                 .arg(img.height())
                 .arg(size.width())
                 .arg(size.height()));
    if (bits == 8 && img.format() != QImage::Format_Indexed8)
        fail(file + ": not read back as an 8-bit palette picture");
    if (bmpBitCount(file) != bits)
        fail(QString("%1: stored with %2 bits per pixel, expected %3")
                 .arg(file)
                 .arg(bmpBitCount(file))
                 .arg(bits));
    return img;
}

// Largest channel difference the palette reduction caused, over all pictures.
int worstPaletteError = 0;

QImage indexed(const QImage& source, QRgb exact) {
    const QImage out = toIndexed8(source, {exact});
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb a = source.pixel(x, y), b = out.pixel(x, y);
            worstPaletteError =
                std::max({worstPaletteError, std::abs(qRed(a) - qRed(b)),
                          std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    return out;
}

bool isWhite(QRgb c) {
    return (c & 0xffffff) == 0xffffff;
}

bool whitish(QRgb c) {
    return qRed(c) >= 225 && qGreen(c) >= 225 && qBlue(c) >= 225;
}

void checkPiece(const QString& file, const QImage& img) {
    // The cell's border stays clear so neighbouring pieces never touch.
    for (int i = 0; i < 40; ++i)
        for (QPoint pt : {QPoint(i, 0), QPoint(i, 39), QPoint(0, i), QPoint(39, i)})
            if (!isWhite(img.pixel(pt))) {
                fail(QString("%1: pixel (%2,%3) on the border is not transparent")
                         .arg(file)
                         .arg(pt.x())
                         .arg(pt.y()));
                return;
            }
    // Pale pixels next to transparent ones would show as a halo on the board.
    int halo = 0;
    for (int y = 1; y < 39; ++y)
        for (int x = 1; x < 39; ++x) {
            const QRgb c = img.pixel(x, y);
            if (isWhite(c) || !whitish(c))
                continue;
            if (isWhite(img.pixel(x - 1, y)) || isWhite(img.pixel(x + 1, y)) ||
                isWhite(img.pixel(x, y - 1)) || isWhite(img.pixel(x, y + 1)))
                ++halo;
        }
    if (halo > 3)
        fail(QString("%1: %2 pale pixels on the edge").arg(file).arg(halo));
}

void checkBoard(const QString& file, const QImage& img) {
    auto expectLine = [&](int x, int y, bool line) {
        const bool got = whitish(img.pixel(x, y));
        if (got != line)
            fail(QString("%1: pixel (%2,%3) should %4 a line")
                     .arg(file)
                     .arg(x)
                     .arg(y)
                     .arg(line ? "be on" : "not be on"));
    };
    for (int r = 0; r < 10; ++r)
        for (int x : {20, 100, 180, 260, 340}) {
            expectLine(x, 20 + 40 * r, true);
            expectLine(x, 20 + 40 * r - 1, true);
            expectLine(x, 20 + 40 * r + 1, true);
        }
    for (int f = 0; f < 9; ++f)
        for (int y : {30, 140, 250, 370})
            expectLine(20 + 40 * f, y, true);
    for (int f = 1; f < 8; ++f)
        expectLine(20 + 40 * f, 200, false);
    expectLine(20, 200, true);
    expectLine(340, 200, true);
    expectLine(30, 30, false);
    expectLine(180, 60, true); // the two palace diagonals cross on the centre
    expectLine(160, 40, true);
    expectLine(200, 360, true);
    expectLine(180, 340, true);
    expectLine(60, 200, false);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: xiangqi-art OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString pics = out + "/pictures";
    const QString demo = out + "/pictures-demo";
    QDir().mkpath(pics);
    QDir().mkpath(demo);

    const QString family = findCjkFamily();
    if (family.isEmpty()) {
        std::fprintf(stderr,
                     "xiangqi-art: no CJK font with the piece characters was found; install "
                     "fonts-noto-cjk (Noto Serif/Sans CJK) or fonts-wqy-zenhei\n");
        return 1;
    }
    std::printf("characters drawn with %s\n", qPrintable(family));

    const QRgb white = qRgb(255, 255, 255);

    QImage marble;
    const QImage board = drawBoard(&marble);
    const QColor tone = meanColour(marble);
    std::printf("board tone %s\n", qPrintable(tone.name()));
    std::fflush(stdout);
    const QString boardFile = pics + "/BOARD.bmp";
    if (save(indexed(board, white), boardFile))
        checkBoard(boardFile, reload(boardFile, {360, 400}, 8));

    const QRgb green = qRgb(0, 153, 51);
    const QString turnFile = pics + "/TURNBMP.bmp";
    if (save(indexed(drawTurnMarker(), green), turnFile)) {
        const QImage t = reload(turnFile, {40, 74}, 8);
        if (!t.isNull() && (t.pixel(0, 0) & 0xffffff) != (green & 0xffffff))
            fail(turnFile + ": top-left pixel is not the background green");
    }

    for (Side side : {Side::Red, Side::Green})
        for (Piece piece : kAllPieces) {
            const QString name = pieceName(piece, side);
            const QString file = pics + "/" + name + ".bmp";
            if (save(indexed(drawCartoonPiece(piece, side, tone), white), file)) {
                const QImage eight = reload(file, {40, 40}, 8);
                checkPiece(file, eight);
                // The demo build carries the very same picture in true colour.
                const QString demoFile = demo + "/" + name + ".bmp";
                if (save(eight.convertToFormat(QImage::Format_RGB32), demoFile)) {
                    const QImage full = reload(demoFile, {40, 40}, 24);
                    for (int y = 0; y < 40 && !full.isNull(); ++y)
                        for (int x = 0; x < 40; ++x) {
                            const QRgb a = eight.pixel(x, y), b = full.pixel(x, y);
                            if (std::abs(qRed(a) - qRed(b)) > 7 ||
                                std::abs(qGreen(a) - qGreen(b)) > 7 ||
                                std::abs(qBlue(a) - qBlue(b)) > 7) {
                                fail(demoFile + ": differs from the 8-bit picture");
                                y = 40;
                                break;
                            }
                        }
                }
            }
            const QString chFile = pics + "/" + name + "_CH.bmp";
            if (save(indexed(drawChinesePiece(piece, side, tone, family), white), chFile))
                checkPiece(chFile, reload(chFile, {40, 40}, 8));
        }

    QString error;
    if (!writeIcons(out + "/icons", family, &error))
        fail(error);
    for (const char* name : {"korvane", "pellumo"})
        for (int n : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString file =
                QString("%1/icons/hicolor/%2x%2/apps/%3.png").arg(out).arg(n).arg(name);
            if (QImage(file).size() != QSize(n, n))
                fail(file + ": missing or of the wrong size");
        }

    if (failures) {
        std::fprintf(stderr, "xiangqi-art: %d problem(s)\n", failures);
        return 1;
    }
    std::printf("largest palette error %d\n", worstPaletteError);
    std::printf("wrote and checked 30 pictures, 14 demo pictures and 2 icons in %s\n",
                qPrintable(out));
    return 0;
}
