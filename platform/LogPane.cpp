#include "LogPane.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TLogPane::TLogPane(QPlainTextEdit* memo) : FMemo(memo) {
    FMemo->setMaximumBlockCount(LinesKept);
    FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TLogPane::Append(const QString& line, bool foreign) {
    FPending.push_back({line, foreign});
    if (FPending.size() > size_t(LinesKept))
        FPending.pop_front();
    if (FHeld == 0)
        Flush();
}

void TLogPane::Flush() {
    if (FPending.empty())
        return;
    std::deque<TLine> lines;
    lines.swap(FPending);
    // The pane drops what falls beyond LinesKept; a batch that fills it replaces it.
    if (lines.size() >= size_t(LinesKept))
        FMemo->clear();
    Insert(lines);
    ShowNewest();
}

void TLogPane::Insert(const std::deque<TLine>& lines) {
    QTextCursor cursor(FMemo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    bool first = FMemo->document()->isEmpty();
    QTextCharFormat own;
    QTextCharFormat foreign;
    foreign.setForeground(ForeignColor);
    for (const TLine& l : lines) {
        if (!first)
            cursor.insertBlock(QTextBlockFormat(), own);
        first = false;
        cursor.insertText(l.Text, l.Foreign ? foreign : own);
    }
    cursor.endEditBlock();
}

void TLogPane::Clear() {
    FPending.clear();
    FMemo->clear();
}

void TLogPane::ShowNewest() {
    QScrollBar* bar = FMemo->verticalScrollBar();
    bar->setValue(bar->maximum());
}
