// A pinhole in the router's IPv6 firewall (UPnP IGD 2's WANIPv6FirewallControl) for the game
// port, to one of our own addresses, asked for from that address.
#pragma once

#include "Igd.h"
#include "Ssdp.h"
#include "Wait.h"

#include <QString>

#include <string>
#include <vector>

// Whether something here takes IPv6 callers on `port` (at all addresses, or at `address`): a
// pinhole to a port nobody listens on is no way in to name.
bool ListensOnIPv6(int port, const std::string& address);

class TPinhole {
public:
    // Opens the pinhole through the first device that grants one: the address it lets callers
    // reach, or nothing.
    QString Open(int port, unsigned lease, const TWait& wait, const std::vector<TDevice>& devices);
    bool Renew(unsigned lease, const TWait& wait);
    void Close(int port, const TWait& wait);
    // The address the pinhole leads to, and forgets it (the router dropped it).
    QString Lost();

    bool Holds() const { return !FId.empty(); }
    // Whether the router may hold one (an add whose answer never came included).
    bool Maybe() const { return FMaybe; }

private:
    std::string Add(int port, const TWait& wait, unsigned lease);

    TService FService;
    TLink FFrom;
    std::string FId;
    bool FMaybe = false;
};
