#include "WindowFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

// Logical pixels. PlaceButtons centres this height in the top margin, so a margin below 22 would
// give the buttons a negative y.
constexpr int ButtonSize = 22;
constexpr int ButtonGap = 4;
constexpr int IconSize = 16;

enum TGlyph { gMinimize, gClose };

// A title bar glyph drawn in the text colour, sharp at the screen's scale.
QIcon GlyphIcon(TGlyph glyph, const QColor& color, qreal ratio) {
    constexpr int side = 16;
    // The pixmap holds device pixels while the painter keeps working in 16 by 16 units: at ratio
    // 1.5 it is 24 by 24.
    QPixmap pm(QSize(side, side) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    if (glyph == gMinimize) {
        p.drawLine(QPointF(4, 11.5), QPointF(12, 11.5));
    } else {
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
    }
    return QIcon(pm);
}

QToolButton* TitleButton(QWidget* frame, const char* name, TGlyph glyph, const QString& tip) {
    auto* b = new QToolButton(frame);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    // Clicking the title bar must not take the keyboard focus from the window's contents.
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(
        GlyphIcon(glyph, frame->palette().color(QPalette::WindowText), frame->devicePixelRatioF()));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->resize(ButtonSize, ButtonSize);
    return b;
}

const QString GuardName = QStringLiteral("FixedFrameGuard");

bool OnWayland() {
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

// Watches one fixed window; owned by it.
//
// Under Wayland the compositor, not the program, decides on maximise and full screen (its own
// keys and menus, or a title bar's request): it configures the window in that state, Qt
// acknowledges it, and from then on every frame must be exactly the maximised size, which a
// fixed window is not; weston ends the program at the next frame that differs. Full screen
// allows a smaller frame. So a maximised window draws nothing, asks for full screen instead,
// draws one frame there so the compositor has taken that state, and asks to be shown normally
// again; a compositor only answers a request that changes the state it last saw drawn.
class TFixedFrameGuard : public QObject {
public:
    explicit TFixedFrameGuard(QWidget& window) : QObject(&window), FWindow(window) {
        setObjectName(GuardName);
        window.installEventFilter(this);
        FGiveUp.setSingleShot(true);
        FGiveUp.setInterval(HoldLimitMs);
        connect(&FGiveUp, &QTimer::timeout, this, [this] { Release(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &FWindow) {
            switch (event->type()) {
            case QEvent::WindowStateChange:
                if (!OnWayland())
                    RefuseLargerStates();
                break;
            case QEvent::Show:
                // Qt decides on its own frame when the window is shown, after this event.
                QTimer::singleShot(0, this, [this] { WatchPlatformWindow(); });
                break;
            case QEvent::UpdateRequest:
                return FHeld;
            default:
                break;
            }
        } else if (watched == FWatched) {
            switch (event->type()) {
            case QEvent::Expose:
                if (FHeld)
                    return true;
                // A compositor may still choose client-side frames when it configures the window.
                UseOwnFrameIfQtDrawsOne();
                break;
            case QEvent::Paint:
            case QEvent::UpdateRequest:
                return FHeld;
            case QEvent::WindowStateChange:
                if (event->spontaneous() && OnWayland())
                    AnswerCompositor();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    static constexpr int HoldLimitMs = 5000;
    static constexpr Qt::WindowStates Larger = Qt::WindowMaximized | Qt::WindowFullScreen;

    void RefuseLargerStates() {
        if (!(FWindow.windowState() & Larger))
            return;
        // Taken back once the change is done, not inside its notification.
        QTimer::singleShot(0, this, [this] {
            if (FWindow.windowState() & Larger)
                FWindow.setWindowState(FWindow.windowState() & ~Larger);
        });
    }

    // The state the compositor has configured and Qt has acknowledged.
    void AnswerCompositor() {
        const Qt::WindowStates states = FWatched->windowStates();
        if (states & Qt::WindowMaximized) {
            Hold();
            QTimer::singleShot(0, this, [this] {
                if (FWatched && (FWatched->windowStates() & Qt::WindowMaximized))
                    FWatched->setWindowStates(Qt::WindowFullScreen);
            });
        } else if (states & Qt::WindowFullScreen) {
            QTimer::singleShot(0, this, [this] {
                if (!FWatched || !(FWatched->windowStates() & Qt::WindowFullScreen))
                    return;
                Release();
                FWindow.repaint(); // drawn before leaving, or the compositor keeps full screen
                FLeaving = true;
                FWatched->setWindowStates(Qt::WindowNoState);
            });
        } else {
            Release();
            if (FLeaving) {
                FLeaving = false;
                // The normal state counts from the next frame on.
                QTimer::singleShot(0, this, [this] { FWindow.repaint(); });
            }
        }
    }

    void Hold() {
        FHeld = true;
        // Should a compositor never answer, drawing at our size is all that is left.
        FGiveUp.start();
    }

    void Release() {
        FGiveUp.stop();
        if (!FHeld)
            return;
        FHeld = false;
        // What waited is drawn; a request swallowed while held would block later ones.
        QCoreApplication::postEvent(&FWindow, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
        FWindow.update();
    }

    void WatchPlatformWindow() {
        QWindow* w = FWindow.windowHandle();
        if (!w || w == FWatched)
            return;
        FWatched = w;
        w->installEventFilter(this);
        // Asked to maximise (a title bar, the program): nothing is drawn from now on, since the
        // compositor's answer may be taken before this window hears of it.
        connect(w, &QWindow::windowStateChanged, this, [this](Qt::WindowState s) {
            if (s == Qt::WindowMaximized && OnWayland())
                Hold();
        });
        UseOwnFrameIfQtDrawsOne();
    }

    void UseOwnFrameIfQtDrawsOne() {
        QWindow* w = FWindow.windowHandle();
        if (FFrame || !w || !OnWayland() || w->frameMargins().isNull())
            return;
        w->setFlags(w->flags() | Qt::FramelessWindowHint);
        const QSize inner = FWindow.size();
        const QMargins m = TWindowFrame::Margins;
        if (FWindow.layout()) {
            FWindow.setContentsMargins(m);
        } else {
            for (QWidget* child : FWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isWindow())
                    child->move(child->pos() + QPoint(m.left(), m.top()));
        }
        FFrame = new TWindowFrame(FWindow);
        QSize outer = inner.grownBy(m);
        // A box as narrow as its text would cut its caption.
        if (FWindow.layout())
            outer.setWidth(std::max(outer.width(), FFrame->WidthForCaption()));
        FWindow.setFixedSize(outer);
    }

    QWidget& FWindow;
    QPointer<QWindow> FWatched;
    QPointer<TWindowFrame> FFrame;
    bool FHeld = false;
    bool FLeaving = false;
    QTimer FGiveUp;
};

// Gives every fixed window and message box the guard as it is first shown.
class TFrameRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog))
            return false;
        // A message box makes itself fixed as it opens, after this event.
        if (qobject_cast<QMessageBox*>(w) || w->minimumSize() == w->maximumSize())
            HoldFixedFrame(*w);
        return false;
    }
};

} // namespace

void HoldFixedFrame(QWidget& window) {
    if (!window.findChild<QObject*>(GuardName, Qt::FindDirectChildrenOnly))
        new TFixedFrameGuard(window);
}

void HoldEveryFixedFrame(QApplication& app) {
    app.installEventFilter(new TFrameRule(&app));
}

TWindowFrame::TWindowFrame(QWidget& window) : QWidget(&window), FWindow(window) {
    setObjectName(QStringLiteral("WindowFrame"));
    const Qt::WindowFlags flags = window.windowFlags();
    if (flags & Qt::WindowMinimizeButtonHint) {
        FMinimize = TitleButton(this, "MinimizeButton", gMinimize,
                                QCoreApplication::translate("Window", "Minimize"));
        connect(FMinimize, &QToolButton::clicked, &window, &QWidget::showMinimized);
    }
    if (flags & Qt::WindowCloseButtonHint) {
        FClose = TitleButton(this, "CloseButton", gClose,
                             QCoreApplication::translate("Window", "Close"));
        connect(FClose, &QToolButton::clicked, &window, &QWidget::close);
    }
    setGeometry(window.rect());
    lower(); // beneath the window's own contents, which leave the margins free
    PlaceButtons();
    window.installEventFilter(this);
    show();
}

bool TWindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &FWindow) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(FWindow.rect());
            PlaceButtons();
            break;
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
        case QEvent::ActivationChange:
            update();
            break;
        default:
            break;
        }
    }
    return false;
}

// Works from the right edge leftwards. With width 400 and a right margin of 4, Close lands at x
// 370 and Minimize at 344; without Close, Minimize takes 370.
void TWindowFrame::PlaceButtons() {
    int right = width() - Margins.right() - ButtonGap;
    const int top = (Margins.top() - ButtonSize) / 2;
    for (QToolButton* b : {FClose, FMinimize}) {
        if (!b)
            continue;
        right -= ButtonSize;
        b->move(right, top);
        right -= ButtonGap;
    }
}

namespace {
QFont CaptionFont() {
    QFont font = QGuiApplication::font();
    font.setBold(true);
    return font;
}
} // namespace

int TWindowFrame::WidthForCaption() const {
    int left = Margins.left() + ButtonGap;
    if (!FWindow.windowIcon().isNull())
        left += IconSize + ButtonGap;
    int right = Margins.right() + ButtonGap;
    for (QToolButton* b : {FClose, FMinimize})
        if (b)
            right += ButtonSize + ButtonGap;
    const int text = QFontMetrics(CaptionFont()).horizontalAdvance(FWindow.windowTitle());
    // The caption stands in the middle: the wider side takes room on both.
    return 2 * std::max(left, right) + text + 1;
}

void TWindowFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    int left = Margins.left() + ButtonGap;
    const QIcon icon = FWindow.windowIcon();
    if (!icon.isNull()) {
        const int top = (Margins.top() - IconSize) / 2;
        icon.paint(&p, QRect(left, top, IconSize, IconSize));
        left += IconSize + ButtonGap;
    }
    int right = width() - Margins.right() - ButtonGap;
    for (QToolButton* b : {FClose, FMinimize})
        if (b)
            right = b->x() - ButtonGap;

    p.setFont(CaptionFont());
    p.setPen(pal.color(FWindow.isActiveWindow() ? QPalette::Active : QPalette::Disabled,
                       QPalette::WindowText));
    // Centred on the window, as title bars are, unless the buttons are in the way.
    const QRect room(left, 0, std::max(0, right - left), Margins.top());
    const QString title =
        p.fontMetrics().elidedText(FWindow.windowTitle(), Qt::ElideRight, room.width());
    QRect centred(0, 0, p.fontMetrics().horizontalAdvance(title), Margins.top());
    centred.moveCenter(QPoint(width() / 2, Margins.top() / 2));
    if (centred.left() < room.left())
        centred.moveLeft(room.left());
    if (centred.right() > room.right())
        centred.moveRight(room.right());
    p.setClipRect(room);
    p.drawText(centred, Qt::AlignCenter | Qt::TextSingleLine, title);
}

void TWindowFrame::mousePressEvent(QMouseEvent* event) {
    if (event->position().y() >= Margins.top())
        return; // the border: the window keeps its size
    if (event->button() == Qt::LeftButton) {
        // The window system carries out the move, as a Wayland client cannot position its own
        // window.
        if (QWindow* w = FWindow.windowHandle())
            w->startSystemMove();
    } else if (event->button() == Qt::RightButton) {
        ShowMenu(event->globalPosition().toPoint());
    }
}

void TWindowFrame::ShowMenu(const QPoint& globalPos) {
    QMenu menu(this);
    if (FMinimize)
        menu.addAction(QCoreApplication::translate("Window", "Minimize"), &FWindow,
                       &QWidget::showMinimized);
    if (FClose)
        menu.addAction(QCoreApplication::translate("Window", "Close"), &FWindow, &QWidget::close);
    if (!menu.isEmpty())
        menu.exec(globalPos);
}
