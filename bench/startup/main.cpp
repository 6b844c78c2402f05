// korvane's start-up as a user waits for it: from the program's start until its window has been
// painted once, and the resident memory then. Run at the desktop's scale (QT_SCALE_FACTOR).
#include "main.h"
#include "Forms.h"
#include "PortMapping.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// Resident and peak resident memory in KiB, from the kernel's own count.
std::pair<long, long> ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    long rss = -1, peak = -1;
    if (!status.open(QIODevice::ReadOnly))
        return {rss, peak};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            rss = line.mid(6).trimmed().split(' ').value(0).toLong();
        else if (line.startsWith("VmHWM:"))
            peak = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return {rss, peak};
}

// Notes when the board has painted itself.
struct TFirstPaint : QObject {
    bool Seen = false;
    bool eventFilter(QObject*, QEvent* e) override {
        Seen = Seen || e->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    // The window's own start-up: asking the router goes on behind it, and a benchmark must not
    // open a port on the developer's router.
    TPortMapping::SetAllowed(false);
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Korvane"));
    TForm1 form;
    TFirstPaint painted;
    form.Xiangqi1->installEventFilter(&painted);
    form.show();
    while (!painted.Seen)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    const qint64 ms = clock.elapsed();
    const auto [rss, peak] = ResidentKiB();
    std::printf("scale=%.2f startup_ms=%lld rss_kib=%ld peak_rss_kib=%ld\n",
                form.devicePixelRatioF(), static_cast<long long>(ms), rss, peak);
    return 0;
}
