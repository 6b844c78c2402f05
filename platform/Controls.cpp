#include "Controls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QToolTip>

#include <algorithm>

Qt::CursorShape CursorShapeOf(TCursor cursor) {
    switch (cursor) {
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crNoDrop:
        return Qt::ForbiddenCursor;
    case crDrag:
        return Qt::DragMoveCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The name is put in upper case, so callers may use any case, but the kind is used as given.
QString ResourcePath(const QString& kind, const QString& name) {
    return QStringLiteral(":/%1/%2").arg(kind, name.toUpper());
}

QString LoadStr(const QString& name) {
    QFile f(ResourcePath(QStringLiteral("strings"), name));
    if (!f.open(QIODevice::ReadOnly))
        throw EResNotFound(
            QCoreApplication::translate("Window", "Resource %1 not found").arg(name));
    return QString::fromUtf8(f.readAll()).trimmed();
}

// Returns a null image when the ratio is 1 or no larger copy exists, and the caller then uses the
// base picture.
QImage LoadScaledPicture(const QString& name, QSize logicalSize, qreal ratio) {
    if (ratio <= 1.0 + 1e-9)
        return {};
    // Picks the first copy at least as large as the ratio, with the 3X one as last resort. Ratio
    // 1.5 tries 2X and then 3X; 2.5 skips 2X; 4 takes 3X and enlarges it.
    for (int scale : {2, 3}) {
        if (scale < ratio - 1e-9 && scale != 3)
            continue;
        QImage large(
            ResourcePath(QStringLiteral("bitmaps"), name + QStringLiteral("@%1X").arg(scale)));
        if (large.isNull())
            continue;
        const QSize device(qRound(logicalSize.width() * ratio),
                           qRound(logicalSize.height() * ratio));
        if (large.size() != device)
            large = large.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The ratio is taken from the rounded width, so the logical width comes out exact. A width
        // of 57 at 1.25 gives 71 device pixels, and 71/57 rather than 1.25 leads back to 57.
        large.setDevicePixelRatio(qreal(large.width()) / logicalSize.width());
        return large;
    }
    return {};
}

// The result may refer to an entry of the cache, which a later call with another ratio can move or
// drop, so use it before asking again.
const QImage& TSharpCopies::Picture(const QImage& base, const QString& name, qreal ratio) {
    if (ratio <= 1.0 + 1e-9 || base.isNull() || name.isEmpty())
        return base;
    auto copy = std::find_if(FCopies.begin(), FCopies.end(),
                             [&](const TCopy& c) { return qFuzzyCompare(c.Ratio, ratio); });
    if (copy == FCopies.end()) {
        // A window meets few scales in its life; a bound keeps a ratio that drifts from growing it.
        if (FCopies.size() == 8)
            FCopies.erase(FCopies.begin());
        // A null result is stored too, so a picture without a sharper copy is searched for once
        // per cached ratio and not at each draw.
        FCopies.push_back({ratio, LoadScaledPicture(name, base.size(), ratio)});
        copy = FCopies.end() - 1;
    }
    return copy->Image.isNull() ? base : copy->Image;
}

void TBitmap::LoadFromResourceName(const QString& name) {
    QImageReader reader(ResourcePath(QStringLiteral("bitmaps"), name), "bmp");
    QImage image = reader.read();
    if (image.isNull())
        throw EResNotFound(
            QCoreApplication::translate("Window", "Resource %1 not found").arg(name));
    FImage = std::move(image);
    FName = name;
    FSharp.Clear();
}

const QImage& TBitmap::Picture(qreal ratio) const {
    return FSharp.Picture(FImage, FName, ratio);
}

qreal TCanvas::DevicePixelRatio() const {
    if (FPainter && FPainter->device())
        return FPainter->device()->devicePixelRatioF();
    return FImage ? FImage->devicePixelRatio() : 1.0;
}

// A bound painter takes precedence over the image. The change is reported after the drawing is
// done, and not at all when there was nothing to draw on.
template <class F> void TCanvas::Paint(const QRect& changed, F&& draw) {
    if (FPainter) {
        draw(*FPainter);
    } else if (FImage) {
        QPainter p(FImage);
        draw(p);
    } else {
        return; // a widget's canvas draws only while the widget paints
    }
    if (OnChanged)
        OnChanged(changed);
}

namespace {
// A rectangle in a picture's logical pixels, in its own pixels.
QRect DevicePixels(const QRect& logical, const QImage& picture) {
    const qreal r = picture.devicePixelRatio();
    return QRectF(logical.x() * r, logical.y() * r, logical.width() * r, logical.height() * r)
        .toRect();
}
} // namespace

void TCanvas::Draw(int x, int y, const QImage& picture) {
    // The area is the picture's logical size, so a sharper copy covers the same place as the base
    // and only adds detail.
    const QRect changed(QPoint(x, y), picture.deviceIndependentSize().toSize());
    Paint(changed, [&](QPainter& p) { p.drawImage(changed, picture); });
}

void TCanvas::DrawWith(const QRect& changed, const std::function<void(QPainter&)>& draw) {
    Paint(changed, [&](QPainter& p) {
        p.save();
        draw(p);
        p.restore();
    });
}

void TCanvas::CopyRect(const QRect& dest, const QImage& source, const QRect& sourceRect) {
    Paint(dest, [&](QPainter& p) {
        // Source mode replaces the destination pixels, alpha included, instead of blending over
        // them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(dest, source, DevicePixels(sourceRect, source));
    });
}

void TCanvas::BrushCopy(const QRect& dest, const QImage& source, const QRect& sourceRect,
                        TColor keyColor) {
    // The top byte is forced on in the key and in each pixel compared with it, so that only the
    // colour decides a match.
    const QRgb key = keyColor | 0xff000000u, brush = Brush.Color | 0xff000000u;
    // Works on a copy, so the source picture keeps its key colour for the next call.
    QImage part = source.copy(DevicePixels(sourceRect, source));
    if (part.hasAlphaChannel()) {
        // A sharper copy carries real transparency instead of the key colour.
        QImage under(part.size(), QImage::Format_RGB32);
        under.setDevicePixelRatio(part.devicePixelRatio()); // else it lands at 1/ratio the size
        under.fill(brush);
        // The temporary painter ends with this statement, which it must do before the image is
        // moved on the next line.
        QPainter(&under).drawImage(0, 0, part);
        part = std::move(under);
    } else {
        part = part.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < part.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                if ((line[x] | 0xff000000u) == key)
                    line[x] = brush;
        }
    }
    Paint(dest, [&](QPainter& p) { p.drawImage(dest, part); });
}

TImageList::TImageList(QObject* owner) : QObject(owner) {}

TImageList::~TImageList() {
    delete FOverlay;
}

void TImageList::Clear() {
    FImages.clear();
}

// White mask pixels turn transparent. Where the mask is smaller than the picture, the rest stays
// as it was. Returns the index of the new picture.
int TImageList::Add(const TBitmap& image, const TBitmap* mask) {
    QImage picture = image.Image().convertToFormat(QImage::Format_ARGB32);
    if (Masked && mask) {
        const QImage m = mask->Image().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < picture.height() && y < m.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            auto* ml = reinterpret_cast<const QRgb*>(m.constScanLine(y));
            for (int x = 0; x < picture.width() && x < m.width(); ++x)
                if ((ml[x] & 0xffffffu) == 0xffffffu)
                    line[x] = 0;
        }
    }
    // The mask has been applied to the base only; a sharper copy found by this name has to bring
    // its own transparency.
    FImages.push_back({std::move(picture), image.Name(), {}});
    return int(FImages.size()) - 1;
}

// Throws on an index out of range, so the callers here check the index first.
const QImage& TImageList::Picture(int index, qreal ratio) const {
    const TPicture& p = FImages.at(size_t(index));
    return p.Sharp.Picture(p.Base, p.Name, ratio);
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index) const {
    if (index < 0 || index >= Count())
        return;
    canvas.Draw(x, y, Picture(index, canvas.DevicePixelRatio()));
}

bool TImageList::SetDragImage(int index, int hotSpotX, int hotSpotY) {
    if (index < 0 || index >= Count())
        return false;
    FDragIndex = index;
    FHotSpot = {hotSpotX, hotSpotY};
    ShowDragPicture();
    return true;
}

// The picture on the overlay, sharp for the screen of the window it is locked to.
void TImageList::ShowDragPicture() {
    if (FDragIndex < 0 || FDragIndex >= Count())
        return;
    // Before a window is locked the ratio is 1; DragLock calls this method again once the window
    // is known.
    const qreal ratio = FLockedWindow ? FLockedWindow->devicePixelRatioF() : 1.0;
    FDragImage = Picture(FDragIndex, ratio);
    if (FOverlay) {
        FOverlay->setPixmap(QPixmap::fromImage(FDragImage));
        FOverlay->resize(FDragImage.deviceIndependentSize().toSize());
    }
}

// The position is in the window's coordinates and marks where the hot spot goes. With hot spot
// (28, 28), a lock at (100, 80) puts the label's corner at (72, 52).
void TImageList::DragLock(QWidget* window, int x, int y) {
    if (!window)
        return;
    if (FLockedWindow != window) {
        // The label is a child of its window, so another window needs a new one.
        delete FOverlay;
        FLockedWindow = window;
        FOverlay = new QLabel(window);
        // Keeps the floating picture from taking mouse events, and makes childAt skip it, so
        // TargetAt finds the control underneath.
        FOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        FOverlay->setAttribute(Qt::WA_TranslucentBackground);
        FOverlay->setObjectName(QStringLiteral("DragPicture"));
    }
    ShowDragPicture();
    FOverlay->move(x - FHotSpot.x(), y - FHotSpot.y());
    FOverlay->raise();
    FOverlay->show();
}

bool TImageList::BeginDrag(QWidget* window, int x, int y) {
    // A picture already locked to this window stays where the lock put it.
    if (FLockedWindow != window) {
        DragLock(window, x, y);
    }
    FDragging = FOverlay != nullptr;
    return FDragging;
}

void TImageList::DragMove(int x, int y) {
    if (FOverlay) {
        FOverlay->move(x - FHotSpot.x(), y - FHotSpot.y());
        FOverlay->raise();
    }
}

void TImageList::DragShowNolock(bool show) {
    if (FOverlay)
        FOverlay->setVisible(show);
}

// Hides the picture but keeps the window locked; DragUnlock is what removes the label.
void TImageList::EndDrag() {
    FDragging = false;
    if (FOverlay)
        FOverlay->hide();
}

void TImageList::DragUnlock() {
    delete FOverlay;
    FLockedWindow = nullptr;
}

QWidget* TImageList::DragOverlay() const {
    return FOverlay;
}

TCustomControl::TCustomControl(QWidget* owner) : QWidget(owner), FCanvas(&FCanvasImage) {
    setMouseTracking(true);
    // Tells Qt not to erase the background first, since the paint event covers the control with
    // its image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FCanvas.OnChanged = [this](const QRect& r) { update(r); };
}

// The override cursor belongs to the whole application, so a control destroyed during a drag must
// take its own off.
TCustomControl::~TCustomControl() {
    if (FOverrideCursor)
        QGuiApplication::restoreOverrideCursor();
}

// With the parent's setting in force, the nearest ancestor that is a custom control or carries a
// valid ShowHint property decides. If there is none, hints are off.
bool TCustomControl::ShowHint() const {
    if (!FParentShowHint)
        return FShowHint;
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* c = qobject_cast<TCustomControl*>(p))
            return c->ShowHint();
        const QVariant v = p->property("ShowHint");
        if (v.isValid())
            return v.toBool();
    }
    return false;
}

bool TCustomControl::event(QEvent* e) {
    if (e->type() == QEvent::ScreenChangeInternal)
        update(); // the next paint redraws the canvas for the new screen's scale
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (ShowHint() && !Hint.isEmpty())
            QToolTip::showText(help->globalPos(), Hint, this);
        else
            QToolTip::hideText();
        // Handled even without a hint, so the event does not go on to the parent and show another
        // one.
        return true;
    }
    return QWidget::event(e);
}

// Keeps what was drawn and does not call Paint again; an area gained stays white until something
// draws there.
void TCustomControl::resizeEvent(QResizeEvent*) {
    SizeCanvas();
}

// The canvas holds device pixels: one per pixel of the screen the control is on.
void TCustomControl::SizeCanvas() {
    const qreal ratio = devicePixelRatioF();
    const QSize device(qRound(width() * ratio), qRound(height() * ratio));
    if (FCanvasImage.size() == device && qFuzzyCompare(FCanvasImage.devicePixelRatio(), ratio))
        return;
    QImage next(device, QImage::Format_RGB32);
    next.setDevicePixelRatio(ratio);
    next.fill(Qt::white);
    if (!FCanvasImage.isNull()) {
        QPainter p(&next);
        // Both images carry their ratio, so the old content keeps its logical place and size even
        // when the scale has changed.
        p.drawImage(QPointF(0, 0), FCanvasImage);
    }
    FCanvasImage = std::move(next);
}

void TCustomControl::paintEvent(QPaintEvent* e) {
    // The canvas always holds what the screen must show; the full paint runs once at first show,
    // and again when the control has come to a screen of another scale.
    if (!qFuzzyCompare(FCanvasImage.devicePixelRatio(), devicePixelRatioF())) {
        // The canvas must have its new size before Paint draws on it.
        SizeCanvas();
        FPaintedOnce = false;
    }
    if (!FPaintedOnce) {
        // Set before the call, because drawing requests another update; that later event then only
        // copies the image.
        FPaintedOnce = true;
        Paint();
    }
    // The whole image at the origin, clipped by Qt to what needs refreshing: a rectangle of its
    // own would be placed on its own, and at 1.25 or 1.75 a widget's origin falls between device
    // pixels, so a refreshed cell could land a pixel off its neighbours.
    QPainter p(this);
    p.setClipRegion(e->region());
    p.drawImage(QPoint(0, 0), FCanvasImage);
}

namespace {
TMouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}
TShiftState ShiftOf(const QMouseEvent* e) {
    return {e->modifiers(), e->buttons()};
}
} // namespace

void TCustomControl::MouseDown(TMouseButton, TShiftState, int, int) {}
void TCustomControl::MouseMove(TShiftState, int, int) {}
void TCustomControl::MouseUp(TMouseButton, TShiftState, int, int) {}
void TCustomControl::DragOver(QObject*, int, int, TDragState, bool& accept) {
    accept = false;
}
void TCustomControl::DragDrop(QObject*, int, int) {}
void TCustomControl::DragCanceled() {}
void TCustomControl::DragMoved(int, int) {}
void TCustomControl::Click(TMouseButton, int, int) {}
void TCustomControl::KeyDown(int, Qt::KeyboardModifiers, bool& handled) {
    handled = false;
}

void TCustomControl::keyPressEvent(QKeyEvent* e) {
    bool handled = false;
    KeyDown(e->key(), e->modifiers(), handled);
    if (handled)
        e->accept();
    else
        QWidget::keyPressEvent(e);
}

// Takes effect only while MouseDown runs: the button is recorded just before that call and
// forgotten after it if no drag began.
void TCustomControl::BeginDrag(bool immediate, int threshold) {
    if (FDragState != DragIdle || FDragButton == Qt::NoButton)
        return;
    FDragThreshold = threshold;
    FDragState = DragPending;
    // Lets eventFilter see the window being blocked or deactivated, when the release might not
    // arrive here.
    window()->installEventFilter(this);
    if (immediate) {
        FDragState = DragActive;
        QGuiApplication::setOverrideCursor(CursorShapeOf(crNoDrop));
        FOverrideCursor = true;
        DragOverTarget(mapToGlobal(FPressPos));
    }
}

void TCustomControl::mousePressEvent(QMouseEvent* e) {
    if (FDragButton != Qt::NoButton)
        return; // a second button while one is held starts nothing
    // Recorded before MouseDown, since BeginDrag refuses to start without a button and uses the
    // press position.
    FDragButton = e->button();
    FPressPos = e->position().toPoint();
    MouseDown(ButtonOf(e->button()), ShiftOf(e), FPressPos.x(), FPressPos.y());
    // No drag was started, so the button is forgotten. The release is then ignored, which means
    // MouseUp follows only presses that began a drag.
    if (FDragState == DragIdle)
        FDragButton = Qt::NoButton;
}

void TCustomControl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // The button is up although no release was seen, so the drag is given up before this move is
    // handled.
    if (FDragButton != Qt::NoButton && !(e->buttons() & FDragButton))
        CancelLostDrag();
    MouseMove(ShiftOf(e), pos.x(), pos.y());
    if (FDragState == DragPending) {
        // Either axis is enough. With a threshold of 5 and a press at (40, 40), (44, 43) stays
        // pending and (45, 40) starts the drag, whose first DragOver follows in this same event.
        if (std::abs(pos.x() - FPressPos.x()) >= FDragThreshold ||
            std::abs(pos.y() - FPressPos.y()) >= FDragThreshold) {
            FDragState = DragActive;
            QGuiApplication::setOverrideCursor(CursorShapeOf(crNoDrop));
            FOverrideCursor = true;
        }
    }
    if (FDragState == DragActive)
        DragOverTarget(e->globalPosition().toPoint());
}

void TCustomControl::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != FDragButton)
        return;
    const QPoint pos = e->position().toPoint();
    const QPoint global = e->globalPosition().toPoint();
    FDragButton = Qt::NoButton;
    const auto state = FDragState;
    QPointer<TCustomControl> self(this);
    if (state == DragPending) {
        FinishDrag();
        DragCanceled();
        if (self)
            Click(ButtonOf(e->button()), pos.x(), pos.y());
        if (!self)
            return;
    } else if (state == DragActive) {
        const bool accepted = DragOverTarget(global);
        QPointer<TCustomControl> target = FDragTarget;
        FinishDrag();
        if (accepted && target) {
            const QPoint local = target->mapFromGlobal(global);
            target->DragDrop(this, local.x(), local.y());
        } else {
            DragCanceled();
        }
    }
    MouseUp(ButtonOf(e->button()), ShiftOf(e), pos.x(), pos.y());
}

// Searches only the source's own window, so a point outside it gives null.
TCustomControl* TCustomControl::TargetAt(const QPoint& global) const {
    QWidget* top = window();
    QWidget* w = top->childAt(top->mapFromGlobal(global));
    // childAt reports children only; a point on bare window area stands for the window itself.
    if (!w && top->rect().contains(top->mapFromGlobal(global)))
        w = top;
    // Climbs from an inner widget, such as a label, to the custom control that holds it.
    while (w && !qobject_cast<TCustomControl*>(w))
        w = w->parentWidget();
    return qobject_cast<TCustomControl*>(w);
}

bool TCustomControl::DragOverTarget(const QPoint& global) {
    TCustomControl* target = TargetAt(global);
    // Each handler called below may destroy this control, so the pointer is checked before any
    // member is used again.
    QPointer<TCustomControl> self(this);
    const QPoint own = mapFromGlobal(global);
    DragMoved(own.x(), own.y());
    if (!self)
        return false;
    // The old target hears of the leave before the new one hears of the enter; its answer is not
    // used.
    if (FDragTarget && FDragTarget != target) {
        bool ignored = false;
        const QPoint local = FDragTarget->mapFromGlobal(global);
        FDragTarget->DragOver(this, local.x(), local.y(), dsDragLeave, ignored);
        if (!self)
            return false;
    }
    bool accept = false;
    if (target) {
        const QPoint local = target->mapFromGlobal(global);
        // Must be worked out before the member is overwritten, or an enter would look like a move.
        const TDragState state = target == FDragTarget ? dsDragMove : dsDragEnter;
        FDragTarget = target;
        target->DragOver(this, local.x(), local.y(), state, accept);
        if (!self)
            return false;
    } else {
        FDragTarget = nullptr;
    }
    if (FOverrideCursor)
        QGuiApplication::changeOverrideCursor(CursorShapeOf(accept ? DragCursor : crNoDrop));
    return accept;
}

bool TCustomControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && FDragState != DragIdle &&
        (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowDeactivate))
        CancelLostDrag();
    return QWidget::eventFilter(watched, event);
}

// Ends a drag without a drop. When none is running, only the button is forgotten and the source is
// not notified.
void TCustomControl::CancelLostDrag() {
    if (FDragState == DragIdle) {
        FDragButton = Qt::NoButton;
        return;
    }
    FDragButton = Qt::NoButton;
    FinishDrag();
    DragCanceled();
}

// Resets the drag without telling anyone; callers choose between DragDrop and DragCanceled
// afterwards.
void TCustomControl::FinishDrag() {
    if (QWidget* w = window())
        w->removeEventFilter(this);
    FDragState = DragIdle;
    FDragTarget = nullptr;
    // Override cursors are stacked, so the flag makes sure that each one set is restored exactly
    // once.
    if (FOverrideCursor) {
        FOverrideCursor = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

void TPaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Canvas.BindPainter(&p);
    // Declared after the painter, so it runs before the painter is destroyed, even if OnPaint
    // throws, and the canvas is not left with a dead pointer.
    const auto unbind = qScopeGuard([this] { Canvas.BindPainter(nullptr); });
    if (OnPaint)
        OnPaint(this);
}
