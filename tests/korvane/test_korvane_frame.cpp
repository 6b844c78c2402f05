// korvane's windows framed on a real desktop of the test's own, X11 with openbox or Wayland with
// weston (XQ_TEST_DESKTOP): the main window with system menu, minimise and close, the about box
// with a dialog's frame (title and close); neither can be maximised or take another size.
// With XQ_FRAME_SHOT set to a folder, weston's picture of both windows is written there.
#include "about.h"
#include "KorvaneTestSupport.h"
#include "TestDesktop.h"

using namespace kortest;

namespace {
TTestDesktop* Desktop = nullptr;
}

class TestKorvaneFrame : public TWindowTest {
    Q_OBJECT

private slots:
    void init() { StartBoxes(); }
    void cleanup() { EndBoxes(); }

    void mainWindowAndAboutBox();
    void aboutBoxCloseButton();
};

void TestKorvaneFrame::mainWindowAndAboutBox() {
    std::unique_ptr<TForm1> f = CreateServerWindow();
    QVERIFY2(f, "port 2200 is held by another program");
    const QSize inner = f->size();
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    CHECKED(VerifyFixedFrame(*f, inner, {.Minimize = true}));

    TfAbout about(f.get());
    QCOMPARE(about.size(), QSize(351, 252));
    about.open();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    CHECKED(VerifyFixedFrame(about, QSize(351, 252), {.Minimize = false, .Dialog = true}));
    // The contents keep their places inside the frame.
    auto* frame = about.findChild<TWindowFrame*>();
    const QPoint offset =
        frame ? QPoint(TWindowFrame::Margins.left(), TWindowFrame::Margins.top()) : QPoint();
    QCOMPARE(about.Button1->pos(), QPoint(248, 216) + offset);

    const QString shots = qEnvironmentVariable("XQ_FRAME_SHOT");
    if (!shots.isEmpty() && Desktop->Kind == TTestDesktop::dkWayland) {
        QTest::qWait(500);
        QVERIFY(Desktop->Screenshot(shots));
    }
    about.close();
}

void TestKorvaneFrame::aboutBoxCloseButton() {
    std::unique_ptr<TForm1> f = CreateServerWindow();
    QVERIFY2(f, "port 2200 is held by another program");
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    TfAbout about(f.get());
    about.open();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto* frame = about.findChild<TWindowFrame*>();
    if (!frame)
        QSKIP("the desktop draws this window's frame");
    QTest::mouseClick(frame->CloseButton(), Qt::LeftButton);
    QTRY_VERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Rejected));
}

int main(int argc, char** argv) {
    TTestDesktop desktop;
    if (!desktop.Start(TTestDesktop::Requested(TTestDesktop::dkWayland)))
        return 1;
    Desktop = &desktop;
    return kortest::RunWindowTest<TestKorvaneFrame>(argc, argv);
}

#include "test_korvane_frame.moc"
