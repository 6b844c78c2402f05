// The application object and the message boxes the windows use.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <functional>

class QMainWindow;
class QPlainTextEdit;

// Catches what a handler throws, shows it in the standard error box and goes on, since Qt's event
// loop cannot carry exceptions.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The application name, not Qt's display name: the desktop would append that to every
    // window caption.
    QString Title() const { return applicationName(); }
    void SetTitle(const QString& title) { setApplicationName(title); }
};

// Shows what a handler threw in the standard error box.
void ShowException(const std::exception& e);

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7
};

// A modal box with plain text (never markup), the given icon and buttons. `beforeOpen` sees the
// box just before it opens, to close it from elsewhere (box.done) when its question is moot.
TModalResult MessageDlg(QWidget* parent, const QString& caption, const QString& text,
                        TMsgDlgType type, QMessageBox::StandardButtons buttons,
                        const std::function<void(QMessageBox& box)>& beforeOpen = {});
// The framework's standard error box.
void ShowErrorBox(const QString& text);

// The nearest font on this desktop to one a window was designed with ("MS Sans Serif",
// "Times New Roman", "Arial"), at the recorded pixel height.
QFont DesignFont(const QString& family, int pixelHeight, bool bold = false);

// Sets up a main window as the programs' windows were designed: a title bar with system menu,
// minimise and close but no maximise, the design's fonts (its log pane in the serif one), and a
// fixed size, that of its laid-out contents, which it keeps on every desktop (HoldFixedFrame).
void SetUpFixedWindow(QMainWindow& window, QWidget& log);
