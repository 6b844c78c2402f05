#include "Router.h"

#include "Texts.h"

#include <algorithm>

namespace {

// A lease shorter than this would have to be renewed every few seconds: reported, not kept.
constexpr unsigned ShortestLease = 30;
// How long a removal or a short lease's undoing waits for NAT-PMP's answer.
constexpr int NatpmpUndoMs = 1000;

TOutcome Cancelled() {
    TOutcome o;
    o.Cancelled = true;
    return o;
}

TOutcome Found(const QString& line, bool behindNat = false) {
    TOutcome o;
    o.RouterFound = true;
    o.BehindNat = behindNat;
    o.Line = line;
    return o;
}

// The IPv4 side's line when it mapped nothing of its own.
QString FourLine(const TOutcome& four, int port) {
    if (four.RouterFound)
        return four.Line;
    return four.Silent ? RouterText::Silent(port) : RouterText::NoRouter(port);
}

// Every way in that works: the IPv4 mapping (or why there is none) and the IPv6 address.
QString ReachLine(const TOutcome& four, int port, const QString& six) {
    if (six.isEmpty())
        return FourLine(four, port);
    if (four.Mapped)
        return RouterText::ReachAlsoAt(four.Line, six);
    if (four.BehindNat)
        return RouterText::SixOnlyBehindNat(six);
    return RouterText::SixOnly(six, FourLine(four, port));
}

} // namespace

unsigned TRouter::RenewAfter(unsigned lease) const {
    return std::max(1u, unsigned(uint64_t(lease) * unsigned(FTimes.RenewPercent) / 100));
}

TOutcome TRouter::Mapped(TOutcome o) const {
    o.Mapped = true;
    o.RouterFound = true;
    return o;
}

TOutcome TRouter::Map(int port, const TWait& wait) {
    std::vector<TDevice> four, six;
    const std::vector<TLocal6> locals = PinholeAddresses();
    // A gateway may hold its answer back for up to MX (1 s) at random: the search waits its
    // whole time, so a slow or busy one is not taken for none.
    Search(wait, FTimes.DiscoverMs, port, locals, four, six);
    if (wait.Stopped())
        return Cancelled();
    TOutcome mapped = MapUpnp(port, wait, four);
    if (!mapped.RouterFound && !mapped.Cancelled) {
        const bool silent = mapped.Silent;
        mapped = MapNatpmp(port, wait);
        mapped.Silent = mapped.Silent || silent;
    }
    if (mapped.Cancelled)
        return mapped;
    const QString pinhole = FPinhole.Open(port, unsigned(FTimes.LeaseSeconds), wait, six);
    if (wait.Stopped())
        return Cancelled();
    TOutcome o = mapped;
    o.Line = ReachLine(mapped, port, pinhole);
    o.RouterFound = true;
    if (!pinhole.isEmpty()) {
        const unsigned six = RenewAfter(unsigned(FTimes.LeaseSeconds));
        o.RenewAfter = mapped.Mapped ? std::min(mapped.RenewAfter, six) : six;
        o.Mapped = true;
    }
    return o;
}

std::optional<QString> TRouter::Renew(int port, const TWait& wait, unsigned& renewAfter) {
    std::optional<QString> lost;
    renewAfter = RenewAfter(unsigned(FTimes.LeaseSeconds));
    if (FKind != kNone) {
        const TOutcome again = FKind == kUpnp ? AddUpnp(port, wait) : AddNatpmp(port, wait);
        if (wait.Stopped())
            return std::nullopt;
        if (again.Mapped) {
            renewAfter = again.RenewAfter;
        } else {
            FMaybeAdded = false;
            Forget();
            lost = FourLine(again, port);
        }
    }
    if (FPinhole.Holds()) {
        const bool kept = FPinhole.Renew(unsigned(FTimes.LeaseSeconds), wait);
        if (wait.Stopped())
            return std::nullopt;
        if (kept) {
            renewAfter = std::min(renewAfter, RenewAfter(unsigned(FTimes.LeaseSeconds)));
        } else {
            const QString line = RouterText::PinholeLost(FPinhole.Lost());
            lost = lost ? RouterText::JoinLost(*lost, line) : line;
        }
    }
    return lost;
}

void TRouter::Unmap(int port, const TWait& wait) {
    FPinhole.Close(port, wait);
    if (FMaybeAdded && FKind == kUpnp)
        Soap(wait, FWan, FLink, "DeletePortMapping",
             {{"NewRemoteHost", ""}, {"NewExternalPort", std::to_string(port)}, {"NewProtocol", "TCP"}});
    else if (FMaybeAdded && FKind == kNatpmp)
        FNatpmp.Unmap(wait, port, NatpmpUndoMs);
    FMaybeAdded = false;
    Forget();
}

void TRouter::Forget() {
    FNatpmp.Close();
    FKind = kNone;
}

TOutcome TRouter::MapUpnp(int port, const TWait& wait, const std::vector<TDevice>& devices) {
    bool answered = false;
    bool silent = false;
    for (const TDevice& device : devices) {
        TOutcome o = TryGateway(device, port, wait, answered);
        if (wait.Stopped())
            return Cancelled();
        if (o.RouterFound)
            return o;
        silent = silent || o.Silent;
    }
    if (answered)
        return Found(RouterText::NoPublicAddress(), true);
    TOutcome none;
    none.Silent = silent;
    return none;
}

// `answered` is set when the device is a gateway that has no usable address.
TOutcome TRouter::TryGateway(const TDevice& device, int port, const TWait& wait, bool& answered) {
    TOutcome none;
    const THttpReply description = Http(wait, Get(device.Location, device.Link));
    none.Silent = description.Result == THttpReply::Silent;
    if (description.Result != THttpReply::Ok || description.Status != 200)
        return none;
    const auto wan = ParseDescription(description.Body, device, false);
    if (!wan)
        return none;
    FWan = *wan;
    FLink = device.Link;
    FLan = description.Local;
    return AskGateway(port, wait, answered);
}

TOutcome TRouter::AskGateway(int port, const TWait& wait, bool& answered) {
    TOutcome none;
    TSoapResult status = Soap(wait, FWan, FLink, "GetStatusInfo", {});
    TSoapResult address;
    if (status.Error == 0 && status.Values["NewConnectionStatus"] == "Connected")
        address = Soap(wait, FWan, FLink, "GetExternalIPAddress", {});
    none.Silent = status.Http == THttpReply::Silent || address.Http == THttpReply::Silent;
    if (address.Error != 0)
        return none;
    const auto external = ParseIPv4(address.Values["NewExternalIPAddress"]);
    if (!external || external->s_addr == 0) {
        // What a router says when its own address is not fit to be given out.
        answered = true;
        return none;
    }
    FExternal = *external;
    if (Unreachable(FExternal))
        return Found(RouterText::Private(FExternal), true);
    FKind = kUpnp;
    return Settled(AddUpnp(port, wait), wait);
}

TOutcome TRouter::Settled(TOutcome added, const TWait& wait) {
    if (wait.Stopped())
        return Cancelled();
    if (!added.Mapped) {
        FMaybeAdded = false;
        Forget();
    }
    return added;
}

TOutcome TRouter::AddUpnp(int port, const TWait& wait) {
    const std::string p = std::to_string(port);
    auto add = [&](unsigned lease) {
        FMaybeAdded = true;
        return Soap(wait, FWan, FLink, "AddPortMapping",
                    {{"NewRemoteHost", ""},
                     {"NewExternalPort", p},
                     {"NewProtocol", "TCP"},
                     {"NewInternalPort", p},
                     {"NewInternalClient", FLan},
                     {"NewEnabled", "1"},
                     {"NewPortMappingDescription", "korvane"},
                     {"NewLeaseDuration", std::to_string(lease)}});
    };
    TSoapResult result = add(unsigned(FTimes.LeaseSeconds));
    if (result.Error == OnlyPermanentLeases)
        result = add(0); // removed when the server role ends, like any other
    if (result.Error == -1 && result.Http == THttpReply::Silent) {
        TOutcome o;
        o.Silent = true;
        return o;
    }
    if (result.Error != 0)
        return Found(RouterText::Refused(port, result.Error == ConflictInMapping));
    TOutcome o = Mapped(Found(RouterText::Reach(FExternal)));
    o.RenewAfter = RenewAfter(unsigned(FTimes.LeaseSeconds));
    return o;
}

TOutcome TRouter::MapNatpmp(int port, const TWait& wait) {
    if (!FNatpmp.Open())
        return {};
    FKind = kNatpmp;
    const std::optional<in_addr> external = FNatpmp.PublicAddress(wait, FTimes.DiscoverMs);
    if (!external) {
        Forget();
        return wait.Stopped() ? Cancelled() : TOutcome{};
    }
    FExternal = *external;
    if (Unreachable(FExternal)) {
        Forget();
        return Found(RouterText::Private(FExternal), true);
    }
    return Settled(AddNatpmp(port, wait), wait);
}

TOutcome TRouter::AddNatpmp(int port, const TWait& wait) {
    TNatpmpGrant grant;
    FMaybeAdded = true;
    const int got = FNatpmp.Map(wait, port, unsigned(FTimes.LeaseSeconds), FTimes.DiscoverMs, grant);
    if (got == NATPMP_TRYAGAIN) {
        TOutcome o;
        o.Silent = true;
        return o;
    }
    if (got < 0)
        return Found(RouterText::Refused(port, false));
    if (grant.Taken || grant.Lifetime < ShortestLease) {
        // Another computer has the port, or the lease would run out before we could renew it:
        // of no use to a peer who dials the game port, so it goes again.
        if (grant.Lifetime > 0)
            FNatpmp.Unmap(wait, grant.PrivatePort, NatpmpUndoMs);
        FMaybeAdded = false;
        return Found(grant.Taken ? RouterText::Refused(port, true)
                                 : RouterText::ShortLease(port, grant.Lifetime));
    }
    TOutcome o = Mapped(Found(RouterText::Reach(FExternal)));
    o.RenewAfter = RenewAfter(grant.Lifetime);
    return o;
}
