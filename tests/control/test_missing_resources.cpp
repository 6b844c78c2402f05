// The board control in programs that lack some of its pictures: built once with no pictures, once
// with the shared pictures but no cartoon set, once with the cartoon set but no Chinese set.
// XQ_MISSING names the first picture each build lacks.
#include "ControlTestSupport.h"
#include "Xiangqi.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

#ifndef XQ_MISSING
#error "XQ_MISSING must name the first missing picture"
#endif

using namespace xqtest;

namespace {
const QString Missing = QStringLiteral(XQ_MISSING);
const bool ChineseOnly = Missing == QLatin1String("Pawn_r_ch");

// The message of the resource error that constructing a control raises, or empty.
QString ConstructionError(QWidget* owner) {
    try {
        TXiangqi c(owner);
    } catch (const EResNotFound& e) {
        return e.Message();
    }
    return {};
}
} // namespace

class TestMissingResources : public QObject {
    Q_OBJECT
private slots:
    void constructionFails();
    void failedConstructionLeavesOwnerAlone();
    void failedPieceSetChange();
};

void TestMissingResources::constructionFails() {
    if (ChineseOnly)
        QSKIP("this build has the pictures a control needs to start");
    const QString expected = QStringLiteral("Resource %1 not found").arg(Missing);
    QCOMPARE(ConstructionError(nullptr), expected);
    // Nothing of the first attempt is left behind to change the second.
    QCOMPARE(ConstructionError(nullptr), expected);
    try {
        auto c = std::make_unique<TXiangqi>();
        QFAIL("constructed without its pictures");
    } catch (const std::exception& e) {
        QCOMPARE(QString::fromUtf8(e.what()), expected);
    }
}

void TestMissingResources::failedConstructionLeavesOwnerAlone() {
    if (ChineseOnly)
        QSKIP("this build has the pictures a control needs to start");
    QWidget window;
    window.resize(400, 450);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int children = window.children().size();
    QCOMPARE(ConstructionError(&window), QStringLiteral("Resource %1 not found").arg(Missing));
    QCOMPARE(window.children().size(), children);
    QCoreApplication::processEvents();
    window.update();
    QCoreApplication::processEvents();
}

void TestMissingResources::failedPieceSetChange() {
    if (!ChineseOnly)
        QSKIP("this build cannot construct a control");
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
    TXiangqi c;
    c.Paint();
    TEventRecorder rec(c);
    const QImage before = c.CanvasImage().copy();
    try {
        c.SetPieceSet(psChinese);
        QFAIL("the Chinese set loaded without its pictures");
    } catch (const EResNotFound& e) {
        QCOMPARE(e.Message(), QStringLiteral("Resource Pawn_r_ch not found"));
    }
    // The new value is stored; no paint and no event followed the failed load, and the pictures
    // loaded before the failing one (none here) stay.
    QCOMPARE(c.PieceSet(), psChinese);
    QCOMPARE(rec.Take(), QStringList());
    QVERIFY(c.CanvasImage() == before);
    QCOMPARE(c.PieceImages().Count(), 0);
    // The control still works, and going back to the cartoon set repairs the pictures.
    QVERIFY(c.MovePiece({0, 3}, {0, 4}));
    c.SetPieceSet(psCartoon);
    QCOMPARE(rec.Take(), (QStringList{"OnMove (0,3)-(0,4) turn=Red", "OnPieceSetChange Cartoon"}));
    QCOMPARE(c.PieceImages().Count(), 14);
    QCOMPARE(CanvasMismatch(c, LoadResourcePicture(QStringLiteral("board"))), QString());
}

QTEST_MAIN(TestMissingResources)
#include "test_missing_resources.moc"
