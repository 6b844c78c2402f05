// xiangqi-art OUTDIR: draws every picture the programs carry and checks what it wrote.
//   OUTDIR/pictures/       BOARD, TURNBMP and the 28 pieces, 8-bit palette BMP
//   OUTDIR/pictures-demo/  the 14 cartoon pieces again, 24-bit BMP
//   OUTDIR/pictures@2x/, OUTDIR/pictures@3x/
//                          the same 30 pictures two and three times the size, PNG with alpha,
//                          for screens whose device pixel ratio is above 1
//   OUTDIR/icons/          korvane.svg, pellumo.svg and hicolor/<N>x<N>/apps/*.png
#include "pictures.h"
#include "raster.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageWriter>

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

// Reads a written picture back; a null image (and a failure) when it cannot, a failure when its
// size is not `size`.
QImage readBack(const QString& file, QSize size) {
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
    return img;
}

// Reads a written picture back and checks the things the programs rely on.
QImage reload(const QString& file, QSize size, int bits) {
    QImage img = readBack(file, size);
    if (img.isNull())
        return img;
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

// Whether every device pixel of logical pixel (x, y) of a picture drawn at `scale` is whitish.
bool allWhitish(const QImage& img, int scale, int x, int y) {
    for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
            if (!whitish(img.pixel(x * scale + dx, y * scale + dy)))
                return false;
    return true;
}

bool noneWhitish(const QImage& img, int scale, int x, int y) {
    for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
            if (whitish(img.pixel(x * scale + dx, y * scale + dy)))
                return false;
    return true;
}

bool savePng(const QImage& img, const QString& file) {
    QImageWriter writer(file, "png");
    writer.setCompression(100); // Qt maps 0..100 onto zlib 0..9; the programs carry every byte
    if (!writer.write(img)) {
        fail("cannot write " + file + ": " + writer.errorString());
        return false;
    }
    return true;
}

// Reads a written high-resolution picture back: its size and whether it kept its alpha.
QImage reloadPng(const QString& file, QSize size, bool alpha) {
    QImage img = readBack(file, size);
    if (img.isNull())
        return img;
    if (img.hasAlphaChannel() != alpha)
        fail(file + (alpha ? ": lost its alpha channel" : ": has an alpha channel"));
    return img.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// Largest and mean channel difference between a high-resolution picture reduced to 1x and the
// 1x drawing, over all pictures: both must show the same thing in the same place. `margin`
// logical pixels round the edge are left out (a piece's border ring is cleared per scale).
int worstDrift = 0;
double worstMeanDrift = 0;

void checkSameDrawing(const QString& file, const QImage& big, const QImage& small, int scale,
                      int margin, int maxDiff, double maxMean) {
    const QImage a = boxDownsample(big, scale);
    const QImage b = small.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    long long sum = 0;
    for (int y = margin; y < b.height() - margin; ++y)
        for (int x = margin; x < b.width() - margin; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q),
                          qAlpha(p) - qAlpha(q)}) {
                worst = std::max(worst, std::abs(d));
                sum += std::abs(d);
            }
        }
    const double mean = double(sum) / (4.0 * (b.width() - 2 * margin) * (b.height() - 2 * margin));
    worstDrift = std::max(worstDrift, worst);
    worstMeanDrift = std::max(worstMeanDrift, mean);
    if (worst > maxDiff || mean > maxMean)
        fail(QString("%1: reduced to 1x it differs from the 1x drawing by up to %2, %3 on average")
                 .arg(file)
                 .arg(worst)
                 .arg(mean, 0, 'f', 2));
}

// The cell's border stays clear so neighbouring pieces never touch; CLEAR says which pixel is.
template <class TClear> bool checkBorder(const QString& file, const QImage& img, TClear clear) {
    const int n = img.width();
    for (int i = 0; i < n; ++i)
        for (QPoint pt : {QPoint(i, 0), QPoint(i, n - 1), QPoint(0, i), QPoint(n - 1, i)})
            if (!clear(img.pixel(pt))) {
                fail(QString("%1: pixel (%2,%3) on the border is not transparent")
                         .arg(file)
                         .arg(pt.x())
                         .arg(pt.y()));
                return false;
            }
    return true;
}

void checkPiece(const QString& file, const QImage& img) {
    if (!checkBorder(file, img, isWhite))
        return;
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

// A piece drawn at `scale` with real alpha: a clear border, and no pale fringe where it fades out.
void checkAlphaPiece(const QString& file, const QImage& img, int scale) {
    const int n = 40 * scale;
    if (!checkBorder(file, img, [](QRgb c) { return qAlpha(c) == 0; }))
        return;
    int pale = 0;
    for (int y = 1; y < n - 1; ++y)
        for (int x = 1; x < n - 1; ++x) {
            const QRgb c = img.pixel(x, y);
            if (qAlpha(c) == 0 || !whitish(c))
                continue;
            if (qAlpha(c) < 255 || qAlpha(img.pixel(x - 1, y)) == 0 ||
                qAlpha(img.pixel(x + 1, y)) == 0 || qAlpha(img.pixel(x, y - 1)) == 0 ||
                qAlpha(img.pixel(x, y + 1)) == 0)
                ++pale;
        }
    if (pale > 3 * scale)
        fail(QString("%1: %2 pale pixels on the edge").arg(file).arg(pale));
}

// `scale` device pixels per logical one; the lines are checked at their logical places.
void checkBoard(const QString& file, const QImage& img, int scale) {
    auto expectLine = [&](int x, int y, bool line) {
        const bool got = line ? allWhitish(img, scale, x, y) : !noneWhitish(img, scale, x, y);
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
    // Three logical pixels wide at every scale: clear just beyond, between the files.
    for (int r = 0; r < 10; ++r) {
        expectLine(40, 20 + 40 * r - 2, false);
        expectLine(40, 20 + 40 * r + 2, false);
    }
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

    QElapsedTimer clock;
    clock.start();
    const QRgb white = qRgb(255, 255, 255);

    QImage marble;
    const QImage board = drawBoard(1, &marble);
    const QColor tone = meanColour(marble);
    std::printf("board tone %s\n", qPrintable(tone.name()));
    std::fflush(stdout);
    const QString boardFile = pics + "/BOARD.bmp";
    if (save(indexed(board, white), boardFile))
        checkBoard(boardFile, reload(boardFile, {360, 400}, 8), 1);

    const QRgb green = qRgb(0, 153, 51);
    const QString turnFile = pics + "/TURNBMP.bmp";
    const QImage turn = drawTurnMarker(1);
    // Edges settle against a light window grey, where the marker is shown.
    if (save(indexed(cutOut(turn, QColor(214, 214, 214), green), green), turnFile)) {
        const QImage t = reload(turnFile, {40, 74}, 8);
        if (!t.isNull() && (t.pixel(0, 0) & 0xffffff) != (green & 0xffffff))
            fail(turnFile + ": top-left pixel is not the background green");
    }

    // The 1x drawings before they met the board tone, to hold the larger ones against.
    QHash<QString, QImage> drawn;
    for (Side side : {Side::Red, Side::Green})
        for (Piece piece : kAllPieces) {
            const QString name = pieceName(piece, side);
            const QString file = pics + "/" + name + ".bmp";
            drawn[name] = drawCartoonPiece(piece, side, 1);
            if (save(indexed(cutOut(drawn[name], tone, white), white), file)) {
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
            drawn[name + "_CH"] = drawChinesePiece(piece, side, family, 1);
            if (save(indexed(cutOut(drawn[name + "_CH"], tone, white), white), chFile))
                checkPiece(chFile, reload(chFile, {40, 40}, 8));
        }
    const double smallSeconds = clock.elapsed() / 1000.0;

    // Sharper screens: the same drawings on larger canvases, kept with their alpha (they are
    // drawn over the real board, not settled against its tone) and without palette or key.
    for (int scale : {2, 3}) {
        const QString dir = QString("%1/pictures@%2x").arg(out).arg(scale);
        QDir().mkpath(dir);

        const QString bigBoard = dir + "/BOARD.png";
        // Opaque: stored as RGB, no alpha channel.
        if (savePng(drawBoard(scale).convertToFormat(QImage::Format_RGB32), bigBoard)) {
            const QImage b = reloadPng(bigBoard, QSize(360, 400) * scale, false);
            if (!b.isNull()) {
                checkBoard(bigBoard, b, scale);
                // The finer octaves and sharper veins may move a pixel's colour a little.
                checkSameDrawing(bigBoard, b, board, scale, 0, 32, 1.5);
            }
        }

        const QString bigTurn = dir + "/TURNBMP.png";
        if (savePng(drawTurnMarker(scale).convertToFormat(QImage::Format_ARGB32), bigTurn)) {
            const QImage t = reloadPng(bigTurn, QSize(40, 74) * scale, true);
            if (!t.isNull()) {
                for (QPoint pt : {QPoint(0, 0), QPoint(t.width() - 1, 0), QPoint(0, t.height() - 1),
                                  QPoint(t.width() - 1, t.height() - 1)})
                    if (qAlpha(t.pixel(pt)) != 0)
                        fail(QString("%1: corner (%2,%3) is not transparent")
                                 .arg(bigTurn)
                                 .arg(pt.x())
                                 .arg(pt.y()));
                checkSameDrawing(bigTurn, t, turn, scale, 0, 32, 1.0);
            }
        }

        for (Side side : {Side::Red, Side::Green})
            for (Piece piece : kAllPieces)
                for (const QString& name :
                     {pieceName(piece, side), pieceName(piece, side) + "_CH"}) {
                    const QImage img = name.endsWith("_CH")
                                           ? drawChinesePiece(piece, side, family, scale)
                                           : drawCartoonPiece(piece, side, scale);
                    const QString file = dir + "/" + name + ".png";
                    if (!savePng(img.convertToFormat(QImage::Format_ARGB32), file))
                        continue;
                    const QImage back = reloadPng(file, QSize(40, 40) * scale, true);
                    if (back.isNull())
                        continue;
                    checkAlphaPiece(file, back, scale);
                    checkSameDrawing(file, back, drawn[name], scale, 1, 32, 1.0);
                }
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
    std::printf("larger pictures reduced to 1x: off by %d at most, %.2f on average at most\n",
                worstDrift, worstMeanDrift);
    std::printf("wrote and checked 30 pictures, 14 demo pictures, 2 x 30 larger pictures and 2 "
                "icons in %s (%.1f s, of which 1x %.1f s)\n",
                qPrintable(out), clock.elapsed() / 1000.0, smallSeconds);
    return 0;
}
