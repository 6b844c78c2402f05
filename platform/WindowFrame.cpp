/*
 * Keeps a window at its fixed size and, on Wayland when Qt draws the window frame itself, replaces
 * that frame with its own title bar and border. HoldFixedFrame attaches a guard that filters the
 * window's events and, once the window is shown, those of its QWindow too. When the guard finds
 * Qt's frame there, it makes the QWindow frameless, enlarges the window by the margins and puts a
 * TWindowFrame behind the contents. From then on the frame follows the window's size, title, icon
 * and activation through an event filter of its own.
 */
#include "WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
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

// Watches one fixed window; owned by it.
class TFixedFrameGuard : public QObject {
public:
    explicit TFixedFrameGuard(QWidget& window) : QObject(&window), FWindow(window) {
        window.installEventFilter(this);
    }

protected:
    // Serves two objects, the widget and its QWindow, and returns false so that both still handle
    // their events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &FWindow) {
            if (event->type() == QEvent::WindowStateChange)
                RefuseLargerStates();
            else if (event->type() == QEvent::Show)
                // Qt decides on its own frame when the window is shown, after this event.
                QTimer::singleShot(0, this, [this] { WatchPlatformWindow(); });
        } else if (event->type() == QEvent::Expose) {
            // A compositor may still choose client-side frames when it configures the window.
            UseOwnFrameIfQtDrawsOne();
        }
        return false;
    }

private:
    void RefuseLargerStates() {
        static constexpr Qt::WindowStates larger = Qt::WindowMaximized | Qt::WindowFullScreen;
        if (!(FWindow.windowState() & larger))
            return;
        // Taken back once the change is done, not inside its notification.
        QTimer::singleShot(0, this, [this] {
            // Tested again because the state may have changed since the timer was set. Only the
            // larger bits are cleared, so a minimized window stays minimized.
            if (FWindow.windowState() & larger)
                FWindow.setWindowState(FWindow.windowState() & ~larger);
        });
    }

    void WatchPlatformWindow() {
        QWindow* w = FWindow.windowHandle();
        // Every Show leads here, but a QWindow is taken on only once; if the widget has got a new
        // one, that is watched instead.
        if (!w || w == FWatched)
            return;
        FWatched = w;
        w->installEventFilter(this);
        UseOwnFrameIfQtDrawsOne();
    }

    void UseOwnFrameIfQtDrawsOne() {
        QWindow* w = FWindow.windowHandle();
        if (FFrame || !w || QGuiApplication::platformName() != QLatin1String("wayland") ||
            w->frameMargins().isNull())
            return;
        // Set on the QWindow, not the widget: QWidget::setWindowFlags would hide the window, and
        // the widget's own flags still have to tell TWindowFrame which buttons to make.
        w->setFlags(w->flags() | Qt::FramelessWindowHint);
        const QSize inner = FWindow.size();
        const QMargins m = TWindowFrame::Margins;
        if (FWindow.layout()) {
            FWindow.setContentsMargins(m);
        } else {
            // Without a layout the children are shifted by hand. This runs before the frame
            // exists, or the frame, a direct child too, would be shifted with them. Child windows
            // have positions of their own and stay put.
            for (QWidget* child : FWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isWindow())
                    child->move(child->pos() + QPoint(m.left(), m.top()));
        }
        FFrame = new TWindowFrame(FWindow);
        // The contents keep their old room: with margins of 4, 30, 4 and 4, 400 by 300 becomes 408
        // by 334. The resize also makes the new frame lay itself out again.
        FWindow.setFixedSize(inner.grownBy(m));
    }

    QWidget& FWindow;
    QPointer<QWindow> FWatched;
    QPointer<TWindowFrame> FFrame;
};

} // namespace

// Call it before the window is shown, since watching the QWindow starts with a Show event.
void HoldFixedFrame(QWidget& window) {
    new TFixedFrameGuard(window);
}

TWindowFrame::TWindowFrame(QWidget& window) : QWidget(&window), FWindow(window) {
    setObjectName(QStringLiteral("WindowFrame"));
    const Qt::WindowFlags flags = window.windowFlags();
    if (flags & Qt::WindowMinimizeButtonHint) {
        FMinimize = TitleButton(this, "MinimizeButton", gMinimize, QStringLiteral("Minimize"));
        connect(FMinimize, &QToolButton::clicked, &window, &QWidget::showMinimized);
    }
    if (flags & Qt::WindowCloseButtonHint) {
        FClose = TitleButton(this, "CloseButton", gClose, QStringLiteral("Close"));
        connect(FClose, &QToolButton::clicked, &window, &QWidget::close);
    }
    setGeometry(window.rect());
    lower(); // beneath the window's own contents, which leave the margins free
    PlaceButtons();
    window.installEventFilter(this);
    // A child added to a window already visible stays hidden until shown explicitly.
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

void TWindowFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    p.setPen(pal.color(QPalette::Mid));
    // A one-pixel outline extends one pixel past its rectangle's size, so the right and bottom
    // lines would otherwise fall outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    int left = Margins.left() + ButtonGap;
    const QIcon icon = FWindow.windowIcon();
    if (!icon.isNull()) {
        const int top = (Margins.top() - IconSize) / 2;
        icon.paint(&p, QRect(left, top, IconSize, IconSize));
        left += IconSize + ButtonGap;
    }
    int right = width() - Margins.right() - ButtonGap;
    // Ends with the leftmost button, as the list runs from right to left: a Minimize at 344 leaves
    // the title room up to 340.
    for (QToolButton* b : {FClose, FMinimize})
        if (b)
            right = b->x() - ButtonGap;

    QFont font = QGuiApplication::font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(pal.color(FWindow.isActiveWindow() ? QPalette::Active : QPalette::Disabled,
                       QPalette::WindowText));
    // Centred on the window, as title bars are, unless the buttons are in the way.
    const QRect room(left, 0, std::max(0, right - left), Margins.top());
    const QString title =
        p.fontMetrics().elidedText(FWindow.windowTitle(), Qt::ElideRight, room.width());
    // Elided first, the title is no wider than the room, so moving it off the buttons does not
    // push it over the icon. In a 400 wide window with room from 8 to 340, a 320 wide title
    // centred at 200 would reach about 360 and is moved back to end at 339.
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
    // The menu offers just what has a button, and with neither button none opens.
    if (FMinimize)
        menu.addAction(QStringLiteral("Minimize"), &FWindow, &QWidget::showMinimized);
    if (FClose)
        menu.addAction(QStringLiteral("Close"), &FWindow, &QWidget::close);
    if (!menu.isEmpty())
        menu.exec(globalPos);
}
