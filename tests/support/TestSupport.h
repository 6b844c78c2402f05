// What the test families share: board points and moves as the tests write them, tables of cases
// more than one family runs, and modal boxes answered by clicking their buttons as a user does.
#pragma once

#include "XiangqiTypes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <initializer_list>
#include <utility>

// A check in a helper returns from the helper only; this stops the calling test as well.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace xqtest {

// The settings the windows keep are a test process's own, in a folder of its own (and its
// children's, which inherit the variable), never the user's nor another test's. Set before
// main, so before anything reads settings.
inline const QString SettingsFolder = [] {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/xq-test-settings-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
    return folder.path();
}();

// A program's settings as on a machine it never ran on, for a test that starts its window anew.
inline void ForgetSettings(const QString& program) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, program, program);
    settings.clear();
    settings.sync();
}

// The pixel at the middle of a point's cell, in the board's own pixels.
inline QPoint Centre(TPoint p) {
    return {p.X * 40 + 20, p.Y * 40 + 20};
}

struct TMove {
    TPoint From;
    TPoint To;
};

// A table of one column: each row's name and value.
template <typename T>
void AddRows(const char* column, std::initializer_list<std::pair<const char*, T>> rows) {
    QTest::addColumn<T>(column);
    for (const auto& [name, value] : rows)
        QTest::newRow(name) << value;
}

// Every mouse button lifts a piece, on the bare control as in the windows.
inline void AddMouseButtonRows() {
    AddRows<Qt::MouseButton>(
        "button",
        {{"left", Qt::LeftButton}, {"right", Qt::RightButton}, {"middle", Qt::MiddleButton}});
}

// Answers every modal box that opens while it lives by clicking one of its buttons, as a user
// would. A box's own event loop runs the poll, so WhileOpen can wait and act with the box open.
class TBoxAnswerer : public QObject {
public:
    struct TBox {
        QString Title;
        QString Text;
        QMessageBox::Icon Icon;
        QString Answer;
    };

    // The buttons for the next boxes, one each; after them, Button. A box without the button
    // gets its first one.
    QList<QMessageBox::StandardButton> Answers;
    QMessageBox::StandardButton Button = QMessageBox::No;
    // Runs inside the box's loop before the click; the box is in Seen already.
    std::function<void(QMessageBox*)> WhileOpen;
    QList<TBox> Seen;

    explicit TBoxAnswerer(QList<QMessageBox::StandardButton> answers = {})
        : Answers(std::move(answers)) {
        FTimer.setInterval(10);
        connect(&FTimer, &QTimer::timeout, this, &TBoxAnswerer::Poll);
        FTimer.start();
    }

    QString Describe() const {
        QStringList out;
        for (const TBox& b : Seen)
            out << QStringLiteral("[%1] %2").arg(b.Title, b.Text);
        return out.join(QLatin1String("; "));
    }

private:
    void Poll() {
        if (FBusy)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // On a real desktop a click reaches a box only once the window system shows it.
            if (!box || !box->isVisible() || !box->windowHandle() ||
                !box->windowHandle()->isExposed())
                continue;
            FBusy = true;
            QPointer<QMessageBox> guard(box);
            const qsizetype index = Seen.size();
            Seen << TBox{box->windowTitle(), box->text(), box->icon(), {}};
            const QMessageBox::StandardButton wanted =
                Answers.isEmpty() ? Button : Answers.takeFirst();
            if (WhileOpen)
                WhileOpen(box);
            if (guard) {
                QAbstractButton* button = guard->button(wanted);
                if (!button && !guard->buttons().isEmpty())
                    button = guard->buttons().first();
                if (button) {
                    Seen[index].Answer = button->text();
                    QTest::mouseClick(button, Qt::LeftButton);
                } else {
                    guard->reject();
                }
            }
            FBusy = false;
            return;
        }
    }

    QTimer FTimer;
    bool FBusy = false;
};

} // namespace xqtest
