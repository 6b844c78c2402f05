#include "LogPane.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>

TLogPane::TLogPane(QPlainTextEdit* memo) : FMemo(memo) {
    FMemo->setMaximumBlockCount(LinesKept);
    FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TLogPane::Append(const QString& line) {
    if (FHeld == 0) {
        FMemo->appendPlainText(line);
        ShowNewest();
        return;
    }
    FPending.push_back(line);
    if (FPending.size() > size_t(LinesKept))
        FPending.pop_front();
}

void TLogPane::Flush() {
    if (FPending.empty())
        return;
    QStringList lines(FPending.begin(), FPending.end());
    FPending.clear();
    // One insertion for the whole batch; the pane drops what falls beyond LinesKept.
    if (lines.size() >= LinesKept)
        FMemo->setPlainText(lines.join(QLatin1Char('\n')));
    else
        FMemo->appendPlainText(lines.join(QLatin1Char('\n')));
    ShowNewest();
}

void TLogPane::Clear() {
    FPending.clear();
    FMemo->clear();
}

void TLogPane::ShowNewest() {
    QScrollBar* bar = FMemo->verticalScrollBar();
    bar->setValue(bar->maximum());
}
