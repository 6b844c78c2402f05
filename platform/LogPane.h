// The log pane of a window: keeps the newest lines, wraps long ones and always shows the last.
#pragma once

#include <QColor>
#include <QString>

#include <deque>

class QAbstractScrollArea;
class QPlainTextEdit;
class QTextDocument;
class QTextEdit;

// Drives a read-only QPlainTextEdit or QTextEdit as a running log. At most LinesKept lines are kept (the
// oldest go), long lines wrap instead of opening a horizontal scroll bar, and the newest line is
// in sight after every append.
//
// A caller that may log a great many lines at once (a peer flooding chat) holds a batch: lines
// logged meanwhile wait and are shown together when the batch ends, and of those only the ones
// that would be kept are ever laid out.
class TLogPane {
public:
    static constexpr int LinesKept = 1000;

    // What another program wrote is drawn in this colour, all of it, so where such a line wraps
    // its continuation cannot pass for a line of ours.
    static inline const QColor ForeignColor{0x1a, 0x4f, 0x9c};

    explicit TLogPane(QPlainTextEdit* memo);
    // On a QTextEdit a line that wraps goes on indented under its first line (a hanging indent),
    // so no continuation can look like a line of its own.
    explicit TLogPane(QTextEdit* memo);
    static constexpr int HangingIndent = 16;

    void Append(const QString& line, bool foreign = false);
    // Shows what waits in a batch now, for instance before a modal box opens; the batch goes on.
    void Flush();
    void Clear();

    class TBatch {
    public:
        explicit TBatch(TLogPane& pane) : FPane(pane) { ++FPane.FHeld; }
        ~TBatch() {
            if (--FPane.FHeld == 0)
                FPane.Flush();
        }
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TLogPane& FPane;
    };
    TBatch Hold() { return TBatch(*this); }

private:
    struct TLine {
        QString Text;
        bool Foreign;
    };
    void Insert(const std::deque<TLine>& lines);
    void ShowNewest();

    QAbstractScrollArea* FMemo;
    QTextDocument* FDocument;
    bool FHanging = false;
    std::deque<TLine> FPending;
    int FHeld = 0;
};
