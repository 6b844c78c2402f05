// The address finder: this computer's global IPv6 addresses, from the kernel's own list.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>
#include <vector>

struct TLocal6 {
    std::string Address;
    unsigned Index = 0;
    bool Temporary = false;
};

// The global IPv6 addresses, the stable ones before temporary (privacy) ones: a caller must find
// the address again in the log's line for as long as the server runs.
std::vector<TLocal6> GlobalIPv6();
// The addresses a pinhole may be asked for: the first address of every link, stable where the
// link has one, at most four.
std::vector<TLocal6> PinholeAddresses();

// A dotted IPv4 address as the router gave it, or nothing: its text goes to the user's log.
std::optional<in_addr> ParseIPv4(const std::string& text);
// Addresses that players on the internet cannot reach: private networks, the carriers' shared
// range (a NAT in front of the router), loopback, link-local and "none".
bool Unreachable(in_addr a);
