// The log lines for callers turned away while a game is on, kept few enough that a stream of
// them cannot push the game's own lines out of the log.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QTimer;

// The first call from an address is reported at once, as always; more calls from it within the
// next Window are counted and reported as one line when that minute is over. At most
// AddressesKept addresses are followed at a time; callers from further addresses are counted
// together.
class TBusyCallers : public QObject {
public:
    int Window = 60000; // ms; a test shortens it rather than wait a whole minute
    static constexpr int AddressesKept = 16;

    explicit TBusyCallers(QObject* owner = nullptr);

    void Note(const QString& address);

    std::function<void(const QString& line)> OnReport;

private:
    struct TEntry {
        qint64 Until; // ms on the monotonic clock
        int More = 0;
    };
    void Report(const QString& line);
    void Expire();
    void ArmTimer();

    std::map<QString, TEntry> FEntries;
    TEntry FOthers{0, 0}; // calls from addresses beyond AddressesKept
    QTimer* FTimer;
};
