#include "Addresses.h"

#include "Wait.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

bool Global(const in6_addr& a) {
    return !IN6_IS_ADDR_UNSPECIFIED(&a) && !IN6_IS_ADDR_LOOPBACK(&a) &&
           !IN6_IS_ADDR_LINKLOCAL(&a) && !IN6_IS_ADDR_SITELOCAL(&a) && !IN6_IS_ADDR_MULTICAST(&a) &&
           !IN6_IS_ADDR_V4MAPPED(&a) && !IN6_IS_ADDR_V4COMPAT(&a) &&
           (a.s6_addr[0] & 0xfe) != 0xfc; // unique local
}

// One RTM_NEWADDR message: the address it names, when it is a usable global one.
std::optional<TLocal6> AddressOf(const nlmsghdr* h) {
    const auto* a = static_cast<const ifaddrmsg*>(NLMSG_DATA(h));
    uint32_t flags = a->ifa_flags;
    const in6_addr* address = nullptr;
    int left = int(IFA_PAYLOAD(h));
    for (auto* r = IFA_RTA(a); RTA_OK(r, left); r = RTA_NEXT(r, left)) {
        if (r->rta_type == IFA_ADDRESS && RTA_PAYLOAD(r) == sizeof(in6_addr))
            address = static_cast<const in6_addr*>(RTA_DATA(r));
        else if (r->rta_type == IFA_FLAGS && RTA_PAYLOAD(r) == sizeof(uint32_t))
            std::memcpy(&flags, RTA_DATA(r), sizeof flags);
    }
    if (!address || a->ifa_scope != RT_SCOPE_UNIVERSE || !Global(*address) ||
        (flags & (IFA_F_TENTATIVE | IFA_F_DADFAILED | IFA_F_DEPRECATED)))
        return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, address, text, sizeof text);
    return TLocal6{text, a->ifa_index, (flags & IFA_F_TEMPORARY) != 0};
}

// Reads the kernel's answer to the dump: false once it is complete.
bool ReadDump(int s, std::vector<TLocal6>& found) {
    alignas(nlmsghdr) char buf[32768];
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0)
        return false;
    ssize_t n = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0)
        return false;
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
        if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR)
            return false;
        if (h->nlmsg_type == RTM_NEWADDR)
            if (auto a = AddressOf(h))
                found.push_back(*a);
    }
    return true;
}

} // namespace

std::vector<TLocal6> GlobalIPv6() {
    std::vector<TLocal6> found;
    TFd s(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (s.Get() < 0)
        return found;
    struct {
        nlmsghdr Head;
        ifaddrmsg Body;
    } request{};
    request.Head.nlmsg_len = sizeof request;
    request.Head.nlmsg_type = RTM_GETADDR;
    request.Head.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.Body.ifa_family = AF_INET6;
    if (::send(s.Get(), &request, sizeof request, 0) < 0)
        return found;
    for (int reads = 0; reads < 64 && ReadDump(s.Get(), found); ++reads) {
    }
    std::stable_sort(found.begin(), found.end(), [](const TLocal6& a, const TLocal6& b) {
        return !a.Temporary && b.Temporary;
    });
    return found;
}

std::vector<TLocal6> PinholeAddresses() {
    std::vector<TLocal6> chosen;
    for (const TLocal6& a : GlobalIPv6())
        if (std::none_of(chosen.begin(), chosen.end(),
                         [&](const TLocal6& c) { return c.Index == a.Index; }) &&
            chosen.size() < 4)
            chosen.push_back(a);
    return chosen;
}

std::optional<in_addr> ParseIPv4(const std::string& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return std::nullopt;
    return a;
}

bool Unreachable(in_addr a) {
    const uint32_t v = ntohl(a.s_addr);
    auto in = [v](uint32_t net, int bits) { return (v >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0x64400000, 10) ||
           in(0x7F000000, 8) || in(0xA9FE0000, 16) || in(0, 8);
}
