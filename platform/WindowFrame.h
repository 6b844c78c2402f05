// The frame of a fixed-size window on desktops that leave the frame to the program, and the
// guard that keeps such a window from being maximised anywhere.
#pragma once

#include <QMargins>
#include <QWidget>

class QApplication;
class QToolButton;

// Keeps a fixed-size window as designed on every desktop. A request to maximise it or to show it
// full screen (from the desktop, a shortcut, a title bar) is taken back. Where Qt would draw the
// frame itself (Wayland without server-side decorations), whose title bar always offers maximise,
// the window gets a TWindowFrame instead. Call once, after the window's flags and size are set.
void HoldFixedFrame(QWidget& window);

// The same for every window of fixed size and every message box the application shows, as it is
// first shown.
void HoldEveryFixedFrame(QApplication& app);

// A title bar and a thin border drawn by the window itself: the icon, the caption, and the
// minimise and close buttons its window flags ask for; never maximise, never resizing. Dragging
// the title bar moves the window; a right click opens its menu.
class TWindowFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr QMargins Margins{3, 28, 3, 3};

    explicit TWindowFrame(QWidget& window);

    // Null when the window's flags ask for no such button.
    QToolButton* MinimizeButton() const { return FMinimize; }
    QToolButton* CloseButton() const { return FClose; }

    // The least width of the window that shows its whole caption beside the icon and buttons.
    int WidthForCaption() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void PlaceButtons();
    void ShowMenu(const QPoint& globalPos);

    QWidget& FWindow;
    QToolButton* FMinimize = nullptr;
    QToolButton* FClose = nullptr;
};
