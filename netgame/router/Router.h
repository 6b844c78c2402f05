// One conversation with the home router, on the worker thread only: the IPv4 mapping (UPnP IGD,
// else NAT-PMP) and the IPv6 pinhole, asked for, renewed and dropped.
#pragma once

#include "Igd.h"
#include "NatPmp.h"
#include "Pinhole.h"
#include "PortMapping.h"

#include <QString>

#include <optional>

// What an attempt came to, and the line that tells the user.
struct TOutcome {
    bool Mapped = false;
    bool RouterFound = false;
    bool Cancelled = false; // the role it was for has ended: nothing to tell
    // A router answered and then said nothing more in time.
    bool Silent = false;
    // Over IPv4, when no mapping came of it: whether the router sits behind another NAT.
    bool BehindNat = false;
    QString Line;
    unsigned RenewAfter = 0; // seconds
};

class TRouter {
public:
    explicit TRouter(const TPortMapping::TTimes& times) : FTimes(times) {}
    ~TRouter() { Forget(); }

    TOutcome Map(int port, const TWait& wait);
    // Asks again for the lease of each way in; quietly, as long as it is granted. Nothing when it
    // was, the line to log when the router no longer keeps one of them.
    std::optional<QString> Renew(int port, const TWait& wait, unsigned& renewAfter);
    void Unmap(int port, const TWait& wait);
    void Forget();

    // Whether the router may hold a way in of ours (an answer that never came included).
    bool MaybeMapped() const { return FMaybeAdded || FPinhole.Maybe(); }
    bool Holds() const { return FKind != kNone || FPinhole.Holds(); }
    unsigned RenewAfter(unsigned lease) const;

private:
    enum TKind { kNone, kUpnp, kNatpmp };

    TOutcome Mapped(TOutcome o) const;
    TOutcome MapUpnp(int port, const TWait& wait, const std::vector<TDevice>& devices);
    TOutcome TryGateway(const TDevice& device, int port, const TWait& wait, bool& answered);
    TOutcome AskGateway(int port, const TWait& wait, bool& answered);
    TOutcome AddUpnp(int port, const TWait& wait);
    TOutcome MapNatpmp(int port, const TWait& wait);
    TOutcome AddNatpmp(int port, const TWait& wait);
    // What a mapping attempt leaves behind when it did not map.
    TOutcome Settled(TOutcome added, const TWait& wait);

    TPortMapping::TTimes FTimes;
    TKind FKind = kNone;
    bool FMaybeAdded = false;
    TService FWan;
    std::string FLan;
    TLink FLink;
    TPinhole FPinhole;
    TNatpmp FNatpmp;
    in_addr FExternal{};
};
