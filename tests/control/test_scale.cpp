// The board control on screens that scale the desktop: its canvas holds device pixels, the cells
// show pictures drawn for that scale (never the 1x ones enlarged), the cell-sized drawing still
// refreshes single cells, the mouse still lands on the right points, and a move to a screen of
// another scale redraws everything for it. Run at the scale the environment gives (CTest runs it
// at 1, 4/3, 1.5, 1.75, 2, 2.5, 3, 3.5 and 4, and once on two screens of different scales);
// XQ_EXPECT_RATIO says which. Each picture is made once for each scale, never again at a draw.
#include "ControlTestSupport.h"
#include "Xiangqi.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace xqtest;

namespace {

// The cell of point p, in a canvas or picture of the given ratio.
QImage Cell(const QImage& image, TPoint p, qreal ratio) {
    const int side = qRound(40 * ratio);
    return image.copy(p.X * side, p.Y * side, side, side).convertToFormat(QImage::Format_RGB32);
}

// The pictures the program carries for this ratio, straight from its resources: the 1x bitmap
// below 2, else the copy drawn at 2 or 3 times the size.
QImage Resource(const QString& name, qreal ratio) {
    if (ratio <= 1.0)
        return LoadResourcePicture(name);
    const int scale = ratio <= 2.0 ? 2 : 3;
    QImage image(QStringLiteral(":/bitmaps/%1@%2X").arg(name.toUpper()).arg(scale));
    const QSize device = image.size() * ratio / scale;
    return image.size() == device
               ? image
               : image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A piece over a board cell as the control must show it: through the white mask at 1x, by the
// picture's own transparency above.
QImage PieceOver(const QImage& cell, const QString& piece, qreal ratio) {
    if (ratio <= 1.0) {
        QImage picture = LoadResourcePicture(piece).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xffffffu) == 0xffffffu)
                    picture.setPixel(x, y, 0);
        return Composite(cell, picture);
    }
    QImage out = cell.convertToFormat(QImage::Format_RGB32);
    QPainter(&out).drawImage(0, 0, Resource(piece, ratio));
    return out;
}

// How many 2 x 2 blocks are not one flat colour: none in a picture that was merely doubled.
int UnevenBlocks(const QImage& image) {
    int uneven = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            uneven += image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
                      image.pixel(x + 1, y + 1) != c;
        }
    return uneven;
}

} // namespace

class TestScale : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runsAtTheExpectedRatio();
    void canvasHoldsDevicePixels();
    void cellsShowPicturesDrawnForTheScale_data();
    void cellsShowPicturesDrawnForTheScale();
    void moveRefreshesOnlyItsCells();
    void dragAndDropLandOnTheirPoints();
    void capturedPiecesAndTurnFigureAreSharp();
    void movedToAScreenOfAnotherScale();
    void picturesAreMadeOncePerRatio_data();
    void picturesAreMadeOncePerRatio();
    void drawsReuseThePicturesOfTheScale();
    void marksAtTheScale_data();
    void marksAtTheScale();

private:
    qreal Ratio() const { return FWindow->devicePixelRatioF(); }

    std::unique_ptr<QWidget> FWindow;
    TXiangqi* FBoard = nullptr;
};

void TestScale::init() {
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(460, 420);
    FBoard = new TXiangqi(FWindow.get());
    FBoard->move(8, 8);
    FBoard->SetPlaying(true);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
}

void TestScale::cleanup() {
    FWindow.reset();
    FBoard = nullptr;
}

void TestScale::runsAtTheExpectedRatio() {
    const QByteArray expected = qgetenv("XQ_EXPECT_RATIO");
    if (expected.isEmpty())
        QSKIP("no ratio expected");
    // The scale factor passes through a float on its way to the window.
    QVERIFY2(qAbs(Ratio() - expected.toDouble()) < 1e-5, qPrintable(QString::number(Ratio())));
}

void TestScale::canvasHoldsDevicePixels() {
    QCOMPARE(FBoard->CanvasImage().size(), QSize(qRound(360 * Ratio()), qRound(400 * Ratio())));
    QCOMPARE(FBoard->CanvasImage().devicePixelRatio(), Ratio());
    QCOMPARE(FBoard->size(), QSize(360, 400)); // the logical geometry does not change
}

void TestScale::cellsShowPicturesDrawnForTheScale_data() {
    QTest::addColumn<TPieceSet>("set");
    QTest::addColumn<TPoint>("point");
    QTest::addColumn<QString>("piece"); // empty: the bare board
    QTest::newRow("red rook") << psCartoon << TPoint{0, 0} << QStringLiteral("rook_r");
    QTest::newRow("green cannon") << psCartoon << TPoint{7, 7} << QStringLiteral("cannon_g");
    QTest::newRow("empty, the river") << psCartoon << TPoint{4, 4} << QString();
    QTest::newRow("empty, the palace") << psCartoon << TPoint{4, 1} << QString();
    QTest::newRow("chinese king") << psChinese << TPoint{4, 9} << QStringLiteral("king_g_ch");
    QTest::newRow("chinese pawn") << psChinese << TPoint{2, 3} << QStringLiteral("pawn_r_ch");
}

// At 1 the canvas shows exactly the 1x pictures; above, the pictures drawn for the scale.
void TestScale::cellsShowPicturesDrawnForTheScale() {
    QFETCH(TPieceSet, set);
    QFETCH(TPoint, point);
    QFETCH(QString, piece);
    FBoard->SetPieceSet(set);
    const qreal r = Ratio();
    const QImage bare = Cell(Resource(QStringLiteral("board"), r), point, r);
    const QImage expected = piece.isEmpty() ? bare : PieceOver(bare, piece, r);
    const QImage shown = Cell(FBoard->CanvasImage(), point, r);
    QCOMPARE(shown.size(), expected.size());
    QVERIFY(shown == expected);
    if (r >= 2.0)
        QVERIFY2(UnevenBlocks(shown) > 100, "the cell looks like an enlarged 1x picture");
}

// A move redraws its two cells on the canvas and asks the screen for just those.
void TestScale::moveRefreshesOnlyItsCells() {
    QTest::qWait(50); // the first paint after showing is not this move's
    const QImage before = FBoard->CanvasImage();
    QRegion painted;
    struct TPaints : QObject {
        QRegion* Region;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                *Region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } paints;
    paints.Region = &painted;
    FBoard->installEventFilter(&paints);
    QVERIFY(FBoard->MovePiece({1, 2}, {4, 2}));
    QTRY_VERIFY(!painted.isEmpty());
    const QRegion cells = QRegion(40, 80, 40, 40) + QRegion(160, 80, 40, 40);
    QCOMPARE(painted.subtracted(cells), QRegion());
    const QImage after = FBoard->CanvasImage();
    const qreal r = Ratio();
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 10; ++y)
            if (!(y == 2 && (x == 1 || x == 4)))
                QVERIFY2(Cell(after, {x, y}, r) == Cell(before, {x, y}, r),
                         qPrintable(PointText({x, y})));
    QVERIFY(Cell(after, {1, 2}, r) == Cell(Resource(QStringLiteral("board"), r), {1, 2}, r));
}

// The pointer speaks logical pixels at every scale: a drag picks and drops on the points under
// it, and the picture it carries is drawn for the scale.
void TestScale::dragAndDropLandOnTheirPoints() {
    QTest::mousePress(FBoard, Qt::LeftButton, {}, Centre({7, 2}) + QPoint(19, 19));
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(FBoard, Centre({7, 2}) + (Centre({7, 6}) - Centre({7, 2})) * i / 6);
    auto* overlay = qobject_cast<QLabel*>(FBoard->PieceImages().DragOverlay());
    QVERIFY(overlay && overlay->isVisible());
    const qreal r = Ratio();
    QCOMPARE(overlay->geometry(),
             QRect(FBoard->pos() + Centre({7, 6}) - QPoint(20, 20), QSize(40, 40)));
    const QImage carried = overlay->pixmap().toImage();
    QCOMPARE(carried.size(), QSize(qRound(40 * r), qRound(40 * r)));
    QCOMPARE(carried.devicePixelRatio(), r);
    if (r >= 2.0)
        QVERIFY(UnevenBlocks(carried.convertToFormat(QImage::Format_RGB32)) > 100);
    // Off the board the picture goes on following the pointer.
    QTest::mouseMove(FBoard, {380, 300});
    QCOMPARE(overlay->geometry().topLeft(), FBoard->pos() + QPoint(360, 280));
    QTest::mouseMove(FBoard, Centre({7, 6}) + QPoint(-19, 19));
    QTest::mouseRelease(FBoard, Qt::LeftButton, {}, Centre({7, 6}) + QPoint(-19, 19));
    PPieceInfo moved = FBoard->PieceAt(7, 6);
    QVERIFY(moved && moved->Kind == ptCannon && moved->Color == pcRed);
    QVERIFY(!FBoard->PieceAt(7, 2));
    QCOMPARE(FBoard->CurrentMove(), 1u);
}

// What the windows draw beside the board: a captured piece in a paint box, and the turn figure
// on the window colour.
void TestScale::capturedPiecesAndTurnFigureAreSharp() {
    auto* box = new TPaintBox(FWindow.get());
    box->setGeometry(370, 8, 80, 40);
    TBitmap turn;
    turn.LoadFromResourceName(QStringLiteral("TurnBMP"));
    const std::vector<PPieceInfo> taken{FBoard->PieceAt(0, 9)};
    box->OnPaint = [&](QObject*) { DrawPieceRows(*FBoard, box->Canvas, taken); };
    box->show();
    const qreal r = Ratio();
    const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), QSize(qRound(80 * r), qRound(40 * r)));
    const QImage piece = shot.copy(0, 0, qRound(40 * r), qRound(40 * r));
    if (r >= 2.0)
        QVERIFY(UnevenBlocks(piece) > 100);

    auto* figure = new TPaintBox(FWindow.get());
    figure->setGeometry(370, 60, 40, 74);
    figure->Canvas.Brush.Color = qRgb(240, 240, 240);
    figure->OnPaint = [&](QObject*) {
        figure->Canvas.BrushCopy(QRect(0, 0, 40, 74),
                                 turn.Picture(figure->Canvas.DevicePixelRatio()),
                                 turn.Image().rect(), turn.Image().pixel(0, 0));
    };
    figure->show();
    const QImage drawn = figure->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(drawn.size(), QSize(qRound(40 * r), qRound(74 * r)));
    // The whole figure at full size, the key colour or the transparency giving way to the brush.
    QImage expected(drawn.size(), QImage::Format_RGB32);
    expected.fill(qRgb(240, 240, 240));
    if (r <= 1.0) {
        const QImage plain = turn.Image().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (plain.pixel(x, y) != plain.pixel(0, 0))
                    expected.setPixel(x, y, plain.pixel(x, y));
    } else {
        QImage sharp = Resource(QStringLiteral("turnbmp"), r);
        sharp.setDevicePixelRatio(1);
        QPainter(&expected).drawImage(0, 0, sharp);
    }
    QVERIFY(drawn == expected);
    if (r >= 2.0)
        QVERIFY(UnevenBlocks(drawn) > 40);
}

// Only in the run on two screens: the window goes to the other screen and draws for its scale.
void TestScale::movedToAScreenOfAnotherScale() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2 || screens[0]->devicePixelRatio() == screens[1]->devicePixelRatio()) {
        for (QScreen* s : screens)
            qDebug() << s->name() << s->geometry() << s->devicePixelRatio();
        QSKIP("needs two screens of different scales");
    }
    QVERIFY(FBoard->MovePiece({1, 2}, {4, 2}));
    // Coming back to a scale finds its pictures made.
    QHash<qreal, qint64> made;
    for (QScreen* target : {screens[1], screens[0], screens[1], screens[0]}) {
        FWindow->setScreen(target);
        FWindow->move(target->geometry().topLeft() + QPoint(20, 20));
        const qreal r = target->devicePixelRatio();
        QTRY_COMPARE(FBoard->CanvasImage().devicePixelRatio(), r);
        QCOMPARE(FBoard->CanvasImage().size(), QSize(qRound(360 * r), qRound(400 * r)));
        const QImage board = Resource(QStringLiteral("board"), r);
        QVERIFY(Cell(FBoard->CanvasImage(), {4, 2}, r) ==
                PieceOver(Cell(board, {4, 2}, r), QStringLiteral("cannon_r"), r));
        QVERIFY(Cell(FBoard->CanvasImage(), {1, 2}, r) == Cell(board, {1, 2}, r));
        const qint64 key =
            FBoard->PieceImages().Picture(PieceOf(pcRed, ptCannon)->ImageIndex, r).cacheKey();
        QCOMPARE(made.value(r, key), key);
        made.insert(r, key);
    }
}

void TestScale::picturesAreMadeOncePerRatio_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("4/3") << 4.0 / 3.0;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
    QTest::newRow("2.5") << 2.5;
    QTest::newRow("3") << 3.0;
    QTest::newRow("3.5") << 3.5;
    QTest::newRow("4") << 4.0;
}

// Whatever the ratio, asking again hands back the same picture, also after other ratios were
// asked for in between, and the picture keeps its logical size.
void TestScale::picturesAreMadeOncePerRatio() {
    QFETCH(qreal, ratio);
    TBitmap board;
    board.LoadFromResourceName(QStringLiteral("board"));
    const TImageList& pieces = FBoard->PieceImages();
    const int rook = PieceOf(pcGreen, ptRook)->ImageIndex;
    const QImage first = board.Picture(ratio), piece = pieces.Picture(rook, ratio);
    QVERIFY(first.cacheKey() != board.Image().cacheKey()); // a sharper copy, not the 1x one
    QCOMPARE(first.deviceIndependentSize().toSize(), QSize(360, 400));
    QCOMPARE(piece.deviceIndependentSize().toSize(), QSize(40, 40));
    QCOMPARE(board.Picture(ratio).cacheKey(), first.cacheKey());
    QCOMPARE(pieces.Picture(rook, ratio).cacheKey(), piece.cacheKey());
    for (qreal other : {1.0, 1.5, 2.0, 3.0, 4.0 / 3.0, 2.5, 3.5, 4.0}) {
        board.Picture(other);
        pieces.Picture(rook, other);
    }
    QCOMPARE(board.Picture(ratio).cacheKey(), first.cacheKey());
    QCOMPARE(pieces.Picture(rook, ratio).cacheKey(), piece.cacheKey());
}

// The board control at the environment's scale: the moves and a drag draw with the pictures made
// before.
void TestScale::drawsReuseThePicturesOfTheScale() {
    const qreal r = Ratio();
    const TImageList& pieces = FBoard->PieceImages();
    const int red = PieceOf(pcRed, ptCannon)->ImageIndex,
              green = PieceOf(pcGreen, ptCannon)->ImageIndex;
    QTest::qWait(50);
    const qint64 redKey = pieces.Picture(red, r).cacheKey(),
                 greenKey = pieces.Picture(green, r).cacheKey();
    QVERIFY(FBoard->MovePiece({1, 2}, {4, 2}));
    QVERIFY(FBoard->MovePiece({1, 7}, {4, 7}));
    QVERIFY(FBoard->MovePiece({1, 0}, {2, 2}));
    QCoreApplication::processEvents();
    QCOMPARE(pieces.Picture(red, r).cacheKey(), redKey);
    QCOMPARE(pieces.Picture(green, r).cacheKey(), greenKey);
    QTest::mousePress(FBoard, Qt::LeftButton, {}, Centre({4, 7}));
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(FBoard, Centre({4, 7}) + QPoint(0, 10 * i));
    auto* overlay = qobject_cast<QLabel*>(pieces.DragOverlay());
    QVERIFY(overlay && overlay->isVisible());
    QTest::mouseRelease(FBoard, Qt::LeftButton, {}, Centre({4, 8}));
    QVERIFY(FBoard->PieceAt(4, 8));
    QCOMPARE(pieces.Picture(green, r).cacheKey(), greenKey);
}

void TestScale::marksAtTheScale_data() {
    QTest::addColumn<TPieceSet>("set");
    QTest::addColumn<bool>("turned");
    QTest::newRow("cartoon") << psCartoon << false;
    QTest::newRow("chinese") << psChinese << false;
    QTest::newRow("cartoon, turned") << psCartoon << true;
    QTest::newRow("chinese, turned") << psChinese << true;
}

// The last move's two points and a king in check carry their marks drawn for the scale, on
// the cells where the points are drawn; every other cell shows what it shows without marks, and
// taking the marks off gives the plain board back.
void TestScale::marksAtTheScale() {
    QFETCH(TPieceSet, set);
    QFETCH(bool, turned);
    FBoard->SetPieceSet(set);
    FBoard->SetTurned(turned);
    // The cannon takes the central pawn over its own: the green guard is the screen to the king.
    QCOMPARE(PlayForced(*FBoard, {{{1, 2}, {4, 2}}, {{3, 9}, {4, 8}}, {{4, 2}, {4, 6}}}), -1);
    const qreal r = Ratio();
    const QImage plain = FBoard->CanvasImage();
    FBoard->SetMarkLastMove(true);
    FBoard->SetMarkCheck(true);
    const QImage marked = FBoard->CanvasImage();
    auto cell = [&](const QImage& image, TPoint p) {
        const TPoint o = FBoard->CellOrigin(p);
        return Cell(image, {o.X / 40, o.Y / 40}, r);
    };
    const QList<TPoint> marks{{4, 2}, {4, 6}, {4, 9}};
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 10; ++y)
            QVERIFY2((cell(marked, {x, y}) != cell(plain, {x, y})) == marks.contains(TPoint{x, y}),
                     qPrintable(PointText({x, y})));
    // The corners of the last move: 3 pixels wide at 1x, as wide in device pixels as the scale
    // makes them, so never an enlarged 1x line.
    auto yellow = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 150 && qBlue(c) < 90; };
    for (TPoint p : {TPoint{4, 2}, TPoint{4, 6}}) {
        const QImage c = cell(marked, p);
        const int row = qRound(7 * r); // through the left bar of the top left corner
        int wide = 0;
        for (int x = 0; x < qRound(8 * r); ++x)
            wide += yellow(c.pixel(x, row));
        QVERIFY2(qAbs(wide - 3 * r) <= 1.5, qPrintable(QStringLiteral("%1 px at %2").arg(wide).arg(r)));
        QVERIFY(!yellow(c.pixel(c.width() / 2, c.height() / 2))); // the piece stays in sight
    }
    // The ring round the king in check, red, on its edge.
    const QImage king = cell(marked, {4, 9});
    int red = 0;
    for (int x = 0; x < king.width(); ++x) {
        const QRgb c = king.pixel(x, king.height() / 2);
        red += qRed(c) > 180 && qGreen(c) < 60 && qBlue(c) < 60;
    }
    QVERIFY2(red >= 2 * qFloor(2 * r), qPrintable(QString::number(red)));
    // A step back moves the marks with the game: no more check, the earlier move marked.
    FBoard->PreviousMove();
    const QImage back = FBoard->CanvasImage();
    QVERIFY(cell(back, {4, 9}) == cell(plain, {4, 9}));
    QVERIFY(cell(back, {3, 9}) != cell(plain, {3, 9})); // the guard's move, empty both times
    FBoard->NextMove();
    FBoard->SetMarkLastMove(false);
    FBoard->SetMarkCheck(false);
    QVERIFY(FBoard->CanvasImage() == plain);
}

int main(int argc, char** argv) {
    // Two offscreen screens side by side, the second at twice the scale of the first.
    QTemporaryFile screens;
    if (qEnvironmentVariable("XQ_TWO_SCREENS") == QLatin1String("1") && screens.open()) {
        screens.write(R"({"screens": [
            {"name": "plain", "x": 0, "y": 0, "width": 1024, "height": 768, "dpr": 1},
            {"name": "sharp", "x": 1024, "y": 0, "width": 1024, "height": 768, "dpr": 2}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    TestScale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_scale.moc"
