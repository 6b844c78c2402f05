#include "Pinhole.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One line of the kernel's table: whether it is a listener on `port` at `wanted` or at all
// addresses. The kernel writes the address as four host-order words.
bool ListenerLine(const char* line, int port, const in6_addr& wanted) {
    char local[33] = {};
    unsigned localPort = 0, state = 0;
    if (std::sscanf(line, " %*d: %32[0-9A-Fa-f]:%x %*32[0-9A-Fa-f]:%*x %x", local, &localPort,
                    &state) != 3 ||
        state != 0x0A || int(localPort) != port || std::strlen(local) != 32)
        return false;
    in6_addr a{};
    for (int w = 0; w < 4; ++w) {
        char word[9] = {};
        std::memcpy(word, local + 8 * w, 8);
        const uint32_t v = uint32_t(std::strtoul(word, nullptr, 16));
        std::memcpy(a.s6_addr + 4 * w, &v, 4);
    }
    return IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_ARE_ADDR_EQUAL(&a, &wanted);
}

} // namespace

bool ListensOnIPv6(int port, const std::string& address) {
    in6_addr wanted{};
    if (inet_pton(AF_INET6, address.c_str(), &wanted) != 1)
        return false;
    FILE* f = std::fopen("/proc/thread-self/net/tcp6", "re");
    if (!f)
        return false;
    bool found = false;
    char line[512];
    for (int lines = 0; !found && lines < 100000 && std::fgets(line, sizeof line, f); ++lines)
        found = ListenerLine(line, port, wanted);
    std::fclose(f);
    return found;
}

QString TPinhole::Open(int port, unsigned lease, const TWait& wait,
                       const std::vector<TDevice>& devices) {
    for (const TDevice& device : devices) {
        if (!ListensOnIPv6(port, device.Link.From))
            continue;
        const THttpReply description = Http(wait, Get(device.Location, device.Link));
        if (wait.Stopped())
            return {};
        if (description.Result != THttpReply::Ok || description.Status != 200)
            continue;
        const auto firewall = ParseDescription(description.Body, device, true);
        if (!firewall)
            continue;
        FService = *firewall;
        FFrom = device.Link;
        const std::string id = Add(port, wait, lease);
        if (!id.empty()) {
            FId = id;
            return QString::fromStdString(device.Link.From);
        }
        FMaybe = wait.Stopped(); // its answer may never have come
        if (wait.Stopped())
            return {};
    }
    return {};
}

// The pinhole's id, or nothing when the router refused or did not answer.
std::string TPinhole::Add(int port, const TWait& wait, unsigned lease) {
    FMaybe = true;
    const TSoapResult added = Soap(wait, FService, FFrom, "AddPinhole",
                                   {{"RemoteHost", ""},
                                    {"RemotePort", "0"},
                                    {"InternalClient", FFrom.From},
                                    {"InternalPort", std::to_string(port)},
                                    {"Protocol", "6"},
                                    {"LeaseTime", std::to_string(lease)}});
    const auto id = added.Values.find("UniqueID");
    if (added.Error != 0 || id == added.Values.end() || id->second.empty())
        return {};
    return id->second;
}

bool TPinhole::Renew(unsigned lease, const TWait& wait) {
    return Soap(wait, FService, FFrom, "UpdatePinhole",
                {{"UniqueID", FId}, {"NewLeaseTime", std::to_string(lease)}})
               .Error == 0;
}

void TPinhole::Close(int port, const TWait& wait) {
    if (!FMaybe)
        return;
    // An add whose answer never came: asking again for the same pinhole gives its id.
    if (FId.empty())
        FId = Add(port, wait, 1);
    if (!FId.empty())
        Soap(wait, FService, FFrom, "DeletePinhole", {{"UniqueID", FId}});
    FId.clear();
    FMaybe = false;
}

QString TPinhole::Lost() {
    FId.clear();
    FMaybe = false;
    return QString::fromStdString(FFrom.From);
}
