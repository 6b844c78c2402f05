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

    explicit TPortMapping(QObject* parent = nullptr);
    // Drops the mapping, waiting at most CloseWaitMs for the router.
    ~TPortMapping() override;

    // From now on `port` is asked for and kept; while open, a second call does nothing.
    void Open(int port);
    // The server role ended: the mapping is dropped in the background.
    void Close();

    // Whether any Open from now on asks routers at all. The tests turn it off: a test run
    // must never open a port on the developer's own router.
    static void SetAllowed(bool allowed);
    static bool Allowed();
    // The lease asked for from now on, instead of LeaseSeconds: a test of the renewal cannot
    // wait an hour for a lease to run out.
    static void SetLeaseForTests(int seconds);

    std::function<void(const QString& line)> OnReport;

private:
    friend struct TPortMappingWork;
    void Report(const QString& line);

    std::shared_ptr<TPortMappingWork> FWork;
};
