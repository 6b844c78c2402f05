// Tests of the board control as the demo program carries it: in play from the start and after
// every new game, no hover hint, no ShowHint property, its own version text and 24-bit cartoon
// pictures.
#define QTEST_QPA_MOUSE_HANDLING
#include "ControlTestSupport.h"
#include "Xiangqi.h"

#include <QDataStream>
#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace xqtest;

#ifndef XQ_NETWORK_PICTURES_DIR
#error "XQ_NETWORK_PICTURES_DIR must name the network build's picture folder"
#endif

namespace {
// The bits per pixel a BMP file's header gives (the 16-bit field at offset 28), or -1.
int BmpBitCount(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.read(2) != "BM" || !f.seek(28))
        return -1;
    QDataStream header(&f);
    header.setByteOrder(QDataStream::LittleEndian);
    quint16 bits = 0;
    header >> bits;
    return header.status() == QDataStream::Ok ? int(bits) : -1;
}

// The double-cannon mate of green, from the starting position.
const std::vector<TMove> CannonMate = {
    {{7, 2}, {4, 2}}, {{0, 9}, {0, 8}}, {{4, 2}, {4, 6}}, {{0, 8}, {0, 9}},
    {{1, 2}, {4, 2}}, {{0, 9}, {0, 8}}, {{4, 3}, {4, 4}}, {{0, 8}, {0, 9}},
    {{4, 4}, {4, 5}}, {{0, 9}, {0, 8}}, {{4, 5}, {3, 5}},
};
} // namespace

class TestDemoBuild : public QObject {
    Q_OBJECT
private slots:
    void init();
    void playingFromConstruction();
    void newGameAfterMateIsInPlayAgain();
    void noHoverHint();
    void versionText();
    void noShowHintProperty();
    void cartoonPicturesAreTrueColour();
    void rulesAndEventsAsInTheNetworkBuild();
};

void TestDemoBuild::init() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter|outside target window")));
}

void TestDemoBuild::playingFromConstruction() {
    TXiangqi c;
    QCOMPARE(c.Playing(), true);
    c.SetPlaying(false);
    c.NewGame();
    QCOMPARE(c.Playing(), true);
}

void TestDemoBuild::newGameAfterMateIsInPlayAgain() {
    QWidget window;
    window.resize(400, 440);
    auto* c = new TXiangqi(&window);
    c->SetLeft(10);
    c->SetTop(20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TEventRecorder rec(*c);
    QCOMPARE(Play(*c, CannonMate), -1);
    QCOMPARE(rec.Take().last(), QStringLiteral("OnMate Green checkmate turn=Green playing=false"));
    QCOMPARE(c->Playing(), false);

    c->NewGame();
    QCOMPARE(c->Playing(), true);
    // The board takes drags again.
    QTest::mousePress(c, Qt::LeftButton, {}, Centre({0, 3}));
    QTest::mouseMove(c, Centre({0, 3}) + QPoint(0, 20));
    QTest::mouseRelease(c, Qt::LeftButton, {}, Centre({0, 4}));
    QCOMPARE(rec.Take(), QStringList{"OnMove (0,3)-(0,4) turn=Red"});
    QCOMPARE(c->Turn(), pcGreen);
}

void TestDemoBuild::noHoverHint() {
    QWidget window;
    window.resize(400, 440);
    window.setProperty("ShowHint", true);
    auto* c = new TXiangqi(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (TPoint p : {TPoint{1, 2}, TPoint{3, 9}, TPoint{4, 0}}) {
        QTest::mouseMove(c, Centre(p));
        QVERIFY2(c->Hint.isEmpty(), qPrintable(c->Hint));
    }
    // Nor while a piece is dragged over another one.
    QTest::mousePress(c, Qt::LeftButton, {}, Centre({1, 2}));
    QTest::mouseMove(c, Centre({1, 7}));
    QVERIFY(c->Hint.isEmpty());
    QTest::mouseRelease(c, Qt::LeftButton, {}, Centre({1, 7}));
}

void TestDemoBuild::versionText() {
    TXiangqi c;
    const QString v = c.Version();
    QVERIFY2(v.contains(QLatin1String("0.00002")), qPrintable(v));
    QVERIFY2(v.contains(QLatin1String("19980825")), qPrintable(v));
    QVERIFY2(v.contains(QLatin1String(" by ")), qPrintable(v));
    QCOMPARE(c.Version(), v);
    // The network build's line is compiled in as well; the demo build does not read it.
    const QString network = LoadStr(QStringLiteral("XiangqiVersion"));
    QVERIFY(network.contains(QLatin1String("1.0")));
    QVERIFY(v != network);
}

void TestDemoBuild::noShowHintProperty() {
    TXiangqi c;
    const QMetaObject* mo = c.metaObject();
    QCOMPARE(mo->indexOfProperty("ShowHint"), -1);
    for (const char* name : {"CurrentMove", "LastMove", "PieceSet", "Playing", "Turn", "Version"})
        QVERIFY2(mo->indexOfProperty(name) >= 0, name);
}

void TestDemoBuild::cartoonPicturesAreTrueColour() {
    TXiangqi c;
    for (int i = 0; i < 14; ++i) {
        // The programs' resources and files spell the names in capitals.
        const QString name = QString::fromLatin1(CartoonImageNames[i]).toUpper();
        QCOMPARE(BmpBitCount(QStringLiteral(":/bitmaps/") + name), 24);
        const QString networkFile =
            QStringLiteral(XQ_NETWORK_PICTURES_DIR "/") + name + QStringLiteral(".bmp");
        QCOMPARE(BmpBitCount(networkFile), 8);
        const QImage network = QImage(networkFile).convertToFormat(QImage::Format_RGB32);
        const QImage demo = c.PieceImages().Picture(i).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(demo.size(), QSize(40, 40));
        QCOMPARE(network.size(), QSize(40, 40));
        int worst = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const QRgb n = network.pixel(x, y), d = demo.pixel(x, y);
                const bool white = (n & 0xffffffu) == 0xffffffu;
                // The same white background: transparent exactly where the 8-bit set is white.
                QVERIFY2((qAlpha(d) == 0) == white,
                         qPrintable(QStringLiteral("%1 (%2,%3)").arg(name).arg(x).arg(y)));
                if (!white)
                    worst =
                        std::max({worst, std::abs(qRed(n) - qRed(d)),
                                  std::abs(qGreen(n) - qGreen(d)), std::abs(qBlue(n) - qBlue(d))});
            }
        QVERIFY2(worst <= 7, qPrintable(QStringLiteral("%1 differs by %2").arg(name).arg(worst)));
    }
}

void TestDemoBuild::rulesAndEventsAsInTheNetworkBuild() {
    TXiangqi c;
    TEventRecorder rec(c);
    QVERIFY(!c.MovePiece({0, 6}, {0, 5}));
    QVERIFY(c.MovePiece({1, 2}, {1, 9}));
    c.PreviousMove();
    c.NextMove();
    QCOMPARE(rec.Take(), (QStringList{
                             "OnCapture (1,2)-(1,9) green knight turn=Red",
                             "OnResurrect green knight move=0 turn=Red",
                             "OnPreviousMove move=0 turn=Red",
                             "OnReKill green knight move=0 turn=Red",
                             "OnNextMove move=1 turn=Green",
                         }));
    c.SetPieceSet(psChinese);
    QCOMPARE(rec.Take(), QStringList{"OnPieceSetChange Chinese"});
}

QTEST_MAIN(TestDemoBuild)
#include "test_demo_build.moc"
