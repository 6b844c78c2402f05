#include "Preferences.h"

#include "ui_main.h"
#include "WindowParts.h"

#include <QSettings>

namespace {
const QString NameKey = QStringLiteral("Name");
const QString ServerKey = QStringLiteral("Server");
} // namespace

TPreferences::TPreferences(Ui::TForm1& ui, QWidget* window)
    : QObject(window), FWindow(ui), FSettings(ProgramSettings(QStringLiteral("korvane"))) {
    TXiangqi* board = FWindow.Xiangqi1;
    QSettings& s = *FSettings;
    KeepPieceSet(s, *board, FWindow.Cartoon1, FWindow.Chinese1);
    KeepTick(s, FWindow.miMarkLastMove, QStringLiteral("MarkLastMove"),
             [board](bool on) { board->SetMarkLastMove(on); });
    KeepTick(s, FWindow.miMarkCheck, QStringLiteral("MarkCheck"),
             [board](bool on) { board->SetMarkCheck(on); });
    KeepTick(s, FWindow.miMySide, QStringLiteral("MySideAtTheBottom"),
             [this](bool) { ShowSide(); });
    // A tick added to Options elsewhere is kept the same way, whatever it does.
    if (auto* router = window->findChild<QAction*>(QStringLiteral("miRouter"));
        router && router->isCheckable()) {
        const QString key = QStringLiteral("OpenPortOnRouter");
        if (s.contains(key) && (s.value(key).toString() == QLatin1String("true")) != router->isChecked())
            router->trigger();
        connect(router, &QAction::triggered, this,
                [this, router, key] { FSettings->setValue(key, router->isChecked()); });
    }

    // The edits as the user left them; the design's texts until then. The line edits' own length
    // limits apply to what is read back.
    if (s.contains(NameKey))
        FWindow.eName->setText(s.value(NameKey).toString());
    if (s.contains(ServerKey))
        FWindow.eServer->setText(s.value(ServerKey).toString());
    connect(FWindow.eName, &QLineEdit::textEdited, this,
            [this](const QString& text) { FSettings->setValue(NameKey, text); });
    connect(FWindow.eServer, &QLineEdit::textEdited, this,
            [this](const QString& text) { FSettings->setValue(ServerKey, text); });
}

TPreferences::~TPreferences() = default;

void TPreferences::ColourChanged(TPlayerColor colour) {
    FColour = colour;
    ShowSide();
}

// Red plays from the top as the board is drawn; turned round, it plays from the bottom.
void TPreferences::ShowSide() {
    FWindow.Xiangqi1->SetTurned(FWindow.miMySide->isChecked() && FColour == pcRed);
}
