// Asks the home router for ways in to the game port while korvane is the server: an IPv4 mapping
// (UPnP IGD first, NAT-PMP when no IGD answers) and a pinhole in its IPv6 firewall (UPnP IGD 2),
// all off the GUI thread.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

struct TPortMappingWork;

// A router's answer can take seconds or never come, so nothing here waits for one on the GUI
// thread except the program's end, and that only briefly. What the user needs to know comes back
// as one log line (OnReport), on the GUI thread.
class TPortMapping : public QObject {
    Q_OBJECT
public:
    // The lease asked for; renewed at half of it while the port stays open, so a program that
    // dies leaves nothing open for long.
    static constexpr int LeaseSeconds = 3600;
    // How long a search for a router waits for answers, for UPnP (both families and both kinds
    // of gateway at once) and for NAT-PMP each.
    static constexpr int DiscoverMs = 2000;
    // How long the program's end waits for the router to drop the mapping and the pinhole.
    static constexpr int CloseWaitMs = 500;

    // The worker's times: a test cannot wait an hour for a lease to run out.
    struct TTimes {
        int DiscoverMs = TPortMapping::DiscoverMs;
        int LeaseSeconds = TPortMapping::LeaseSeconds;
        // The point of a lease, in percent, at which it is asked for again.
        int RenewPercent = 50;
    };

    explicit TPortMapping(QObject* parent = nullptr);
    // Drops the mapping, waiting at most CloseWaitMs for the router.
    ~TPortMapping() override;

    // From now on `port` is asked for and kept; while open, a second call does nothing.
    void Open(int port);
    // The server role ended: the mapping is dropped in the background.
    void Close();
    // Whether the router is asked at all (the user's choice): off, nothing is sent to it from
    // now on and what it holds of ours goes; on again, a server role under way asks anew.
    void SetAsking(bool asking);
    bool Asking() const { return FAsking; }

    // Whether any Open from now on asks routers at all. The tests turn it off: a test run
    // must never open a port on the developer's own router.
    static void SetAllowed(bool allowed);
    static bool Allowed();
    // The times of every server role from now on.
    static void SetTimes(const TTimes& times);
    static TTimes Times();

    std::function<void(const QString& line)> OnReport;

private:
    friend struct TPortMappingWork;
    void Report(const QString& line);
    void Ask(int port);

    std::shared_ptr<TPortMappingWork> FWork;
    bool FAsking = true;
    int FServing = 0; // the port of the server role under way, or 0
};
