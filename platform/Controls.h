// The control layer: canvases, bitmaps from resources, image lists with drag pictures, the custom
// control base with its mouse and drag protocol, and paint boxes for the windows.
#pragma once

#include "SysUtils.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPainter;

using TColor = QRgb;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

struct TShiftState {
    Qt::KeyboardModifiers Modifiers;
    Qt::MouseButtons Buttons;
};

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

enum TCursor : int { crDefault = 0, crDrag = -12, crNoDrop = -13, crHandPoint = -21 };
Qt::CursorShape CursorShapeOf(TCursor cursor);

// Looks up a bitmap or string resource of the program; names are matched without regard to case.
QString ResourcePath(const QString& kind, const QString& name);
QString LoadStr(const QString& name);

// The picture of a named bitmap resource for a screen of the given device pixel ratio: at 1 the
// resource itself (null here: the caller has it); above 1 the nearest larger of the copies the
// program carries drawn at 2 and 3 times the size ("<NAME>@2X", "<NAME>@3X"), reduced smoothly
// to the ratio when it lies in between (above 3 the 3x copy enlarged smoothly, once, rather than
// by the painter at every draw), with its device pixel ratio set. Null when the program carries
// no larger copy.
QImage LoadScaledPicture(const QString& name, QSize logicalSize, qreal ratio);

// The sharper copies of one picture made so far, one for each device pixel ratio asked for, so
// each is decoded and scaled once: a picture's own ratio is its width over the logical width, which
// at 4/3 or above 3 is not the ratio asked for.
class TSharpCopies {
public:
    // BASE, or its copy for RATIO from resource NAME; BASE where the program carries none.
    const QImage& Picture(const QImage& base, const QString& name, qreal ratio);
    void Clear() { FCopies.clear(); }

private:
    struct TCopy {
        qreal Ratio;
        QImage Image; // null: nothing sharper is carried
    };
    // A deque, so a copy handed out stays where it is while others are added.
    std::deque<TCopy> FCopies;
};

// A picture loaded from a named bitmap resource, with its copies for sharper screens.
class TBitmap {
public:
    void LoadFromResourceName(const QString& name);
    void ReleaseHandle() {
        FImage = QImage();
        FName.clear();
        FSharp.Clear();
    }
    const QImage& Image() const { return FImage; }
    // What to draw on a canvas of this device pixel ratio (the 1x picture when nothing sharper
    // is carried), made once for each ratio.
    const QImage& Picture(qreal ratio) const;
    const QString& Name() const { return FName; }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }

private:
    QString FName;
    QImage FImage;
    mutable TSharpCopies FSharp;
};

// A drawing surface: either an image the owner keeps (a control's canvas) or a widget that is
// being painted (a paint box inside its paint event).
class TCanvas {
public:
    explicit TCanvas(QImage* image = nullptr) : FImage(image) {}

    void Draw(int x, int y, const QImage& picture);
    void CopyRect(const QRect& dest, const QImage& source, const QRect& sourceRect);
    // Copies Source with every pixel of KeyColor replaced by the brush colour.
    void BrushCopy(const QRect& dest, const QImage& source, const QRect& sourceRect,
                   TColor keyColor);

    struct TBrush {
        TColor Color = qRgb(240, 240, 240);
    } Brush;

    QImage* Image() const { return FImage; }
    // Device pixels per logical pixel of what it draws on; all coordinates here are logical.
    qreal DevicePixelRatio() const;
    // While a widget paints, its canvas draws through the widget's painter.
    void BindPainter(QPainter* painter) { FPainter = painter; }
    // Draws with a painter of its own onto the canvas; CHANGED is the part it touches.
    void DrawWith(const QRect& changed, const std::function<void(QPainter&)>& draw);
    // Called with the rectangle that changed, so the owner can refresh just that part.
    std::function<void(const QRect&)> OnChanged;

private:
    template <class F> void Paint(const QRect& changed, F&& draw);

    QImage* FImage = nullptr;
    QPainter* FPainter = nullptr;
};

// The overlay that carries a dragged picture over the parent window; mouse events pass through.
class TImageList : public QObject {
public:
    explicit TImageList(QObject* owner = nullptr);
    ~TImageList() override;

    int Width = 16;
    int Height = 16;
    bool Masked = true;

    void Clear();
    // Adds Image; when Mask is given, its pure white pixels become transparent. Returns the index.
    // The sharper copies of the same resource are taken for screens that need them.
    int Add(const TBitmap& image, const TBitmap* mask);
    int Count() const { return int(FImages.size()); }
    const QImage& Picture(int index) const { return FImages.at(size_t(index)).Base; }
    // The picture for a canvas of this device pixel ratio.
    const QImage& Picture(int index, qreal ratio) const;
    void Draw(TCanvas& canvas, int x, int y, int index) const;

    // The drag picture facility.
    bool SetDragImage(int index, int hotSpotX, int hotSpotY);
    void DragLock(QWidget* window, int x, int y);
    bool BeginDrag(QWidget* window, int x, int y);
    void DragMove(int x, int y);
    void DragShowNolock(bool show);
    void EndDrag();
    void DragUnlock();
    bool GetDragging() const { return FDragging; }
    // The overlay widget while a picture is locked to a window (for tests and inspection).
    QWidget* DragOverlay() const;

private:
    void ShowDragPicture();

private:
    struct TPicture {
        QImage Base;
        QString Name;
        mutable TSharpCopies Sharp;
    };
    std::vector<TPicture> FImages;
    int FDragIndex = -1;
    QImage FDragImage;
    QPoint FHotSpot;
    QPointer<QWidget> FLockedWindow;
    QPointer<QLabel> FOverlay;
    bool FDragging = false;
};

// A windowed control with its own canvas, the mouse handlers and the drag protocol: a press may
// request a drag that starts after the mouse moved Threshold pixels with the button held; then
// DragOver at every move over a control, a last DragOver at the release, DragDrop when that one
// accepted, DragCanceled otherwise.
class TCustomControl : public QWidget {
    Q_OBJECT
public:
    explicit TCustomControl(QWidget* owner = nullptr);
    ~TCustomControl() override;

    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int v) { move(v, y()); }
    void SetTop(int v) { move(x(), v); }
    void SetWidth(int v) {
        resize(v, height());
        SizeCanvas();
    }
    void SetHeight(int v) {
        resize(width(), v);
        SizeCanvas();
    }

    QString Hint;
    bool ShowHint() const;
    void SetShowHint(bool v) {
        FShowHint = v;
        FParentShowHint = false;
    }
    bool ParentShowHint() const { return FParentShowHint; }

    TCursor DragCursor = crDrag;
    TCanvas& Canvas() { return FCanvas; }
    const QImage& CanvasImage() const { return FCanvasImage; }

    void BeginDrag(bool immediate, int threshold = 5);
    bool Dragging() const { return FDragState != DragIdle; }

    virtual void Paint() {}
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DragOver(QObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(QObject* source, int x, int y);
    virtual void DragCanceled();
    // Every move of this control's own drag, wherever the pointer is (in this control's
    // coordinates), so a drag picture can follow it off the control too.
    virtual void DragMoved(int x, int y);
    // A press that asked for a drag was released before the drag began: a click. Comes after
    // that press's DragCanceled.
    virtual void Click(TMouseButton button, int x, int y);
    // A key pressed while the control has the focus; a key left unhandled goes to the window.
    virtual void KeyDown(int key, Qt::KeyboardModifiers shift, bool& handled);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // A hidden widget hears of its size only when first shown; the canvas must be usable before.
    void SizeCanvas();
    enum { DragIdle, DragPending, DragActive } FDragState = DragIdle;
    TCustomControl* TargetAt(const QPoint& global) const;
    bool DragOverTarget(const QPoint& global);
    void FinishDrag();
    // The release never came (a modal box took the mouse): the drag ends as cancelled.
    void CancelLostDrag();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QImage FCanvasImage;
    TCanvas FCanvas;
    bool FShowHint = false;
    bool FParentShowHint = true;
    bool FPaintedOnce = false;
    Qt::MouseButton FDragButton = Qt::NoButton;
    QPoint FPressPos;
    int FDragThreshold = 5;
    QPointer<TCustomControl> FDragTarget;
    bool FOverrideCursor = false;
};

// A paint box: the host paints it in OnPaint through its Canvas.
class TPaintBox : public QWidget {
public:
    explicit TPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}
    TCanvas Canvas;
    std::function<void(QObject* sender)> OnPaint;
    // Paints at once, as the design's windows expect from their repaint calls.
    void Repaint() { repaint(); }

protected:
    void paintEvent(QPaintEvent*) override;
};
