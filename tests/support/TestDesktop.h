// A desktop of a test's own, for what only a real window system shows: an X server (Xvfb) with an
// EWMH window manager (openbox), or a Wayland compositor (weston, drawing with pixman into a
// window of an X server of its own, whose keyboard the tests press).
// Start it before the application object; it ends with the test. Also the checks of a fixed
// window's frame that the korvane and pellumo tests share.
#pragma once

#include "TestSupport.h"
#include "WindowFrame.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace xqtest {

class TTestDesktop {
public:
    enum TKind { dkX11, dkWayland };

    // The kind a test program was asked for in XQ_TEST_DESKTOP ("x11" or "wayland").
    static TKind Requested(TKind fallback) {
        const QByteArray kind = qgetenv("XQ_TEST_DESKTOP");
        return kind == "x11" ? dkX11 : kind == "wayland" ? dkWayland : fallback;
    }

    ~TTestDesktop() {
        for (QProcess* p : {&FManager, &FServer}) {
            p->terminate();
            p->waitForFinished(3000);
        }
    }

    bool Start(TKind kind) {
        Kind = kind;
        return kind == dkX11 ? StartX11() : StartWayland();
    }

    TKind Kind = dkX11;

    // Presses keys on the desktop's keyboard as a user does (xdotool's names: "super+shift+m");
    // the window manager or compositor sees them first.
    bool PressKeys(const QString& keys) const {
        return RunOnX(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    }

    // Weston's picture of its whole output, written into `folder` (needs the debug protocol,
    // which Start asks for).
    bool Screenshot(const QString& folder) const {
        QProcess shooter;
        shooter.setWorkingDirectory(folder);
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        return shooter.waitForFinished(10000) && shooter.exitCode() == 0;
    }

private:
    // Xvfb of the given screen size, which picks a free display itself.
    bool StartXServer(QSize size) {
        FServer.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"),
                       QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!FServer.waitForStarted(5000))
            return Fail("cannot start Xvfb");
        QByteArray number;
        while (!number.contains('\n') && FServer.waitForReadyRead(10000))
            number += FServer.readAllStandardOutput();
        if (!number.contains('\n'))
            return Fail("Xvfb named no display");
        FXDisplay = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }

    bool RunOnX(const QString& program, const QStringList& args) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), FXDisplay);
        p.setProcessEnvironment(env);
        p.start(program, args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    bool StartX11() {
        if (!StartXServer(QSize(1280, 1024)))
            return false;
        qputenv("DISPLAY", FXDisplay.toLocal8Bit());
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("QT_QPA_PLATFORM", "xcb");
        FManager.start(QStringLiteral("openbox"), {});
        if (!FManager.waitForStarted(5000))
            return Fail("cannot start openbox");
        // The window manager is there once it has named its check window on the root.
        for (int i = 0; i < 100; ++i) {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(5000);
            if (xprop.readAllStandardOutput().contains("window id"))
                return true;
            QThread::msleep(100);
        }
        return Fail("openbox did not come up");
    }

    // Weston draws into a window of an X server of its own, as on a desktop: a keyboard there
    // reaches the compositor's own keys, which a headless weston has no way to press.
    bool StartWayland() {
        if (!FRuntime.isValid())
            return Fail("no runtime folder for weston");
        // XQ_TEST_SCALE: the output's scale, as on a sharp screen.
        const int scale = std::clamp(qEnvironmentVariableIntValue("XQ_TEST_SCALE"), 1, 3);
        const QSize output(1024, 768);
        if (!StartXServer(output * scale))
            return false;
        const QString socket = QStringLiteral("xq-test-%1").arg(QCoreApplication::applicationPid());
        FManager.setStandardOutputFile(QProcess::nullDevice());
        FManager.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        env.insert(QStringLiteral("DISPLAY"), FXDisplay);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        FManager.setProcessEnvironment(env);
        FManager.start(QStringLiteral("weston"),
                       {QStringLiteral("--backend=x11-backend.so"),
                        QStringLiteral("--use-pixman"), QStringLiteral("--no-config"),
                        QStringLiteral("--debug"), QStringLiteral("--idle-time=0"),
                        QStringLiteral("--width=%1").arg(output.width()),
                        QStringLiteral("--height=%1").arg(output.height()),
                        QStringLiteral("--scale=%1").arg(scale),
                        QStringLiteral("--socket=") + socket});
        if (!FManager.waitForStarted(5000))
            return Fail("cannot start weston");
        const QString path = FRuntime.filePath(socket);
        for (int i = 0; i < 100 && !QFileInfo::exists(path); ++i)
            QThread::msleep(100);
        if (!QFileInfo::exists(path))
            return Fail("weston opened no socket");
        // Keys go to weston's window whatever the pointer does.
        if (!RunOnX(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--class"),
                     QStringLiteral("Weston Compositor"), QStringLiteral("windowfocus")}))
            return Fail("cannot give weston's window the keyboard");
        qputenv("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit());
        qputenv("WAYLAND_DISPLAY", socket.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "wayland");
        qunsetenv("DISPLAY");
        // Weston takes windows once it has drawn its output, which a busy machine delays.
        QTemporaryDir shots;
        for (int i = 0; i < 100; ++i) {
            if (Screenshot(shots.path()))
                return true;
            QThread::msleep(100);
        }
        return Fail("weston drew nothing");
    }

    static bool Fail(const char* why) {
        std::fprintf(stderr, "test desktop: %s\n", why);
        return false;
    }

    QTemporaryDir FRuntime;
    QString FXDisplay;
    QProcess FServer;  // the X server
    QProcess FManager; // openbox, or weston
};

// Weston's own key that maximises the window with the keyboard.
inline const QString WestonMaximiseKey = QStringLiteral("super+shift+m");

// What the frame of a fixed window offers.
struct TFrameWanted {
    bool Minimize = true;
    bool Dialog = false;
    // A box, as wide as its text: its frame may widen it to show the whole caption.
    bool Box = false;
};

// Whether weston shows a window full screen: then its black backdrop fills every corner of the
// output, which a smaller window leaves free.
inline bool WestonShowsFullScreen() {
    QTemporaryDir dir;
    QProcess shooter;
    shooter.setWorkingDirectory(dir.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!dir.isValid() || !shooter.waitForFinished(10000) || shooter.exitCode() != 0)
        return false;
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")});
    if (shots.isEmpty())
        return false;
    const QImage shot = QImage(dir.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
    const int r = shot.width() - 2, b = shot.height() - 2;
    for (QPoint corner : {QPoint(1, 1), QPoint(r, 1), QPoint(1, b), QPoint(r, b)})
        if (shot.isNull() || qGray(shot.pixel(corner)) > 0)
            return false;
    return true;
}

// Records the states the window system gives a window (not those the program asks for).
class TStatesGiven : public QObject {
public:
    explicit TStatesGiven(QWindow* window) : FWindow(window) { window->installEventFilter(this); }
    QList<Qt::WindowStates> Given;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FWindow && event->type() == QEvent::WindowStateChange &&
            event->spontaneous())
            Given << (FWindow->windowStates() & ~Qt::WindowActive);
        return false;
    }

private:
    QWindow* FWindow;
};

// Asks for a larger state of a shown fixed window by `ask` (a request of the program, a key of
// the desktop) and waits for the window's answer: under Wayland the compositor gives the window
// that state and then the normal one again, and shows it so (no longer full screen); under X11
// the state is taken back. The size stays.
inline void VerifyLargerStateAnswered(QWidget& w, Qt::WindowState asked,
                                      const std::function<void()>& ask) {
    QWindow* win = w.windowHandle();
    QVERIFY(win);
    const QSize before = w.size();
    constexpr Qt::WindowStates larger = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        TStatesGiven states(win);
        ask();
        const auto given = [&states] {
            QStringList out;
            for (Qt::WindowStates s : states.Given)
                out << QString::number(int(s), 16);
            return out.join(QLatin1Char(' ')).toLatin1();
        };
        // Other changes (the window's activation) may come before or with it.
        QTRY_VERIFY2(std::any_of(states.Given.cbegin(), states.Given.cend(),
                                 [asked](Qt::WindowStates s) { return s & asked; }),
                     given());
        QTRY_VERIFY2(!(states.Given.last() & larger), given());
        QTRY_VERIFY(!WestonShowsFullScreen());
        // A frame drawn after the answer and a round trip through the compositor, which ends
        // the program at once if the window broke the state it had acknowledged.
        w.repaint();
        QGuiApplication::sync();
    } else {
        QList<Qt::WindowState> seen;
        const QMetaObject::Connection watch = QObject::connect(
            win, &QWindow::windowStateChanged, win, [&seen](Qt::WindowState s) { seen << s; });
        const auto unwatch = qScopeGuard([&watch] { QObject::disconnect(watch); });
        ask();
        QTRY_VERIFY(seen.contains(asked));
        QTRY_VERIFY(!(w.windowState() & larger));
    }
    QVERIFY(!(win->windowStates() & larger));
    QVERIFY(!(w.windowState() & larger));
    QCOMPARE(w.size(), before);
}

inline QString XProperty(WId window, const char* name) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window), QString::fromLatin1(name)});
    xprop.waitForFinished(5000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

// The frame of a shown fixed window, as the window system in use presents it: never a maximise
// button, never another size. `inner` is the size of the window's contents as designed.
inline void VerifyFixedFrame(QWidget& w, QSize inner, TFrameWanted wanted) {
    const Qt::WindowFlags flags = w.windowFlags();
    QCOMPARE(w.windowType(), wanted.Dialog ? Qt::Dialog : Qt::Window);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(bool(flags & Qt::WindowMinimizeButtonHint), wanted.Minimize);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.size(), w.minimumSize());

    auto* frame = w.findChild<TWindowFrame*>();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // What the window asks of the window manager: the functions of its Motif hints (the
        // flags word says they are given) and the same least and largest size.
        QTRY_VERIFY(XProperty(w.winId(), "_NET_WM_ALLOWED_ACTIONS").contains("_NET_WM_ACTION_"));
        const QStringList motif = XProperty(w.winId(), "_MOTIF_WM_HINTS")
                                      .section(QLatin1Char('='), 1)
                                      .split(QLatin1Char(','), Qt::SkipEmptyParts);
        QVERIFY2(motif.size() == 5, qPrintable(motif.join(',')));
        bool ok = false;
        const uint given = motif[0].trimmed().toUInt(&ok, 16);
        const uint functions = motif[1].trimmed().toUInt(&ok, 16);
        enum {
            FuncAll = 1,
            FuncResize = 2,
            FuncMove = 4,
            FuncMinimize = 8,
            FuncMaximize = 16,
            FuncClose = 32
        };
        QVERIFY(ok && (given & 1) && !(functions & FuncAll));
        QVERIFY(functions & FuncMove);
        QVERIFY(functions & FuncClose);
        QCOMPARE(bool(functions & FuncMinimize), wanted.Minimize);
        QVERIFY(!(functions & FuncMaximize));
        const QString sizes = XProperty(w.winId(), "WM_NORMAL_HINTS");
        const QString fixed = QStringLiteral("%1 by %2").arg(w.width()).arg(w.height());
        QVERIFY2(sizes.contains(QStringLiteral("minimum size: ") + fixed) &&
                     sizes.contains(QStringLiteral("maximum size: ") + fixed),
                 qPrintable(sizes));
        // What the window manager then lets the user do. Openbox lets any window be minimised
        // and fill the screen, whatever it asks; the window takes full screen back (below).
        const QString actions = XProperty(w.winId(), "_NET_WM_ALLOWED_ACTIONS");
        QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE"), qPrintable(actions));
        QVERIFY2(actions.contains("_NET_WM_ACTION_MOVE"), qPrintable(actions));
        for (const char* never : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                  "_NET_WM_ACTION_RESIZE"})
            QVERIFY2(!actions.contains(QLatin1String(never)), qPrintable(actions));
        if (wanted.Dialog)
            QVERIFY(
                XProperty(w.winId(), "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DIALOG"));
        QVERIFY(!frame); // the window manager draws the frame
        QCOMPARE(w.size(), inner);
    } else if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        // Qt draws no frame of its own (it would offer maximise); the window draws one instead.
        QTRY_VERIFY(w.windowHandle()->frameMargins().isNull());
        QVERIFY(frame);
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->geometry(), w.rect());
        QVERIFY(frame->CloseButton() && frame->CloseButton()->isVisible());
        QCOMPARE(frame->MinimizeButton() != nullptr, wanted.Minimize);
        const auto buttons = frame->findChildren<QToolButton*>();
        QCOMPARE(buttons.size(), wanted.Minimize ? 2 : 1);
        const QSize framed = inner.grownBy(TWindowFrame::Margins);
        QCOMPARE(w.height(), framed.height());
        if (wanted.Box)
            QCOMPARE(w.width(), std::max(framed.width(), frame->WidthForCaption()));
        else
            QCOMPARE(w.width(), framed.width());
        QVERIFY(w.width() >= frame->WidthForCaption());
        for (QToolButton* b : buttons)
            QVERIFY(b->geometry().bottom() < TWindowFrame::Margins.top());
    }

    // A request to maximise or to fill the screen goes to the window system and is answered
    // there; the size stays.
    for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen})
        CHECKED(VerifyLargerStateAnswered(w, state, [&w, state] { w.setWindowState(state); }));
}

} // namespace xqtest
