// Tests of dragging pieces on the board control and of its hover hint, in a real window: the
// mouse goes through Qt's window-system path, as a user's would.
#define QTEST_QPA_MOUSE_HANDLING // button state and implicit grab as from the window system
#include "ControlTestSupport.h"
#include "Xiangqi.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <memory>

using namespace xqtest;

Q_DECLARE_METATYPE(TPoint)
Q_DECLARE_METATYPE(Qt::MouseButton)

class TestDrag : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pixelToPoint_data();
    void pixelToPoint();
    void edgePixelsPickAndDrop();
    void threshold_data();
    void threshold();
    void activeDragShowsPictureOnPointer();
    void everyButtonLifts_data();
    void everyButtonLifts();
    void pressStartsNothing_data();
    void pressStartsNothing();
    void captureByDrag();
    void dropOnStartPoint();
    void illegalTargetCancels();
    void releaseOutsideBoardCancels_data();
    void releaseOutsideBoardCancels();
    void pictureFollowsThePointerOffTheBoard();
    void hoverHint();
    void hintOffBoardWithButtonHeld();
    void showHintFromParent();
    void hostChangesBoardWhileHeld_data();
    void hostChangesBoardWhileHeld();
    void newGameFromTheDropsOwnHandler();
    void modalBoxDuringDragCancelsIt();

private:
    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        FHeld = b;
        QTest::mousePress(FBoard, b, {}, p);
    }
    void MoveTo(QPoint p) { QTest::mouseMove(FBoard, p); }
    void Release(QPoint p) {
        const Qt::MouseButton b = FHeld;
        FHeld = Qt::NoButton;
        QTest::mouseRelease(FBoard, b, {}, p);
    }
    QWidget* Overlay() const { return FBoard->PieceImages().DragOverlay(); }
    // Where the drag picture must stand for the pointer on board pixel P: centred on it, in the
    // parent window's pixels.
    QRect PictureAt(QPoint p) const {
        return {FBoard->Left() + p.x() - 20, FBoard->Top() + p.y() - 20, 40, 40};
    }
    Qt::CursorShape Cursor() const {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::BitmapCursor; // BitmapCursor: no override at all
    }
    bool ShowsBareBoard(TPoint p) const {
        return CellOf(FBoard->CanvasImage(), p) == CellOf(FBoardPicture, p);
    }
    // Nothing left over from a drag: no picture, no cursor, and the canvas shows the board.
    void ExpectIdle() {
        QVERIFY(!Overlay());
        QCOMPARE(Cursor(), Qt::BitmapCursor);
        QVERIFY(!FBoard->Dragging());
        QCOMPARE(CanvasMismatch(*FBoard, FBoardPicture), QString());
    }
    // A drag of the red cannon on (1, 2) that came to nothing: no event, no move, the cannon home.
    void ExpectCannonStayed() {
        QCOMPARE(FRec->Take(), QStringList());
        QCOMPARE(FBoard->Turn(), pcRed);
        QCOMPARE(FBoard->LastMove(), 0u);
        QCOMPARE(FBoard->PieceAt(1, 2)->Kind, ptCannon);
        ExpectIdle();
    }

    std::unique_ptr<QWidget> FWindow;
    TXiangqi* FBoard = nullptr;
    QLabel* FOther = nullptr;
    TCustomControl* FOtherControl = nullptr;
    std::unique_ptr<TEventRecorder> FRec;
    QImage FBoardPicture;
    Qt::MouseButton FHeld = Qt::NoButton;
};

void TestDrag::init() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter|outside target window")));
    if (FBoardPicture.isNull())
        FBoardPicture = LoadResourcePicture(QStringLiteral("board"));
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(520, 520);
    FBoard = new TXiangqi(FWindow.get());
    FBoard->SetLeft(30);
    FBoard->SetTop(50);
    FBoard->SetPlaying(true);
    FOther = new QLabel(QStringLiteral("log"), FWindow.get());
    FOther->setGeometry(400, 50, 110, 100);
    FOtherControl = new TCustomControl(FWindow.get());
    FOtherControl->setGeometry(400, 200, 110, 100);
    FRec = std::make_unique<TEventRecorder>(*FBoard);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    QCOMPARE(CanvasMismatch(*FBoard, FBoardPicture), QString());
}

void TestDrag::cleanup() {
    if (FHeld != Qt::NoButton)
        Release({-25, -25});
    FRec.reset();
    FWindow.reset();
    FBoard = nullptr;
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestDrag::pixelToPoint_data() {
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<TPoint>("point");
    const TPoint off{-1, -1};
    QTest::newRow("first pixel") << QPoint(0, 0) << TPoint{0, 0};
    QTest::newRow("last pixel of the first cell") << QPoint(39, 39) << TPoint{0, 0};
    QTest::newRow("first pixel of the second file") << QPoint(40, 39) << TPoint{1, 0};
    QTest::newRow("first pixel of the second rank") << QPoint(39, 40) << TPoint{0, 1};
    QTest::newRow("last pixel") << QPoint(359, 399) << TPoint{8, 9};
    QTest::newRow("right of the board") << QPoint(360, 0) << off;
    QTest::newRow("below the board") << QPoint(0, 400) << off;
    QTest::newRow("left of the board") << QPoint(-1, 0) << off;
    QTest::newRow("above the board") << QPoint(200, -1) << off;
    QTest::newRow("just left, not rounded to file 0") << QPoint(-39, 10) << off;
}

void TestDrag::pixelToPoint() {
    QFETCH(QPoint, pixel);
    QFETCH(TPoint, point);
    const TPoint p = TXiangqi::PixelToPoint(pixel.x(), pixel.y());
    if (!OnBoard(point))
        QVERIFY(!OnBoard(p));
    else
        QVERIFY2(p == point, qPrintable(PointText(p)));
}

void TestDrag::edgePixelsPickAndDrop() {
    // The last pixels of a cell still name its point, through the real mouse path.
    Press({39, 39}); // red rook (0, 0)
    MoveTo({39, 60});
    Release({39, 79});
    QCOMPARE(FRec->Take(), QStringList{"OnMove (0,0)-(0,1) turn=Red"});
    QVERIFY(FBoard->DragStart() == TPoint(0, 0));
    QVERIFY(FBoard->DragEnd() == TPoint(0, 1));

    Press({359, 399}); // green rook (8, 9)
    MoveTo({359, 380});
    Release({359, 359});
    QCOMPARE(FRec->Take(), QStringList{"OnMove (8,9)-(8,8) turn=Green"});

    Press({40, 39}); // red knight (1, 0)
    MoveTo({60, 60});
    Release({80, 80});
    QCOMPARE(FRec->Take(), QStringList{"OnMove (1,0)-(2,2) turn=Red"});
    ExpectIdle();
}

void TestDrag::threshold_data() {
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("active");
    QTest::newRow("4 across") << QPoint(4, 0) << false;
    QTest::newRow("4 down") << QPoint(0, 4) << false;
    QTest::newRow("4 and 4") << QPoint(4, 4) << false;
    QTest::newRow("4 back and up") << QPoint(-4, -4) << false;
    QTest::newRow("5 across") << QPoint(5, 0) << true;
    QTest::newRow("5 down") << QPoint(0, 5) << true;
    QTest::newRow("5 back") << QPoint(-5, 0) << true;
    QTest::newRow("5 up") << QPoint(0, -5) << true;
}

void TestDrag::threshold() {
    QFETCH(QPoint, offset);
    QFETCH(bool, active);
    const QPoint start = Centre({1, 2}); // red cannon
    Press(start);
    MoveTo(start + offset);
    QCOMPARE(Overlay() != nullptr && Overlay()->isVisible(), active);
    QCOMPARE(ShowsBareBoard({1, 2}), active);
    // Over its own start point a drop is taken: the hand pointer.
    QCOMPARE(Cursor(), active ? Qt::PointingHandCursor : Qt::BitmapCursor);
    Release(start + offset);
    // Short of the threshold the press was a click: the cannon is picked up, not moved.
    QCOMPARE(FBoard->Selected().has_value(), !active);
    if (!active) {
        QTest::keyClick(FBoard, Qt::Key_Escape);
        QVERIFY(!FBoard->Selected());
    }
    ExpectCannonStayed();
}

void TestDrag::activeDragShowsPictureOnPointer() {
    Press(Centre({1, 2}));
    MoveTo({70, 100});
    QVERIFY(ShowsBareBoard({1, 2}));
    QVERIFY(FBoard->PieceAt(1, 2)); // only the screen changed
    QWidget* overlay = Overlay();
    QVERIFY(overlay);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->parentWidget(), FWindow.get());
    QCOMPARE(overlay->geometry(), PictureAt({70, 100}));
    const auto* label = qobject_cast<QLabel*>(overlay);
    QVERIFY(label);
    QCOMPARE(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             FBoard->PieceImages().Picture(2).convertToFormat(QImage::Format_ARGB32));

    MoveTo({200, 250}); // (5, 6): no cannon move
    QCOMPARE(overlay->geometry(), PictureAt({200, 250}));
    QCOMPARE(Cursor(), Qt::ForbiddenCursor);
    MoveTo({45, 245}); // (1, 6): a legal slide
    QCOMPARE(overlay->geometry(), PictureAt({45, 245}));
    QCOMPARE(Cursor(), Qt::PointingHandCursor);
    Release({45, 245});
    QCOMPARE(FRec->Take(), QStringList{"OnMove (1,2)-(1,6) turn=Red"});
    QCOMPARE(FBoard->Turn(), pcGreen);
    QCOMPARE(FBoard->LastMove(), 1u);
    QVERIFY(FBoard->DragEnd() == TPoint(1, 6));
    ExpectIdle();
}

void TestDrag::everyButtonLifts_data() {
    AddMouseButtonRows();
}

void TestDrag::everyButtonLifts() {
    QFETCH(Qt::MouseButton, button);
    Press(Centre({0, 3}), button);
    MoveTo({20, 160});
    QVERIFY(Overlay());
    Release(Centre({0, 4}));
    QCOMPARE(FRec->Take(), QStringList{"OnMove (0,3)-(0,4) turn=Red"});
    ExpectIdle();
}

void TestDrag::pressStartsNothing_data() {
    QTest::addColumn<bool>("playing");
    QTest::addColumn<TPoint>("from");
    QTest::addColumn<TPoint>("to");
    QTest::newRow("not playing") << false << TPoint{0, 3} << TPoint{0, 4};
    QTest::newRow("green piece on red's turn") << true << TPoint{0, 6} << TPoint{0, 5};
    QTest::newRow("empty point") << true << TPoint{2, 4} << TPoint{2, 5};
}

void TestDrag::pressStartsNothing() {
    QFETCH(bool, playing);
    QFETCH(TPoint, from);
    QFETCH(TPoint, to);
    FBoard->SetPlaying(playing);
    const std::string before = FBoard->Position().Fen();
    Press(Centre(from));
    MoveTo((Centre(from) + Centre(to)) / 2);
    QVERIFY(!Overlay());
    QCOMPARE(Cursor(), Qt::BitmapCursor);
    Release(Centre(to));
    QCOMPARE(FRec->Take(), QStringList());
    QCOMPARE(FBoard->Position().Fen(), before);
    QVERIFY(FBoard->DragStart() == TPoint(0, 0)); // untouched
    ExpectIdle();
}

void TestDrag::captureByDrag() {
    Press(Centre({1, 2}));
    MoveTo({60, 200});
    Release(Centre({1, 9}));
    QCOMPARE(FRec->Take(), QStringList{"OnCapture (1,2)-(1,9) green knight turn=Red"});
    QCOMPARE(FBoard->PieceAt(1, 9)->Kind, ptCannon);
    ExpectIdle();
}

void TestDrag::dropOnStartPoint() {
    Press(Centre({1, 2}));
    MoveTo({200, 200});
    QVERIFY(ShowsBareBoard({1, 2}));
    MoveTo({62, 103});
    QCOMPARE(Cursor(), Qt::PointingHandCursor);
    Release({62, 103});
    QVERIFY(FBoard->DragEnd() == TPoint(1, 2));
    ExpectCannonStayed(); // and drawn on (1, 2) again
}

void TestDrag::illegalTargetCancels() {
    Press(Centre({1, 2}));
    MoveTo({60, 200});
    MoveTo(Centre({1, 7})); // the green cannon, with no screen between
    QCOMPARE(Cursor(), Qt::ForbiddenCursor);
    Release(Centre({1, 7}));
    QCOMPARE(FBoard->PieceAt(1, 7)->Color, pcGreen);
    QVERIFY(FBoard->DragEnd() == TPoint(0, 0)); // never dropped
    ExpectCannonStayed();
}

void TestDrag::releaseOutsideBoardCancels_data() {
    QTest::addColumn<QPoint>("where"); // in board pixels
    QTest::newRow("parent's background left of the board") << QPoint(-20, 100);
    QTest::newRow("parent's background below the board") << QPoint(100, 430);
    QTest::newRow("another widget of the window") << QPoint(420, 60);
    QTest::newRow("another control of the window") << QPoint(420, 200);
}

void TestDrag::releaseOutsideBoardCancels() {
    QFETCH(QPoint, where);
    Press(Centre({1, 2}));
    MoveTo({60, 200});
    MoveTo(where);
    QCOMPARE(Cursor(), Qt::ForbiddenCursor);
    Release(where);
    ExpectCannonStayed();
}

void TestDrag::pictureFollowsThePointerOffTheBoard() {
    Press(Centre({1, 2}));
    MoveTo({30, 100});
    QCOMPARE(Overlay()->geometry(), PictureAt({30, 100}));
    // Off the board the picture goes on following the pointer, over the rest of the window.
    MoveTo({-10, 100});
    QCOMPARE(Overlay()->geometry(), PictureAt({-10, 100}));
    QCOMPARE(Cursor(), Qt::ForbiddenCursor);
    MoveTo({-25, 130});
    QCOMPARE(Overlay()->geometry(), PictureAt({-25, 130}));
    QVERIFY(Overlay()->isVisible());
    MoveTo({30, 130});
    QCOMPARE(Overlay()->geometry(), PictureAt({30, 130}));
    Release({-25, 130});
    ExpectCannonStayed();
}

void TestDrag::hoverHint() {
    struct Case {
        TPoint p;
        const char* hint;
    };
    FBoard->SetPlaying(false); // the hint does not care
    for (const Case& c : {Case{{2, 4}, ""}, Case{{1, 2}, "Red cannon"}, Case{{3, 9}, "Green guard"},
                          Case{{4, 4}, ""}, Case{{4, 0}, "Red king"}, Case{{6, 6}, "Green pawn"},
                          Case{{7, 9}, "Green knight"}}) {
        MoveTo(Centre(c.p) + QPoint(7, -9));
        QCOMPARE(FBoard->Hint, QString::fromLatin1(c.hint));
    }
    // While a piece is dragged the hint names what is under the pointer as well.
    FBoard->SetPlaying(true);
    Press(Centre({1, 2}));
    MoveTo({60, 140});
    QCOMPARE(FBoard->Hint, QString());
    MoveTo(Centre({3, 9}));
    QCOMPARE(FBoard->Hint, QStringLiteral("Green guard"));
    Release(Centre({3, 9}));
}

void TestDrag::hintOffBoardWithButtonHeld() {
    FBoard->SetPlaying(false);
    MoveTo(Centre({1, 2}));
    QCOMPARE(FBoard->Hint, QStringLiteral("Red cannon"));
    Press(Centre({1, 2}));
    MoveTo({-5, 100}); // the held button keeps the moves coming to the board
    QCOMPARE(FBoard->Hint, QString());
    MoveTo({60, 100});
    QCOMPARE(FBoard->Hint, QStringLiteral("Red cannon"));
    MoveTo({60, 405});
    QCOMPARE(FBoard->Hint, QString());
    Release({60, 405});
    ExpectIdle();
}

void TestDrag::showHintFromParent() {
    MoveTo(Centre({1, 2}));
    QCOMPARE(FBoard->Hint, QStringLiteral("Red cannon"));
    // What the platform's hint display shows when it asks the board for its tip.
    auto ask = [&] {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("a tip that never hides");
        const QPoint pos = Centre({1, 2});
        QHelpEvent help(QEvent::ToolTip, pos, FBoard->mapToGlobal(pos));
        QCoreApplication::sendEvent(FBoard, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QVERIFY(FBoard->ParentShowHint());
    QCOMPARE(FBoard->ShowHint(), false);
    QCOMPARE(ask(), QString());
    FWindow->setProperty("ShowHint", true);
    QCOMPARE(FBoard->ShowHint(), true);
    QCOMPARE(ask(), QStringLiteral("Red cannon"));
    // Once set on the control, the parent no longer decides.
    FBoard->SetShowHint(false);
    QVERIFY(!FBoard->ParentShowHint());
    QCOMPARE(FBoard->ShowHint(), false);
    QCOMPARE(ask(), QString());
    FWindow->setProperty("ShowHint", false);
    FBoard->SetShowHint(true);
    QCOMPARE(FBoard->ShowHint(), true);
    QVERIFY(FBoard->setProperty("ShowHint", false));
    QCOMPARE(FBoard->ShowHint(), false);
    QToolTip::hideText();
}

enum class THostChange { StepToStart, NewGame, StepBackTwice, WriteTurn };
Q_DECLARE_METATYPE(THostChange)

void TestDrag::hostChangesBoardWhileHeld_data() {
    QTest::addColumn<bool>("cannonTakesKnight"); // the setup game; otherwise a cannon to (4, 2)
    QTest::addColumn<TPoint>("from");
    QTest::addColumn<TPoint>("to");
    QTest::addColumn<bool>("afterPictureShown");
    QTest::addColumn<THostChange>("change");
    // Two moves are played first (red cannon, then a green move), then a red cannon is lifted.
    // The targets would be legal for the piece that was lifted.
    QTest::newRow("start point emptied before the first move")
        << false << TPoint{4, 2} << TPoint{4, 1} << false << THostChange::StepToStart;
    QTest::newRow("start point emptied while dragging")
        << false << TPoint{4, 2} << TPoint{4, 1} << true << THostChange::StepToStart;
    QTest::newRow("new game while dragging")
        << false << TPoint{4, 2} << TPoint{4, 1} << true << THostChange::NewGame;
    QTest::newRow("new game before the first move")
        << false << TPoint{4, 2} << TPoint{4, 1} << false << THostChange::NewGame;
    // Stepping back puts the green knight on the lifted cannon's point; the target is a legal
    // move for that knight, but it is red's turn.
    QTest::newRow("enemy piece on the start point before the first move")
        << true << TPoint{1, 9} << TPoint{2, 7} << false << THostChange::StepBackTwice;
    QTest::newRow("enemy piece on the start point while dragging")
        << true << TPoint{1, 9} << TPoint{2, 7} << true << THostChange::StepBackTwice;
    QTest::newRow("turn written while dragging")
        << false << TPoint{4, 2} << TPoint{4, 1} << true << THostChange::WriteTurn;
}

void TestDrag::hostChangesBoardWhileHeld() {
    QFETCH(bool, cannonTakesKnight);
    QFETCH(TPoint, from);
    QFETCH(TPoint, to);
    QFETCH(bool, afterPictureShown);
    QFETCH(THostChange, change);
    if (cannonTakesKnight)
        QCOMPARE(Play(*FBoard, {{{1, 2}, {1, 9}}, {{0, 9}, {0, 8}}}), -1);
    else
        QCOMPARE(Play(*FBoard, {{{7, 2}, {4, 2}}, {{0, 6}, {0, 5}}}), -1);
    QCOMPARE(FBoard->Turn(), pcRed);
    FRec->Take();

    // The host acts from a timer, between two mouse events.
    bool changed = false;
    auto schedule = [&] {
        QTimer::singleShot(0, FBoard, [&] {
            switch (change) {
            case THostChange::StepToStart:
                FBoard->SetCurrentMove(0);
                break;
            case THostChange::NewGame:
                FBoard->NewGame();
                break;
            case THostChange::StepBackTwice:
                FBoard->PreviousMove();
                FBoard->PreviousMove();
                break;
            case THostChange::WriteTurn:
                FBoard->SetTurn(pcGreen);
                break;
            }
            changed = true;
        });
    };
    if (!afterPictureShown)
        schedule(); // runs right after the press has been handled
    Press(Centre(from));
    QCOMPARE(changed, !afterPictureShown);
    MoveTo(Centre(from) + QPoint(0, 10));
    if (afterPictureShown) {
        QVERIFY(Overlay());
        schedule();
        QTest::qWait(1);
        QVERIFY(changed);
    } else {
        QVERIFY(!Overlay()); // nothing of the turn's colour to lift any more
    }
    MoveTo(Centre(to));
    QCOMPARE(Cursor(), Qt::ForbiddenCursor);
    const std::string now = FBoard->Position().Fen();
    const uint32_t last = FBoard->LastMove();
    Release(Centre(to));
    FRec->Take(); // the host's own steps raise their events; no move may follow them
    QCOMPARE(FBoard->Position().Fen(), now);
    QCOMPARE(FBoard->LastMove(), last);
    // The start cell shows what stands there now, not the piece that was lifted.
    QVERIFY(CellOf(FBoard->CanvasImage(), from) == ExpectedCell(*FBoard, FBoardPicture, from));
    ExpectIdle();
}

void TestDrag::newGameFromTheDropsOwnHandler() {
    // The move finishes on the new board (the turn still passes), but nothing breaks.
    FBoard->OnMove = [&](QObject*, TPoint, TPoint) { FBoard->NewGame(); };
    Press(Centre({1, 2}));
    MoveTo({60, 200});
    Release(Centre({1, 6}));
    QCOMPARE(FBoard->LastMove(), 0u);
    QCOMPARE(FBoard->PieceAt(1, 2)->Kind, ptCannon);
    QVERIFY(!FBoard->PieceAt(1, 6));
    ExpectIdle();
}

// A box that opens while the button is held (a question from the other player) takes the
// release; the drag must end as cancelled instead of riding on with no button.
void TestDrag::modalBoxDuringDragCancelsIt() {
    Press(Centre({1, 2}));
    MoveTo(Centre({3, 2}));
    QVERIFY(FBoard->Dragging());
    QVERIFY(Overlay() && Overlay()->isVisible());
    QMessageBox box(QMessageBox::Question, QStringLiteral("Undo request"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No, FWindow.get());
    QTimer::singleShot(50, &box, [&box] { box.button(QMessageBox::Yes)->click(); });
    box.exec();
    FHeld = Qt::NoButton; // released while the box was open
    QVERIFY(!FBoard->Dragging());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!Overlay() || !Overlay()->isVisible());
    CHECKED(ExpectCannonStayed()); // the cannon is back on (1, 2)
    // A later click makes no move from the old start point.
    QTest::mouseClick(FBoard, Qt::LeftButton, {}, Centre({4, 2}));
    QCOMPARE(FBoard->LastMove(), 0u);
    QCOMPARE(FRec->Take(), QStringList());
}

QTEST_MAIN(TestDrag)
#include "test_drag.moc"
