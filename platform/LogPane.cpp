#include "LogPane.h"

#include <QPlainTextEdit>
#include <QTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TLogPane::TLogPane(QPlainTextEdit* memo) : FMemo(memo), FDocument(memo->document()) {
    memo->setMaximumBlockCount(LinesKept);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TLogPane::TLogPane(QTextEdit* memo) : FMemo(memo), FDocument(memo->document()), FHanging(true) {
    FDocument->setMaximumBlockCount(LinesKept);
    memo->setAcceptRichText(false);
    memo->setUndoRedoEnabled(false);
    memo->setLineWrapMode(QTextEdit::WidgetWidth);
    memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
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
        FDocument->clear();
    Insert(lines);
    ShowNewest();
}

void TLogPane::Insert(const std::deque<TLine>& lines) {
    QTextCursor cursor(FDocument);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    bool first = FDocument->isEmpty();
    QTextBlockFormat block;
    if (FHanging) {
        block.setLeftMargin(HangingIndent);
        block.setTextIndent(-HangingIndent);
    }
    QTextCharFormat own;
    QTextCharFormat foreign;
    foreign.setForeground(ForeignColor);
    for (const TLine& l : lines) {
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, own);
        first = false;
        cursor.insertText(l.Text, l.Foreign ? foreign : own);
    }
    cursor.endEditBlock();
}

void TLogPane::Clear() {
    FPending.clear();
    FDocument->clear();
}

void TLogPane::ShowNewest() {
    QScrollBar* bar = FMemo->verticalScrollBar();
    bar->setValue(bar->maximum());
}
