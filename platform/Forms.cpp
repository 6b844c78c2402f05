#include "Forms.h"

#include "SysUtils.h"
#include "Translations.h"
#include "WindowFrame.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPlainTextEdit>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    HoldEveryFixedFrame(*this); // the boxes too, not only the windows
    InstallTranslations(QLocale::system());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowErrorBox(QCoreApplication::translate("Window", "Unknown error"));
    }
    return false;
}

void ShowException(const std::exception& e) {
    if (auto* ex = dynamic_cast<const Exception*>(&e))
        ShowErrorBox(ex->Message());
    else
        ShowErrorBox(QString::fromLocal8Bit(e.what()));
}

void ShowErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

TModalResult MessageDlg(QWidget* parent, const QString& caption, const QString& text,
                        TMsgDlgType type, QMessageBox::StandardButtons buttons,
                        const std::function<void(QMessageBox& box)>& beforeOpen) {
    static constexpr QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                                  QMessageBox::Information, QMessageBox::Question};
    QMessageBox box(icons[type], caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (beforeOpen)
        beforeOpen(box);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return mrOk;
    case QMessageBox::Cancel:
        return mrCancel;
    case QMessageBox::Retry:
        return mrRetry;
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    case QMessageBox::Abort:
        return mrAbort;
    case QMessageBox::Ignore:
        return mrIgnore;
    default:
        return mrCancel;
    }
}

QFont DesignFont(const QString& family, int pixelHeight, bool bold) {
    QFont f;
    if (family == QLatin1String("Times New Roman")) {
        f.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
        f.setStyleHint(QFont::Serif);
    } else {
        f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        f.setStyleHint(QFont::SansSerif);
    }
    // The recorded heights include the internal leading; the em is about four fifths of it.
    f.setPixelSize(std::max(8, pixelHeight * 4 / 5 + 1));
    f.setBold(bold);
    return f;
}

void SetUpFixedWindow(QMainWindow& window, QWidget& log) {
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window.setFont(DesignFont(QStringLiteral("MS Sans Serif"), 13));
    QFont logFont = DesignFont(QStringLiteral("Times New Roman"), 13);
    // At the log's size Liberation Serif's small x-height crowds Vietnamese stacked marks
    // (chuyển, ướ) into smudges: DejaVu Serif two pixels larger keeps every mark apart and clear
    // of the line above.
    if (ShippedLanguage(QLocale()) == QLatin1String("vi")) {
        logFont.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif")});
        logFont.setPixelSize(logFont.pixelSize() + 2);
    }
    log.setFont(logFont);
    window.adjustSize();
    window.setFixedSize(window.size());
    HoldFixedFrame(window);
}
