#include "Ssdp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const char* const Kinds[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                             "urn:schemas-upnp-org:device:InternetGatewayDevice:2"};
constexpr size_t MaxDevices = 16;

std::string SearchText(const char* host, const char* kind) {
    return std::string("M-SEARCH * HTTP/1.1\r\nHOST: ") + host + "\r\nST: " + kind +
           "\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n\r\n";
}

// One socket of the search and the link it asks on (none for IPv4).
struct TAsker {
    std::unique_ptr<TFd> Socket;
    const TLocal6* From = nullptr;
};

std::optional<TAsker> AskOverIPv4() {
    auto s = std::make_unique<TFd>(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s->Get() < 0)
        return std::nullopt;
    const unsigned char ttl = 2;
    setsockopt(s->Get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(1900);
    inet_pton(AF_INET, "239.255.255.250", &to.sin_addr);
    for (const char* kind : Kinds) {
        const std::string search = SearchText("239.255.255.250:1900", kind);
        ::sendto(s->Get(), search.data(), search.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
    }
    return TAsker{std::move(s), nullptr};
}

std::optional<TAsker> AskOverIPv6(const TLocal6& local) {
    auto s = std::make_unique<TFd>(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in6 at{};
    at.sin6_family = AF_INET6;
    if (s->Get() < 0 || inet_pton(AF_INET6, local.Address.c_str(), &at.sin6_addr) != 1 ||
        ::bind(s->Get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
        return std::nullopt;
    const unsigned index = local.Index;
    const int hops = 2;
    setsockopt(s->Get(), IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index);
    setsockopt(s->Get(), IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &hops, sizeof hops);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(1900);
    to.sin6_scope_id = index;
    inet_pton(AF_INET6, "ff02::c", &to.sin6_addr);
    // Only the second version of the gateway carries the IPv6 firewall.
    const std::string search = SearchText("[FF02::C]:1900", Kinds[1]);
    ::sendto(s->Get(), search.data(), search.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return TAsker{std::move(s), &local};
}

std::string SenderText(const sockaddr_storage& sender) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* a =
        sender.ss_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&sender)->sin_addr)
            : &reinterpret_cast<const sockaddr_in6*>(&sender)->sin6_addr;
    if (sender.ss_family != AF_INET && sender.ss_family != AF_INET6)
        return {};
    return CanonicalAddress(inet_ntop(sender.ss_family, a, text, sizeof text)).value_or("");
}

// Reads one answer on `asker` into `list`, when it names a device we may ask.
void TakeAnswer(const TAsker& asker, const TAskable& base, std::vector<TDevice>& list) {
    char buf[2048];
    sockaddr_storage sender{};
    socklen_t length = sizeof sender;
    const ssize_t n = ::recvfrom(asker.Socket->Get(), buf, sizeof buf, 0,
                                 reinterpret_cast<sockaddr*>(&sender), &length);
    if (n <= 0)
        return;
    TDevice d;
    d.Rules = base;
    d.Rules.Device = SenderText(sender);
    const auto location = ParseSsdpAnswer(std::string(buf, size_t(n)), d.Rules.Device, d.Rules);
    if (!location)
        return;
    d.Location = *location;
    if (asker.From) {
        d.Link.Scope = asker.From->Index;
        d.Link.From = asker.From->Address;
    }
    const bool known = std::any_of(list.begin(), list.end(), [&](const TDevice& o) {
        return o.Location.Text() == d.Location.Text() && o.Link.From == d.Link.From;
    });
    if (!known && list.size() < MaxDevices)
        list.push_back(d);
}

} // namespace

std::optional<std::string> HeaderValue(const std::string& head, const char* name) {
    const size_t length = std::strlen(name);
    for (size_t at = head.find('\n'); at != std::string::npos; at = head.find('\n', at)) {
        ++at;
        if (head.size() <= at + length || head[at + length] != ':' ||
            strncasecmp(head.c_str() + at, name, length) != 0)
            continue;
        size_t b = at + length + 1;
        size_t e = head.find('\n', b);
        if (e == std::string::npos)
            e = head.size();
        while (b < e && (head[b] == ' ' || head[b] == '\t'))
            ++b;
        while (e > b && (head[e - 1] == '\r' || head[e - 1] == ' ' || head[e - 1] == '\t'))
            --e;
        return head.substr(b, e - b);
    }
    return std::nullopt;
}

std::optional<TUrl> ParseSsdpAnswer(const std::string& datagram, const std::string& sender,
                                    const TAskable& rules) {
    const auto location = HeaderValue(datagram, "LOCATION");
    if (!location || location->size() > 512)
        return std::nullopt;
    const auto url = ParseUrl(*location);
    TAskable from = rules;
    from.Device = sender;
    if (!url || !MayAsk(*url, from))
        return std::nullopt;
    return url;
}

void Search(const TWait& wait, int ms, int gamePort, const std::vector<TLocal6>& locals,
            std::vector<TDevice>& four, std::vector<TDevice>& six) {
    std::vector<TAsker> askers;
    if (auto a = AskOverIPv4())
        askers.push_back(std::move(*a));
    for (const TLocal6& local : locals)
        if (auto a = AskOverIPv6(local))
            askers.push_back(std::move(*a));
    std::vector<pollfd> fds;
    for (const TAsker& a : askers)
        fds.push_back({a.Socket->Get(), POLLIN, 0});
    const TAskable base{{}, OwnAddresses(), gamePort};
    const auto until = RouterClock::now() + std::chrono::milliseconds(ms);
    while (!fds.empty() && wait.Any(fds, until)) {
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents)
                TakeAnswer(askers[i], base, askers[i].From ? six : four);
    }
}
