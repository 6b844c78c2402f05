#include "BusyCallers.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {
qint64 Now() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QString Times(int n) {
    return n == 1 ? QStringLiteral("once more") : QStringLiteral("%1 more times").arg(n);
}
} // namespace

TBusyCallers::TBusyCallers(QObject* owner) : QObject(owner), FTimer(new QTimer(this)) {
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TBusyCallers::Expire);
}

void TBusyCallers::Report(const QString& line) {
    if (OnReport)
        OnReport(line);
}

void TBusyCallers::Note(const QString& address) {
    Expire(); // what is over is reported before the call that follows it
    const QString who = address.isEmpty() ? QStringLiteral("(unknown address)") : address;
    if (const auto it = FEntries.find(who); it != FEntries.end()) {
        ++it->second.More;
        return;
    }
    if (int(FEntries.size()) >= AddressesKept) {
        if (FOthers.More++ == 0)
            FOthers.Until = Now() + Window;
        ArmTimer();
        return;
    }
    FEntries.emplace(who, TEntry{Now() + Window, 0});
    Report(QStringLiteral("System> ") + address + QStringLiteral(" is trying to call you"));
    ArmTimer();
}

void TBusyCallers::Expire() {
    const qint64 now = Now();
    for (auto it = FEntries.begin(); it != FEntries.end();) {
        if (it->second.Until > now) {
            ++it;
            continue;
        }
        if (it->second.More > 0)
            Report(QStringLiteral("System> ") + it->first + QStringLiteral(" called ") +
                   Times(it->second.More) + QStringLiteral(" in the last minute"));
        it = FEntries.erase(it);
    }
    if (FOthers.More > 0 && FOthers.Until <= now) {
        Report(QStringLiteral("System> %1 more calls from other addresses in the last minute")
                   .arg(FOthers.More));
        FOthers.More = 0;
    }
    ArmTimer();
}

void TBusyCallers::ArmTimer() {
    qint64 next = -1;
    for (const auto& [address, entry] : FEntries)
        next = next < 0 ? entry.Until : std::min(next, entry.Until);
    if (FOthers.More > 0)
        next = next < 0 ? FOthers.Until : std::min(next, FOthers.Until);
    if (next < 0) {
        FTimer->stop();
        return;
    }
    FTimer->start(int(std::max<qint64>(0, next - Now())));
}
