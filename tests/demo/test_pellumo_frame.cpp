// pellumo's window frame on a real desktop of the test's own, X11 with openbox or Wayland with
// weston (XQ_TEST_DESKTOP): system menu, minimise and close, never maximise, never another size.
#include "main.h"
#include "TestDesktop.h"
#include "TestSupport.h"

#include <QApplication>
#include <QtTest>

using namespace xqtest;

class TestPellumoFrame : public QObject {
    Q_OBJECT

private slots:
    void frameHolds();
    void titleBarButtons();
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

int main(int argc, char** argv) {
    TTestDesktop desktop;
    if (!desktop.Start(TTestDesktop::Requested(TTestDesktop::dkWayland)))
        return 1;
    QApplication app(argc, argv);
    TestPellumoFrame test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_pellumo_frame.moc"
