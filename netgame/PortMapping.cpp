#include "PortMapping.h"

#include <QMetaObject>

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>

#include <arpa/inet.h>
#include <sys/select.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

std::atomic<bool> MappingAllowed{true};

// UPnP's error for a lease other than "forever", which older routers give.
constexpr int OnlyPermanentLeases = 725;
constexpr int ConflictInMapping = 718;

// A dotted IPv4 address as the router gave it, or nothing: its text goes to the user's log.
std::optional<in_addr> ParseIPv4(const char* text) {
    in_addr a{};
    if (!text || inet_pton(AF_INET, text, &a) != 1)
        return std::nullopt;
    return a;
}

QString Dotted(in_addr a) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return QString::fromLatin1(text);
}

// Addresses that players on the internet cannot reach: private networks, the carriers' shared
// range (a NAT in front of the router), loopback, link-local and "none".
bool Unreachable(in_addr a) {
    const uint32_t v = ntohl(a.s_addr);
    auto in = [v](uint32_t net, int bits) { return (v >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0x64400000, 10) ||
           in(0x7F000000, 8) || in(0xA9FE0000, 16) || in(0, 8);
}

// What an attempt came to, and the line that tells the user.
struct TOutcome {
    bool Mapped = false;
    bool RouterFound = false;
    QString Line;
};

QString ReachLine(in_addr external) {
    return QStringLiteral("Other players can reach you at ") + Dotted(external);
}
QString PrivateLine(in_addr external) {
    return QStringLiteral("Your router's own address %1 is private or shared (as behind a "
                          "carrier's NAT): players outside cannot reach you")
        .arg(Dotted(external));
}
QString RefusedLine(int port, bool taken) {
    return taken ? QStringLiteral("The router refused to forward port %1: another computer "
                                  "uses it")
                       .arg(port)
                 : QStringLiteral("The router refused to forward port %1").arg(port);
}

// One router conversation, on the worker thread only.
class TRouter {
public:
    ~TRouter() { Forget(); }

    // `found` is told when a router has answered, before it is asked for the port.
    TOutcome Map(int port, const std::function<void()>& found) {
        FFound = found;
        TOutcome upnp = MapUpnp(port);
        if (upnp.RouterFound)
            return upnp;
        return MapNatpmp(port);
    }

    // Asks again for the lease; quietly, as long as it is granted.
    std::optional<QString> Renew(int port) {
        const TOutcome again = FKind == kUpnp ? AddUpnp(port, FExternal) : AddNatpmp(port);
        if (again.Mapped)
            return std::nullopt;
        Forget();
        return again.Line;
    }

    void Unmap(int port) {
        if (FKind == kUpnp) {
            const std::string p = std::to_string(port);
            UPNP_DeletePortMapping(FUrls.controlURL, FData.first.servicetype, p.c_str(), "TCP",
                                   nullptr);
        } else if (FKind == kNatpmp) {
            natpmpresp_t r{};
            if (sendnewportmappingrequest(&FNatpmp, NATPMP_PROTOCOL_TCP, uint16_t(port), 0, 0) >= 0)
                Await(r, 1000);
        }
        Forget();
    }

private:
    enum TKind { kNone, kUpnp, kNatpmp };

    TOutcome MapUpnp(int port) {
        // Only gateways are searched for, the first kind that answers ends the search: every
        // kind without an answer costs a whole wait.
        static const char* const gateways[] = {
            "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
            "urn:schemas-upnp-org:device:InternetGatewayDevice:2", nullptr};
        int error = 0;
        UPNPDev* devices = upnpDiscoverDevices(gateways, TPortMapping::DiscoverMs / 2, nullptr,
                                               nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error, 0);
        if (!devices)
            return {};
        std::memset(&FUrls, 0, sizeof FUrls);
        std::memset(&FData, 0, sizeof FData);
        const int igd = UPNP_GetValidIGD(devices, &FUrls, &FData, FLan, sizeof FLan);
        freeUPNPDevlist(devices);
        if (igd == 0)
            return {};
        FKind = kUpnp;
        if (igd != 1) { // an IGD that says it is not connected, or no IGD at all
            Forget();
            return {};
        }
        FFound();
        char text[40] = {};
        const auto external =
            UPNP_GetExternalIPAddress(FUrls.controlURL, FData.first.servicetype, text) == 0
                ? ParseIPv4(text)
                : std::nullopt;
        if (!external) {
            Forget();
            return {false, true, RefusedLine(port, false)};
        }
        FExternal = *external;
        if (Unreachable(FExternal)) {
            Forget();
            return {false, true, PrivateLine(FExternal)};
        }
        TOutcome added = AddUpnp(port, FExternal);
        if (!added.Mapped)
            Forget();
        return added;
    }

    TOutcome AddUpnp(int port, in_addr external) {
        const std::string p = std::to_string(port);
        const std::string lease = std::to_string(TPortMapping::LeaseSeconds);
        auto add = [&](const char* duration) {
            return UPNP_AddPortMapping(FUrls.controlURL, FData.first.servicetype, p.c_str(),
                                       p.c_str(), FLan, "korvane", "TCP", nullptr, duration);
        };
        int result = add(lease.c_str());
        if (result == OnlyPermanentLeases)
            result = add("0"); // removed when the server role ends, like any other
        if (result != 0)
            return {false, true, RefusedLine(port, result == ConflictInMapping)};
        return {true, true, ReachLine(external)};
    }

    TOutcome MapNatpmp(int port) {
        if (initnatpmp(&FNatpmp, 0, 0) < 0)
            return {};
        FKind = kNatpmp;
        natpmpresp_t r{};
        if (sendpublicaddressrequest(&FNatpmp) < 0 || Await(r, TPortMapping::DiscoverMs) < 0) {
            Forget();
            return {};
        }
        FFound();
        FExternal = r.pnu.publicaddress.addr;
        if (Unreachable(FExternal)) {
            Forget();
            return {false, true, PrivateLine(FExternal)};
        }
        TOutcome added = AddNatpmp(port);
        if (!added.Mapped)
            Forget();
        return added;
    }

    TOutcome AddNatpmp(int port) {
        natpmpresp_t r{};
        const int sent = sendnewportmappingrequest(&FNatpmp, NATPMP_PROTOCOL_TCP, uint16_t(port),
                                                   uint16_t(port), TPortMapping::LeaseSeconds);
        const int got = sent < 0 ? sent : Await(r, TPortMapping::DiscoverMs);
        if (got < 0)
            return {false, true, RefusedLine(port, false)};
        if (r.pnu.newportmapping.mappedpublicport != port) {
            // Another computer has the port; what we were given instead is of no use to a peer
            // who dials the game port, so it goes again.
            sendnewportmappingrequest(&FNatpmp, NATPMP_PROTOCOL_TCP, uint16_t(port), 0, 0);
            Await(r, 1000);
            return {false, true, RefusedLine(port, true)};
        }
        return {true, true, ReachLine(FExternal)};
    }

    // Waits for the answer to the pending NAT-PMP request, resending as the protocol asks, for
    // at most `ms`: >= 0 with `r` filled, or a libnatpmp error.
    int Await(natpmpresp_t& r, int ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const int got = readnatpmpresponseorretry(&FNatpmp, &r);
            if (got != NATPMP_TRYAGAIN)
                return got;
            timeval tv{};
            getnatpmprequesttimeout(&FNatpmp, &tv);
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return NATPMP_TRYAGAIN;
            const long long wait =
                std::min<long long>(left.count(), (long long)tv.tv_sec * 1000000 + tv.tv_usec);
            tv.tv_sec = time_t(wait / 1000000);
            tv.tv_usec = suseconds_t(wait % 1000000);
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(FNatpmp.s, &fds);
            select(FNatpmp.s + 1, &fds, nullptr, nullptr, &tv);
        }
    }

    void Forget() {
        if (FKind == kUpnp)
            FreeUPNPUrls(&FUrls);
        else if (FKind == kNatpmp)
            closenatpmp(&FNatpmp);
        FKind = kNone;
    }

    std::function<void()> FFound;
    TKind FKind = kNone;
    UPNPUrls FUrls{};
    IGDdatas FData{};
    char FLan[64] = {};
    natpmp_t FNatpmp{};
    in_addr FExternal{};
};

} // namespace

// Shared by the window's side and the worker thread, which may outlive the window.
struct TPortMappingWork {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Wanted = false;
    bool Quit = false;
    bool Mapped = false; // the router holds a mapping of ours
    bool Busy = false;   // the worker is asking a router for something (not searching for one)
    int Port = 0;
    TPortMapping* Owner = nullptr; // null once the owner has gone
    bool Started = false;

    // Under Lock: hands a line to the owner's thread, if there still is an owner.
    void Post(const QString& line) {
        // Dropped by Qt if the owner goes before it is delivered.
        if (TPortMapping* owner = Owner)
            QMetaObject::invokeMethod(
                owner, [owner, line] { owner->Report(line); }, Qt::QueuedConnection);
    }

    static void Run(std::shared_ptr<TPortMappingWork> work) {
        TRouter router;
        Clock::time_point renewAt{};
        std::unique_lock<std::mutex> lock(work->Lock);
        for (;;) {
            auto due = [&] {
                return work->Quit || work->Wanted != work->Mapped ||
                       (work->Mapped && Clock::now() >= renewAt);
            };
            if (work->Mapped)
                work->Changed.wait_until(lock, renewAt, due);
            else
                work->Changed.wait(lock, due);
            if (work->Quit)
                work->Wanted = false;
            const int port = work->Port;
            work->Busy = work->Mapped; // renewing or removing; a search is not waited for
            if (work->Wanted && !work->Mapped) {
                lock.unlock();
                const TOutcome outcome = router.Map(port, [&work] {
                    std::lock_guard<std::mutex> found(work->Lock);
                    work->Busy = true;
                });
                lock.lock();
                work->Mapped = outcome.Mapped;
                renewAt = Clock::now() + std::chrono::seconds(TPortMapping::LeaseSeconds / 2);
                if (!outcome.Mapped)
                    work->Wanted = false; // asked once per server role; the log says what to do
                work->Post(outcome.RouterFound
                               ? outcome.Line
                               : QStringLiteral("No router answered: for players outside your "
                                                "network, forward port %1 to this computer by "
                                                "hand")
                                     .arg(port));
            } else if (work->Wanted && work->Mapped) {
                lock.unlock();
                const std::optional<QString> lost = router.Renew(port);
                lock.lock();
                renewAt = Clock::now() + std::chrono::seconds(TPortMapping::LeaseSeconds / 2);
                if (lost) {
                    work->Mapped = false;
                    work->Wanted = false;
                    work->Post(*lost);
                }
            } else if (!work->Wanted && work->Mapped) {
                lock.unlock();
                router.Unmap(port);
                lock.lock();
                work->Mapped = false;
            }
            work->Busy = false;
            work->Changed.notify_all();
            if (work->Quit && !work->Mapped)
                return;
        }
    }
};

TPortMapping::TPortMapping(QObject* parent)
    : QObject(parent), FWork(std::make_shared<TPortMappingWork>()) {
    FWork->Owner = this;
}

TPortMapping::~TPortMapping() {
    std::unique_lock<std::mutex> lock(FWork->Lock);
    FWork->Owner = nullptr;
    FWork->Quit = true;
    FWork->Changed.notify_all();
    // The router may never answer: the worker is left to finish on its own, holding its share.
    FWork->Changed.wait_for(lock, std::chrono::milliseconds(CloseWaitMs),
                            [this] { return !FWork->Mapped && !FWork->Busy; });
}

void TPortMapping::Open(int port) {
    if (!Allowed())
        return;
    std::lock_guard<std::mutex> lock(FWork->Lock);
    if (FWork->Wanted)
        return;
    FWork->Wanted = true;
    FWork->Port = port;
    if (!FWork->Started) {
        FWork->Started = true;
        std::thread(&TPortMappingWork::Run, FWork).detach();
    }
    FWork->Changed.notify_all();
}

void TPortMapping::Close() {
    std::lock_guard<std::mutex> lock(FWork->Lock);
    FWork->Wanted = false;
    FWork->Changed.notify_all();
}

void TPortMapping::SetAllowed(bool allowed) {
    MappingAllowed = allowed;
}

bool TPortMapping::Allowed() {
    return MappingAllowed;
}

void TPortMapping::Report(const QString& line) {
    if (OnReport)
        OnReport(line);
}
