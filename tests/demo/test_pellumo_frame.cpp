// pellumo's window frame on a real desktop of the test's own, X11 with openbox or Wayland with
// weston (XQ_TEST_DESKTOP): system menu, minimise and close, never maximise, never another size,
// and a maximise that the compositor asks for all the same is answered without harm.
#include "Forms.h"
#include "main.h"
#include "TestDesktop.h"
#include "TestSupport.h"
#include "Translations.h"

#include <QtTest>

using namespace xqtest;

namespace {
TTestDesktop* Desktop = nullptr;
}

class TestPellumoFrame : public QObject {
    Q_OBJECT

private slots:
    void frameHolds();
    void titleBarButtons();
    void maximisedByTheCompositorsKey();
};

void TestPellumoFrame::frameHolds() {
    TForm1 f;
    const QSize inner = f.size();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    CHECKED(VerifyFixedFrame(f, inner, {.Minimize = true}));
}

// Where the window draws its own title bar, its buttons do what they say.
void TestPellumoFrame::titleBarButtons() {
    TForm1 f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    auto* frame = f.findChild<TWindowFrame*>();
    if (!frame)
        QSKIP("the desktop draws this window's frame");
    QTest::mouseClick(frame->MinimizeButton(), Qt::LeftButton);
    QTRY_VERIFY(f.windowState() & Qt::WindowMinimized);
    f.showNormal();
    QTest::mouseClick(frame->CloseButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.isVisible());
}

// Weston maximises the window with the keyboard by its own key, whatever the window asks; the
// window answers as the compositor requires, keeps its size, and is played on.
void TestPellumoFrame::maximisedByTheCompositorsKey() {
    if (Desktop->Kind != TTestDesktop::dkWayland)
        QSKIP("weston's own key");
    TForm1 f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTRY_VERIFY(f.windowHandle()->isActive());
    // Twice: the second starts from the states the first went through.
    for (int i = 0; i < 2; ++i)
        CHECKED(VerifyLargerStateAnswered(f, Qt::WindowMaximized, [] {
            QVERIFY(Desktop->PressKeys(WestonMaximiseKey));
        }));
    QVERIFY(f.Xiangqi1->MovePiece({1, 2}, {4, 2}));
    f.repaint();
    QVERIFY(!WestonShowsFullScreen()); // a round trip through weston after the new frame
    QCOMPARE(f.Xiangqi1->CurrentMove(), 1u);
}

int main(int argc, char** argv) {
    TTestDesktop desktop;
    if (!desktop.Start(TTestDesktop::Requested(TTestDesktop::dkWayland)))
        return 1;
    Desktop = &desktop;
    TApplication app(argc, argv);
    InstallTranslations(QLocale::c()); // the design's texts, whatever the machine speaks
    app.SetTitle(QStringLiteral("Pellumo"));
    TestPellumoFrame test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_pellumo_frame.moc"
