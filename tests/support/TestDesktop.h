// A desktop of a test's own, for what only a real window system shows: an X server (Xvfb) with an
// EWMH window manager (openbox), or a Wayland compositor (weston, headless, drawing with pixman).
// Start it before the application object; it ends with the test. Also the checks of a fixed
// window's frame that the korvane and pellumo tests share.
#pragma once

#include "WindowFrame.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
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

    // Weston's picture of its whole output, written into `folder` (needs the debug protocol,
    // which Start asks for).
    bool Screenshot(const QString& folder) const {
        QProcess shooter;
        shooter.setWorkingDirectory(folder);
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        return shooter.waitForFinished(10000) && shooter.exitCode() == 0;
    }

private:
    bool StartX11() {
        // Xvfb picks a free display itself and writes its number to standard output.
        FServer.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!FServer.waitForStarted(5000))
            return Fail("cannot start Xvfb");
        QByteArray number;
        while (!number.contains('\n') && FServer.waitForReadyRead(10000))
            number += FServer.readAllStandardOutput();
        if (!number.contains('\n'))
            return Fail("Xvfb named no display");
        qputenv("DISPLAY", ':' + number.trimmed());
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

    bool StartWayland() {
        if (!FRuntime.isValid())
            return Fail("no runtime folder for weston");
        const QString socket = QStringLiteral("xq-test-%1").arg(QCoreApplication::applicationPid());
        FServer.setStandardOutputFile(QProcess::nullDevice());
        FServer.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        FServer.setProcessEnvironment(env);
        // XQ_TEST_SCALE: the output's scale, as on a sharp screen.
        const int scale = std::clamp(qEnvironmentVariableIntValue("XQ_TEST_SCALE"), 1, 3);
        FServer.start(QStringLiteral("weston"),
                      {QStringLiteral("--backend=headless-backend.so"),
                       QStringLiteral("--use-pixman"), QStringLiteral("--no-config"),
                       QStringLiteral("--debug"), QStringLiteral("--idle-time=0"),
                       QStringLiteral("--width=1024"), QStringLiteral("--height=768"),
                       QStringLiteral("--scale=%1").arg(scale),
                       QStringLiteral("--socket=") + socket});
        if (!FServer.waitForStarted(5000))
            return Fail("cannot start weston");
        const QString path = FRuntime.filePath(socket);
        for (int i = 0; i < 100 && !QFileInfo::exists(path); ++i)
            QThread::msleep(100);
        if (!QFileInfo::exists(path))
            return Fail("weston opened no socket");
        qputenv("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit());
        qputenv("WAYLAND_DISPLAY", socket.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "wayland");
        qunsetenv("DISPLAY");
        return true;
    }

    static bool Fail(const char* why) {
        std::fprintf(stderr, "test desktop: %s\n", why);
        return false;
    }

    QTemporaryDir FRuntime;
    QProcess FServer;
    QProcess FManager;
};

// What the frame of a fixed window offers.
struct TFrameWanted {
    bool Minimize = true;
    bool Dialog = false;
};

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
        QCOMPARE(w.size(), inner.grownBy(TWindowFrame::Margins));
        for (QToolButton* b : buttons)
            QVERIFY(b->geometry().bottom() < TWindowFrame::Margins.top());
    }

    // A request to maximise or to fill the screen goes to the window system and is taken back;
    // the size stays. Weston ends a client whose surface does not fill the maximised size it
    // was given (only a full screen may be larger than the surface), so under Wayland only full
    // screen is asked for; nothing in the windows asks to maximise them there.
    const QSize before = w.size();
    const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
    const QList<Qt::WindowState> larger =
        wayland ? QList<Qt::WindowState>{Qt::WindowFullScreen}
                : QList<Qt::WindowState>{Qt::WindowMaximized, Qt::WindowFullScreen};
    for (Qt::WindowState state : larger) {
        w.setWindowState(state);
        QTest::qWait(300);
        QTRY_VERIFY(!(w.windowState() & state));
        QCOMPARE(w.size(), before);
    }
}

} // namespace xqtest
