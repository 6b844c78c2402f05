#include "PortMapping.h"

#include <QMetaObject>

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpreplyparse.h>
#include <natpmp.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

std::atomic<bool> MappingAllowed{true};
std::atomic<int> AskedLease{TPortMapping::LeaseSeconds};

int Lease() {
    return AskedLease;
}

// UPnP's error for a lease other than "forever", which older routers give.
constexpr int OnlyPermanentLeases = 725;
constexpr int ConflictInMapping = 718;

// No router's description or answer is anywhere near this; a device that sends more is not
// read further, so nothing on the home network can grow our memory.
constexpr size_t MaxReply = 256 * 1024;
// One HTTP exchange with the router, connect to last byte.
constexpr int RequestMs = 3000;
// A lease shorter than this would have to be renewed every few seconds: reported, not kept.
constexpr int ShortestLease = 30;
int PinholeRenewAfter() {
    return Lease() / 2;
}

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
    bool Cancelled = false; // the role it was for has ended: nothing to tell
    QString Line;
    int RenewAfter = Lease() / 2; // seconds
    // Over IPv4, when no mapping came of it: whether the router sits behind another NAT.
    bool BehindNat = false;
};

TOutcome Cancelled() {
    TOutcome o;
    o.Cancelled = true;
    return o;
}

QString ReachLine(in_addr external) {
    return QStringLiteral("Other players can reach you at ") + Dotted(external);
}
QString PrivateLine(in_addr external) {
    return QStringLiteral("Your router's own address %1 is private or shared (as behind a "
                          "carrier's NAT): players outside cannot reach you")
        .arg(Dotted(external));
}
QString NoPublicAddressLine() {
    return QStringLiteral("Your router has no public address of its own (as behind a carrier's "
                          "NAT): players outside cannot reach you");
}
QString NoRouterLine(int port) {
    return QStringLiteral("No router answered: for players outside your network, forward port %1 "
                          "to this computer by hand")
        .arg(port);
}
// Every way in that works: the IPv4 mapping (or why there is none) and the IPv6 address.
QString ReachLine(const TOutcome& four, int port, const QString& six) {
    if (six.isEmpty())
        return four.RouterFound ? four.Line : NoRouterLine(port);
    if (four.Mapped)
        return four.Line + QStringLiteral(" and at ") + six;
    if (four.BehindNat)
        return QStringLiteral("Other players can reach you at %1 over IPv6 only (your router has "
                              "no public IPv4 address of its own, as behind a carrier's NAT)")
            .arg(six);
    return QStringLiteral("Other players can reach you at %1 over IPv6 only (IPv4: %2)")
        .arg(six, four.RouterFound ? four.Line : NoRouterLine(port));
}
QString RefusedLine(int port, bool taken) {
    return taken ? QStringLiteral("The router refused to forward port %1: another computer "
                                  "uses it")
                       .arg(port)
                 : QStringLiteral("The router refused to forward port %1").arg(port);
}
QString ShortLeaseLine(int port, int seconds) {
    return QStringLiteral("The router forwards port %1 for only %2 seconds at a time, too short "
                          "to keep: forward port %1 to this computer by hand")
        .arg(port)
        .arg(seconds);
}

// Everything the worker waits for goes through one of these: the socket's readiness, the time
// the step may take, and whether the step is still wanted at all.
class TWait {
public:
    TWait(int wakeFd, std::function<bool()> stop, std::function<Clock::time_point()> limit)
        : FWakeFd(wakeFd), FStop(std::move(stop)), FLimit(std::move(limit)) {}

    bool Stopped() const { return FStop(); }

    // Whether `fd` became ready for `events` before `until`, the step's own limit and a stop.
    bool Ready(int fd, short events, Clock::time_point until) const {
        std::vector<pollfd> fds{{fd, events, 0}};
        return Any(fds, until);
    }

    // The same for several descriptors: true with their revents set when one is ready.
    bool Any(std::vector<pollfd>& fds, Clock::time_point until) const {
        fds.push_back({FWakeFd, POLLIN, 0});
        auto drop = [&](bool ready) {
            fds.pop_back();
            return ready;
        };
        for (;;) {
            if (FStop())
                return drop(false);
            const auto end = std::min(until, FLimit());
            const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
            if (left < 0)
                return drop(false);
            for (pollfd& f : fds)
                f.revents = 0;
            const int n =
                ::poll(fds.data(), nfds_t(fds.size()), int(std::min<long long>(left + 1, 60000)));
            if (n < 0 && errno != EINTR)
                return drop(false);
            if (n > 0 && (fds.back().revents & POLLIN)) {
                uint64_t drained;
                [[maybe_unused]] const ssize_t r = ::read(FWakeFd, &drained, sizeof drained);
            }
            if (n > 0 && std::any_of(fds.begin(), fds.end() - 1,
                                     [](const pollfd& f) { return f.revents != 0; }))
                return drop(!FStop());
        }
    }

private:
    int FWakeFd;
    std::function<bool()> FStop;
    std::function<Clock::time_point()> FLimit;
};

// An owned descriptor.
class TFd {
public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

// How a request reaches the router: the link a link-local address is on, and the address of ours
// it is sent from (the router lets a computer open its firewall only for the sender itself).
struct TLink {
    unsigned Scope = 0;
    std::string From;
};

struct TUrl {
    std::string Host; // without brackets
    std::string Port;
    std::string Path;
};

std::optional<TUrl> ParseUrl(const std::string& url) {
    static const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    const size_t start = scheme.size();
    const size_t slash = url.find('/', start);
    const std::string authority =
        url.substr(start, slash == std::string::npos ? slash : slash - start);
    TUrl u;
    u.Path = slash == std::string::npos ? "/" : url.substr(slash);
    size_t portAt = std::string::npos;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        u.Host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':')
            portAt = close + 2;
    } else {
        const size_t colon = authority.find(':');
        u.Host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portAt = colon + 1;
    }
    // A link's scope travels in the URL as %25name or %name; the scope of the answer is used.
    if (const size_t pct = u.Host.find('%'); pct != std::string::npos)
        u.Host.resize(pct);
    u.Port = portAt == std::string::npos ? "80" : authority.substr(portAt);
    if (u.Host.empty() || u.Port.empty())
        return std::nullopt;
    return u;
}

bool StartsWithNoCase(const std::string& s, size_t at, const char* word) {
    const size_t n = std::strlen(word);
    return s.size() >= at + n && strncasecmp(s.c_str() + at, word, n) == 0;
}

// The value of a header in an HTTP head (or an SSDP answer), trimmed.
std::optional<std::string> Header(const std::string& head, const char* name) {
    size_t at = 0;
    while ((at = head.find('\n', at)) != std::string::npos) {
        ++at;
        if (StartsWithNoCase(head, at, name) && head.size() > at + std::strlen(name) &&
            head[at + std::strlen(name)] == ':') {
            size_t b = at + std::strlen(name) + 1;
            size_t e = head.find('\n', b);
            if (e == std::string::npos)
                e = head.size();
            while (b < e && (head[b] == ' ' || head[b] == '\t'))
                ++b;
            while (e > b && (head[e - 1] == '\r' || head[e - 1] == ' ' || head[e - 1] == '\t'))
                --e;
            return head.substr(b, e - b);
        }
    }
    return std::nullopt;
}

std::optional<std::string> Dechunk(const std::string& body) {
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t eol = body.find("\r\n", at);
        if (eol == std::string::npos)
            return std::nullopt;
        const unsigned long size = std::strtoul(body.c_str() + at, nullptr, 16);
        at = eol + 2;
        if (size == 0)
            return out;
        if (size > body.size() - at)
            return std::nullopt;
        out.append(body, at, size);
        at += size + 2;
        if (at > body.size())
            return std::nullopt;
    }
}

struct TReply {
    int Status = 0;
    std::string Body;
    std::string Local; // our address on the connection: the router's view of this computer
};

// One HTTP exchange, read to at most MaxReply bytes; nothing when the peer fails, stalls, sends
// too much or the step is stopped.
std::optional<TReply> Http(const TWait& wait, const std::string& url, const TLink& link,
                           const std::string& method, const std::string& headers = {},
                           const std::string& body = {}) {
    const auto u = ParseUrl(url);
    if (!u)
        return std::nullopt;
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(u->Host.c_str(), u->Port.c_str(), &hints, &found) != 0 || !found)
        return std::nullopt;
    sockaddr_storage to{};
    const socklen_t toLength = found->ai_addrlen;
    std::memcpy(&to, found->ai_addr, toLength);
    freeaddrinfo(found);
    if (to.ss_family == AF_INET6) {
        auto* six = reinterpret_cast<sockaddr_in6*>(&to);
        if (IN6_IS_ADDR_LINKLOCAL(&six->sin6_addr))
            six->sin6_scope_id = link.Scope;
    }
    const auto until = Clock::now() + milliseconds(RequestMs);
    TFd s(::socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.Get() < 0)
        return std::nullopt;
    if (!link.From.empty()) {
        sockaddr_in6 from{};
        from.sin6_family = AF_INET6;
        if (to.ss_family != AF_INET6 ||
            inet_pton(AF_INET6, link.From.c_str(), &from.sin6_addr) != 1 ||
            ::bind(s.Get(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
            return std::nullopt;
    }
    if (::connect(s.Get(), reinterpret_cast<sockaddr*>(&to), toLength) != 0) {
        if (errno != EINPROGRESS || !wait.Ready(s.Get(), POLLOUT, until))
            return std::nullopt;
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return std::nullopt;
    }
    TReply reply;
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (getsockname(s.Get(), reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* a =
            local.ss_family == AF_INET
                ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&local)->sin_addr)
                : &reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr;
        inet_ntop(local.ss_family, a, text, sizeof text);
        reply.Local = text;
    }
    const std::string host = to.ss_family == AF_INET6 ? "[" + u->Host + "]" : u->Host;
    std::string request = method + " " + u->Path + " HTTP/1.1\r\nHost: " + host + ":" + u->Port +
                          "\r\nConnection: close\r\n" + headers;
    if (!body.empty())
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n =
            ::send(s.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += size_t(n);
        else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait.Ready(s.Get(), POLLOUT, until))
                return std::nullopt;
        } else
            return std::nullopt;
    }
    std::string got;
    char buf[16384];
    size_t headEnd = std::string::npos;
    std::optional<size_t> length;
    for (;;) {
        if (headEnd != std::string::npos && length && got.size() >= headEnd + *length)
            break;
        const ssize_t n = ::recv(s.Get(), buf, sizeof buf, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if ((errno == EAGAIN || errno == EINTR) && wait.Ready(s.Get(), POLLIN, until))
                continue;
            return std::nullopt;
        }
        if (got.size() + size_t(n) > MaxReply)
            return std::nullopt;
        got.append(buf, size_t(n));
        if (headEnd == std::string::npos && (headEnd = got.find("\r\n\r\n")) != std::string::npos) {
            headEnd += 4;
            if (const auto l = Header(got.substr(0, headEnd), "Content-Length")) {
                const unsigned long long v = std::strtoull(l->c_str(), nullptr, 10);
                if (v > MaxReply)
                    return std::nullopt;
                length = size_t(v);
            }
        }
    }
    if (headEnd == std::string::npos || got.compare(0, 5, "HTTP/") != 0)
        return std::nullopt;
    const size_t space = got.find(' ');
    reply.Status = space < headEnd ? std::atoi(got.c_str() + space + 1) : 0;
    const std::string head = got.substr(0, headEnd);
    reply.Body = got.substr(headEnd, length ? *length : std::string::npos);
    if (const auto te = Header(head, "Transfer-Encoding");
        te && strncasecmp(te->c_str(), "chunked", 7) == 0) {
        auto plain = Dechunk(reply.Body);
        if (!plain)
            return std::nullopt;
        reply.Body = std::move(*plain);
    }
    return reply;
}

std::string XmlEscaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A SOAP call's outcome: 0 and the answer's values, a UPnP error code, or -1 when no usable
// answer came.
struct TSoapResult {
    int Error = -1;
    std::map<std::string, std::string> Values;
};

TSoapResult Soap(const TWait& wait, const std::string& controlUrl, const TLink& link,
                 const std::string& service, const char* action,
                 const std::vector<std::pair<const char*, std::string>>& args) {
    std::string body = "<?xml version=\"1.0\"?>\r\n<s:Envelope "
                       "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                       "<u:" +
                       std::string(action) + " xmlns:u=\"" + XmlEscaped(service) + "\">";
    for (const auto& [name, value] : args)
        body += "<" + std::string(name) + ">" + XmlEscaped(value) + "</" + name + ">";
    body += "</u:" + std::string(action) + "></s:Body></s:Envelope>\r\n";
    const std::string headers = "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"" +
                                service + "#" + action + "\"\r\n";
    TSoapResult result;
    const auto reply = Http(wait, controlUrl, link, "POST", headers, body);
    if (!reply)
        return result;
    NameValueParserData data{};
    ParseNameValue(reply->Body.data(), int(reply->Body.size()), &data);
    for (const NameValue* v = data.l_head; v; v = v->l_next)
        result.Values.emplace(v->name, v->value);
    ClearNameValueList(&data);
    if (const auto e = result.Values.find("errorCode"); e != result.Values.end())
        result.Error = std::atoi(e->second.c_str());
    else if (reply->Status == 200)
        result.Error = 0;
    return result;
}

// A device that answered the search: where its description is, and how to reach it.
struct TDevice {
    std::string Location;
    TLink Link;
};

// This computer's global IPv6 addresses, the stable ones before temporary (privacy) ones: a
// caller must find the address again in the log's line for as long as the server runs.
struct TLocal6 {
    std::string Address;
    unsigned Index = 0;
    bool Temporary = false;
};

bool Global(const in6_addr& a) {
    return !IN6_IS_ADDR_UNSPECIFIED(&a) && !IN6_IS_ADDR_LOOPBACK(&a) &&
           !IN6_IS_ADDR_LINKLOCAL(&a) && !IN6_IS_ADDR_SITELOCAL(&a) && !IN6_IS_ADDR_MULTICAST(&a) &&
           !IN6_IS_ADDR_V4MAPPED(&a) && !IN6_IS_ADDR_V4COMPAT(&a) &&
           (a.s6_addr[0] & 0xfe) != 0xfc; // unique local
}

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
    alignas(nlmsghdr) char buf[32768];
    for (int reads = 0; reads < 64; ++reads) {
        pollfd p{s.Get(), POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            break;
        ssize_t n = ::recv(s.Get(), buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0)
            break;
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
            if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR)
                goto done;
            if (h->nlmsg_type != RTM_NEWADDR)
                continue;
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
                continue;
            char text[INET6_ADDRSTRLEN] = {};
            inet_ntop(AF_INET6, address, text, sizeof text);
            found.push_back({text, a->ifa_index, (flags & IFA_F_TEMPORARY) != 0});
        }
    }
done:
    std::stable_sort(found.begin(), found.end(), [](const TLocal6& a, const TLocal6& b) {
        return !a.Temporary && b.Temporary;
    });
    return found;
}

// The addresses a pinhole may be asked for: the first address of every link, stable where the
// link has one.
std::vector<TLocal6> PinholeAddresses() {
    std::vector<TLocal6> chosen;
    for (const TLocal6& a : GlobalIPv6())
        if (std::none_of(chosen.begin(), chosen.end(),
                         [&](const TLocal6& c) { return c.Index == a.Index; }) &&
            chosen.size() < 4)
            chosen.push_back(a);
    return chosen;
}

// Whether something here takes IPv6 callers on `port` (at all addresses, or at `address`): a
// pinhole to a port nobody listens on is no way in to name.
bool ListensOnIPv6(int port, const std::string& address) {
    in6_addr wanted{};
    if (inet_pton(AF_INET6, address.c_str(), &wanted) != 1)
        return false;
    FILE* f = std::fopen("/proc/thread-self/net/tcp6", "re");
    if (!f)
        return false;
    bool found = false;
    char line[512];
    for (int lines = 0; !found && lines < 100000 && std::fgets(line, sizeof line, f); ++lines) {
        char local[33] = {};
        unsigned localPort = 0, state = 0;
        if (std::sscanf(line, " %*d: %32[0-9A-Fa-f]:%x %*32[0-9A-Fa-f]:%*x %x", local, &localPort,
                        &state) != 3 ||
            state != 0x0A || int(localPort) != port)
            continue;
        // The kernel writes the address as four host-order words.
        in6_addr a{};
        for (int w = 0; w < 4; ++w) {
            char word[9] = {};
            std::memcpy(word, local + 8 * w, 8);
            const uint32_t v = uint32_t(std::strtoul(word, nullptr, 16));
            std::memcpy(a.s6_addr + 4 * w, &v, 4);
        }
        found = IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_ARE_ADDR_EQUAL(&a, &wanted);
    }
    std::fclose(f);
    return found;
}

// Asks the local network for internet gateways and collects the answers for `ms`: over IPv4, and
// over IPv6 from each of `locals` on its own link (the answer tells where to ask from there).
void Search(const TWait& wait, int ms, const std::vector<TLocal6>& locals,
            std::vector<TDevice>& four, std::vector<TDevice>& six) {
    static const char* const kinds[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                        "urn:schemas-upnp-org:device:InternetGatewayDevice:2"};
    std::vector<std::unique_ptr<TFd>> sockets;
    std::vector<pollfd> fds;
    std::vector<const TLocal6*> from; // null for IPv4
    {
        auto s =
            std::make_unique<TFd>(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (s->Get() >= 0) {
            const unsigned char ttl = 2;
            setsockopt(s->Get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(1900);
            inet_pton(AF_INET, "239.255.255.250", &to.sin_addr);
            for (const char* kind : kinds) {
                const std::string search = std::string("M-SEARCH * HTTP/1.1\r\nHOST: "
                                                       "239.255.255.250:1900\r\nST: ") +
                                           kind + "\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n\r\n";
                ::sendto(s->Get(), search.data(), search.size(), 0,
                         reinterpret_cast<sockaddr*>(&to), sizeof to);
            }
            fds.push_back({s->Get(), POLLIN, 0});
            from.push_back(nullptr);
            sockets.push_back(std::move(s));
        }
    }
    for (const TLocal6& local : locals) {
        auto s =
            std::make_unique<TFd>(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        sockaddr_in6 at{};
        at.sin6_family = AF_INET6;
        if (s->Get() < 0 || inet_pton(AF_INET6, local.Address.c_str(), &at.sin6_addr) != 1 ||
            ::bind(s->Get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
            continue;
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
        const std::string search =
            std::string("M-SEARCH * HTTP/1.1\r\nHOST: [FF02::C]:1900\r\nST: ") + kinds[1] +
            "\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n\r\n";
        ::sendto(s->Get(), search.data(), search.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
        fds.push_back({s->Get(), POLLIN, 0});
        from.push_back(&local);
        sockets.push_back(std::move(s));
    }
    const auto until = Clock::now() + milliseconds(ms);
    while (!fds.empty() && wait.Any(fds, until)) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            char buf[2048];
            sockaddr_storage sender{};
            socklen_t length = sizeof sender;
            const ssize_t n = ::recvfrom(fds[i].fd, buf, sizeof buf, 0,
                                         reinterpret_cast<sockaddr*>(&sender), &length);
            if (n <= 0)
                continue;
            const auto location = Header(std::string(buf, size_t(n)), "LOCATION");
            if (!location || location->size() > 512)
                continue;
            std::vector<TDevice>& list = from[i] ? six : four;
            TDevice d{*location, {}};
            if (from[i]) {
                d.Link.Scope = from[i]->Index;
                d.Link.From = from[i]->Address;
            }
            if (std::none_of(list.begin(), list.end(),
                             [&](const TDevice& o) {
                                 return o.Location == d.Location && o.Link.From == d.Link.From;
                             }) &&
                list.size() < 16)
                list.push_back(d);
        }
    }
}

// The type and control address of the gateway's WAN connection or, with `firewall`, of its IPv6
// firewall, as its description names them; nothing when it has none.
std::optional<std::pair<std::string, std::string>> Service(const TReply& description,
                                                           const TDevice& device, bool firewall) {
    IGDdatas data{};
    parserootdesc(description.Body.data(), int(description.Body.size()), &data);
    const IGDdatas_service& service = firewall ? data.IPv6FC : data.first;
    if (!service.servicetype[0] || !service.controlurl[0])
        return std::nullopt;
    UPNPUrls urls{};
    GetUPNPUrls(&urls, &data, device.Location.c_str(), device.Link.Scope);
    const char* control = firewall ? urls.controlURL_6FC : urls.controlURL;
    std::pair<std::string, std::string> found{service.servicetype, control ? control : ""};
    FreeUPNPUrls(&urls);
    return found;
}

// One router conversation, on the worker thread only.
class TRouter {
public:
    ~TRouter() { Forget(); }

    TOutcome Map(int port, const TWait& wait) {
        std::vector<TDevice> four, six;
        const std::vector<TLocal6> locals = PinholeAddresses();
        // A gateway may hold its answer back for up to MX (1 s) at random; a second of margin
        // keeps a slow or busy one from being taken for none.
        Search(wait, TPortMapping::DiscoverMs, locals, four, six);
        if (wait.Stopped())
            return Cancelled();
        TOutcome mapped = MapUpnp(port, wait, four);
        if (!mapped.RouterFound && !mapped.Cancelled)
            mapped = MapNatpmp(port, wait);
        if (mapped.Cancelled)
            return mapped;
        const QString pinhole = OpenPinhole(port, wait, six);
        if (wait.Stopped())
            return Cancelled();
        TOutcome o = mapped;
        o.Line = ReachLine(mapped, port, pinhole);
        o.RouterFound = true;
        if (!pinhole.isEmpty()) {
            o.Mapped = true;
            o.RenewAfter = mapped.Mapped ? std::min(mapped.RenewAfter, PinholeRenewAfter())
                                         : PinholeRenewAfter();
        }
        return o;
    }

    // Asks again for the lease of each way in; quietly, as long as it is granted. Nothing when it
    // was, the line to log when the router no longer keeps one of them.
    std::optional<QString> Renew(int port, const TWait& wait, int& renewAfter) {
        std::optional<QString> lost;
        renewAfter = Lease() / 2;
        if (FKind != kNone) {
            const TOutcome again = FKind == kUpnp ? AddUpnp(port, wait) : AddNatpmp(port, wait);
            if (wait.Stopped())
                return std::nullopt;
            if (again.Mapped) {
                renewAfter = again.RenewAfter;
            } else {
                FMaybeAdded = false;
                Forget();
                lost = again.Line;
            }
        }
        if (!FPinholeId.empty()) {
            const bool kept = RenewPinhole(wait);
            if (wait.Stopped())
                return std::nullopt;
            if (kept) {
                renewAfter = std::min(renewAfter, PinholeRenewAfter());
            } else {
                const QString line =
                    QStringLiteral("The router no longer lets players reach you at %1")
                        .arg(QString::fromStdString(FPinholeFrom.From));
                FPinholeId.clear();
                FPinholeMaybe = false;
                lost = lost ? *lost + QStringLiteral("; ") + line : line;
            }
        }
        return lost;
    }

    // Whether the router may hold a way in of ours (an answer that never came included).
    bool MaybeMapped() const { return FMaybeAdded || FPinholeMaybe; }
    bool Holds() const { return FKind != kNone || !FPinholeId.empty(); }

    void Unmap(int port, const TWait& wait) {
        if (FPinholeMaybe)
            ClosePinhole(port, wait);
        if (FMaybeAdded && FKind == kUpnp) {
            Soap(wait, FControl, FLink, FService, "DeletePortMapping",
                 {{"NewRemoteHost", ""},
                  {"NewExternalPort", std::to_string(port)},
                  {"NewProtocol", "TCP"}});
        } else if (FMaybeAdded && FKind == kNatpmp) {
            natpmpresp_t r{};
            if (sendnewportmappingrequest(&FNatpmp, NATPMP_PROTOCOL_TCP, uint16_t(port), 0, 0) >= 0)
                Await(r, wait, Clock::now() + milliseconds(1000));
        }
        FMaybeAdded = false;
        Forget();
    }

    void Forget() {
        if (FKind == kNatpmp)
            closenatpmp(&FNatpmp);
        FKind = kNone;
    }

private:
    enum TKind { kNone, kUpnp, kNatpmp };

    TOutcome MapUpnp(int port, const TWait& wait, const std::vector<TDevice>& devices) {
        bool answered = false;
        for (const TDevice& device : devices) {
            TOutcome o = TryGateway(device, port, wait, answered);
            if (wait.Stopped())
                return Cancelled();
            if (o.RouterFound)
                return o;
        }
        if (answered) {
            TOutcome o{false, true, false, NoPublicAddressLine()};
            o.BehindNat = true;
            return o;
        }
        return {};
    }

    // `answered` is set when the device is a gateway that has no usable address.
    TOutcome TryGateway(const TDevice& device, int port, const TWait& wait, bool& answered) {
        const auto description = Http(wait, device.Location, device.Link, "GET");
        if (!description || description->Status != 200)
            return {};
        const auto wan = Service(*description, device, false);
        if (!wan)
            return {};
        std::tie(FService, FControl) = *wan;
        FLink = device.Link;
        FLan = description->Local;

        TSoapResult status = Soap(wait, FControl, FLink, FService, "GetStatusInfo", {});
        if (status.Error != 0 || status.Values["NewConnectionStatus"] != "Connected")
            return {};
        TSoapResult address = Soap(wait, FControl, FLink, FService, "GetExternalIPAddress", {});
        if (address.Error != 0)
            return {};
        const auto external = ParseIPv4(address.Values["NewExternalIPAddress"].c_str());
        if (!external || external->s_addr == 0) {
            // What a router says when its own address is not fit to be given out.
            answered = true;
            return {};
        }
        FExternal = *external;
        if (Unreachable(FExternal)) {
            TOutcome o{false, true, false, PrivateLine(FExternal)};
            o.BehindNat = true;
            return o;
        }
        FKind = kUpnp;
        TOutcome added = AddUpnp(port, wait);
        if (wait.Stopped())
            return Cancelled();
        if (!added.Mapped) {
            FMaybeAdded = false;
            Forget();
        }
        return added;
    }

    TOutcome AddUpnp(int port, const TWait& wait) {
        const std::string p = std::to_string(port);
        auto add = [&](int lease) {
            FMaybeAdded = true;
            return Soap(wait, FControl, FLink, FService, "AddPortMapping",
                        {{"NewRemoteHost", ""},
                         {"NewExternalPort", p},
                         {"NewProtocol", "TCP"},
                         {"NewInternalPort", p},
                         {"NewInternalClient", FLan},
                         {"NewEnabled", "1"},
                         {"NewPortMappingDescription", "korvane"},
                         {"NewLeaseDuration", std::to_string(lease)}})
                .Error;
        };
        int result = add(Lease());
        if (result == OnlyPermanentLeases)
            result = add(0); // removed when the server role ends, like any other
        if (result != 0)
            return {false, true, false, RefusedLine(port, result == ConflictInMapping)};
        return {true, true, false, ReachLine(FExternal)};
    }

    TOutcome MapNatpmp(int port, const TWait& wait) {
        if (initnatpmp(&FNatpmp, 0, 0) < 0)
            return {};
        // libnatpmp opens its socket without close-on-exec; a browser we start must not keep it.
        ::fcntl(FNatpmp.s, F_SETFD, FD_CLOEXEC);
        FKind = kNatpmp;
        natpmpresp_t r{};
        if (sendpublicaddressrequest(&FNatpmp) < 0 ||
            Await(r, wait, Clock::now() + milliseconds(TPortMapping::DiscoverMs)) < 0) {
            Forget();
            return wait.Stopped() ? Cancelled() : TOutcome{};
        }
        FExternal = r.pnu.publicaddress.addr;
        if (Unreachable(FExternal)) {
            Forget();
            TOutcome o{false, true, false, PrivateLine(FExternal)};
            o.BehindNat = true;
            return o;
        }
        TOutcome added = AddNatpmp(port, wait);
        if (wait.Stopped())
            return Cancelled();
        if (!added.Mapped) {
            FMaybeAdded = false;
            Forget();
        }
        return added;
    }

    TOutcome AddNatpmp(int port, const TWait& wait) {
        natpmpresp_t r{};
        FMaybeAdded = true;
        const int sent = sendnewportmappingrequest(&FNatpmp, NATPMP_PROTOCOL_TCP, uint16_t(port),
                                                   uint16_t(port), Lease());
        const int got =
            sent < 0 ? sent : Await(r, wait, Clock::now() + milliseconds(TPortMapping::DiscoverMs));
        if (got < 0)
            return {false, true, false, RefusedLine(port, false)};
        const int lease = int(r.pnu.newportmapping.lifetime);
        const bool taken = r.pnu.newportmapping.mappedpublicport != port && lease > 0;
        if (taken || lease < ShortestLease) {
            // Another computer has the port, or the lease would run out before we could renew
            // it: of no use to a peer who dials the game port, so it goes again.
            if (lease > 0) {
                sendnewportmappingrequest(&FNatpmp, NATPMP_PROTOCOL_TCP,
                                          r.pnu.newportmapping.privateport, 0, 0);
                Await(r, wait, Clock::now() + milliseconds(1000));
            }
            FMaybeAdded = false;
            return {false, true, false,
                    taken ? RefusedLine(port, true) : ShortLeaseLine(port, lease)};
        }
        TOutcome o{true, true, false, ReachLine(FExternal)};
        o.RenewAfter = lease / 2;
        return o;
    }

    // Opens the router's IPv6 firewall for the game port to one of our own addresses, asking from
    // that address: the address, or nothing.
    QString OpenPinhole(int port, const TWait& wait, const std::vector<TDevice>& devices) {
        for (const TDevice& device : devices) {
            if (!ListensOnIPv6(port, device.Link.From))
                continue;
            const auto description = Http(wait, device.Location, device.Link, "GET");
            if (wait.Stopped())
                return {};
            if (!description || description->Status != 200)
                continue;
            const auto firewall = Service(*description, device, true);
            if (!firewall)
                continue;
            std::tie(FPinholeService, FPinholeControl) = *firewall;
            FPinholeFrom = device.Link;
            const std::string id = AddPinhole(port, wait, Lease());
            if (!id.empty()) {
                FPinholeId = id;
                return QString::fromStdString(device.Link.From);
            }
            FPinholeMaybe = wait.Stopped(); // its answer may never have come
            if (wait.Stopped())
                return {};
        }
        return {};
    }

    // The pinhole's id, or nothing when the router refused or did not answer.
    std::string AddPinhole(int port, const TWait& wait, int lease) {
        FPinholeMaybe = true;
        const TSoapResult added =
            Soap(wait, FPinholeControl, FPinholeFrom, FPinholeService, "AddPinhole",
                 {{"RemoteHost", ""},
                  {"RemotePort", "0"},
                  {"InternalClient", FPinholeFrom.From},
                  {"InternalPort", std::to_string(port)},
                  {"Protocol", "6"},
                  {"LeaseTime", std::to_string(lease)}});
        const auto id = added.Values.find("UniqueID");
        if (added.Error != 0 || id == added.Values.end() || id->second.empty())
            return {};
        return id->second;
    }

    bool RenewPinhole(const TWait& wait) {
        const TSoapResult updated =
            Soap(wait, FPinholeControl, FPinholeFrom, FPinholeService, "UpdatePinhole",
                 {{"UniqueID", FPinholeId}, {"NewLeaseTime", std::to_string(Lease())}});
        return updated.Error == 0;
    }

    void ClosePinhole(int port, const TWait& wait) {
        // An add whose answer never came: asking again for the same pinhole gives its id.
        if (FPinholeId.empty())
            FPinholeId = AddPinhole(port, wait, 1);
        if (!FPinholeId.empty())
            Soap(wait, FPinholeControl, FPinholeFrom, FPinholeService, "DeletePinhole",
                 {{"UniqueID", FPinholeId}});
        FPinholeId.clear();
        FPinholeMaybe = false;
    }

    // Waits for the answer to the pending NAT-PMP request, resending as the protocol asks, until
    // `until`: >= 0 with `r` filled, or a libnatpmp error.
    int Await(natpmpresp_t& r, const TWait& wait, Clock::time_point until) {
        for (;;) {
            const int got = readnatpmpresponseorretry(&FNatpmp, &r);
            if (got != NATPMP_TRYAGAIN)
                return got;
            timeval tv{};
            getnatpmprequesttimeout(&FNatpmp, &tv);
            const auto retry = Clock::now() + std::chrono::seconds(tv.tv_sec) +
                               std::chrono::microseconds(tv.tv_usec);
            if (Clock::now() >= until || wait.Stopped())
                return NATPMP_TRYAGAIN;
            wait.Ready(FNatpmp.s, POLLIN, std::min(retry, until));
        }
    }

    TKind FKind = kNone;
    bool FMaybeAdded = false;
    std::string FControl, FService, FLan;
    TLink FLink;
    // The IPv6 firewall's pinhole, held apart from the IPv4 mapping: either may work alone.
    std::string FPinholeControl, FPinholeService, FPinholeId;
    TLink FPinholeFrom;
    bool FPinholeMaybe = false;
    natpmp_t FNatpmp{};
    in_addr FExternal{};
};

} // namespace

// Shared by the window's side and the worker thread, which may outlive the window.
struct TPortMappingWork {
    std::mutex Lock;
    std::condition_variable Changed;
    int WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); // breaks the worker's waits
    bool Wanted = false;
    unsigned Role = 0; // counts the server roles, so a quick switch is seen as a new role
    int Port = 0;
    bool Quit = false;
    Clock::time_point QuitBy{};    // when the worker gives up removing what it holds
    bool Done = false;             // the worker has ended
    TPortMapping* Owner = nullptr; // null once the owner has gone
    bool Started = false;

    ~TPortMappingWork() {
        if (WakeFd >= 0)
            ::close(WakeFd);
    }

    // Under Lock.
    void Wake() {
        Changed.notify_all();
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(WakeFd, &one, sizeof one);
    }

    // Under Lock: hands a line to the owner's thread, if there still is an owner.
    void Post(const QString& line) {
        // Dropped by Qt if the owner goes before it is delivered.
        if (TPortMapping* owner = Owner)
            QMetaObject::invokeMethod(
                owner, [owner, line] { owner->Report(line); }, Qt::QueuedConnection);
    }

    bool Locked(const std::function<bool()>& f) {
        std::lock_guard<std::mutex> lock(Lock);
        return f();
    }

    // A search and a first request belong to one server role, which may end at any moment.
    TWait ForRole(unsigned role) {
        return TWait(
            WakeFd,
            [this, role] { return Locked([&] { return Quit || !Wanted || Role != role; }); },
            [] { return Clock::time_point::max(); });
    }
    // A renewal gives way to the program's end, which removes the mapping instead.
    TWait ForRenewal() {
        return TWait(
            WakeFd, [this] { return Locked([&] { return Quit; }); },
            [] { return Clock::time_point::max(); });
    }
    // A removal runs to its end, unless the program ends and its time is up.
    TWait ForRemoval() {
        auto limit = [this] {
            std::lock_guard<std::mutex> lock(Lock);
            return Quit ? QuitBy : Clock::time_point::max();
        };
        return TWait(
            WakeFd, [limit] { return Clock::now() >= limit(); }, limit);
    }

    static void Run(std::shared_ptr<TPortMappingWork> work) {
        TRouter router;
        bool mapped = false;
        unsigned mappedRole = 0, askedRole = 0;
        Clock::time_point renewAt{};
        std::unique_lock<std::mutex> lock(work->Lock);
        for (;;) {
            auto due = [&] {
                return work->Quit || (work->Wanted && askedRole != work->Role) ||
                       (mapped && (!work->Wanted || mappedRole != work->Role)) ||
                       (mapped && Clock::now() >= renewAt);
            };
            if (mapped)
                work->Changed.wait_until(lock, renewAt, due);
            else
                work->Changed.wait(lock, due);
            const int port = work->Port;
            const unsigned role = work->Role;
            if (work->Quit || (mapped && (!work->Wanted || mappedRole != role))) {
                // The role this mapping was for has ended.
                lock.unlock();
                router.Unmap(port, work->ForRemoval());
                lock.lock();
                mapped = false;
            } else if (work->Wanted && askedRole != role) {
                askedRole = role; // asked once per server role; the log says what to do
                lock.unlock();
                TOutcome outcome = router.Map(port, work->ForRole(role));
                lock.lock();
                const bool current = !work->Quit && work->Wanted && work->Role == role;
                if (outcome.Cancelled || !current) {
                    // Whatever a request in flight may have added goes again; no word about it.
                    mapped = outcome.Mapped || router.MaybeMapped();
                    if (!mapped)
                        router.Forget();
                    mappedRole = role;
                    renewAt = Clock::now();
                } else {
                    mapped = outcome.Mapped;
                    mappedRole = role;
                    renewAt = Clock::now() + std::chrono::seconds(outcome.RenewAfter);
                    work->Post(outcome.Line);
                }
            } else if (mapped) {
                lock.unlock();
                int renewAfter = Lease() / 2;
                const std::optional<QString> lost =
                    router.Renew(port, work->ForRenewal(), renewAfter);
                lock.lock();
                renewAt = Clock::now() + std::chrono::seconds(renewAfter);
                if (lost) {
                    mapped = router.Holds();
                    if (work->Wanted && work->Role == role)
                        work->Post(*lost);
                }
            }
            if (work->Quit && !mapped) {
                work->Done = true;
                work->Changed.notify_all();
                return;
            }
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
    FWork->QuitBy = Clock::now() + milliseconds(CloseWaitMs);
    FWork->Wake();
    if (!FWork->Started)
        return;
    // The router may never answer: the worker gives up at QuitBy, and is not waited for longer.
    FWork->Changed.wait_until(lock, FWork->QuitBy + milliseconds(20),
                              [this] { return FWork->Done; });
}

void TPortMapping::Open(int port) {
    if (!Allowed())
        return;
    std::lock_guard<std::mutex> lock(FWork->Lock);
    if (FWork->Wanted)
        return;
    FWork->Wanted = true;
    ++FWork->Role;
    FWork->Port = port;
    if (!FWork->Started) {
        FWork->Started = true;
        std::thread(&TPortMappingWork::Run, FWork).detach();
    }
    FWork->Wake();
}

void TPortMapping::Close() {
    std::lock_guard<std::mutex> lock(FWork->Lock);
    FWork->Wanted = false;
    FWork->Wake();
}

void TPortMapping::SetAllowed(bool allowed) {
    MappingAllowed = allowed;
}

void TPortMapping::SetLeaseForTests(int seconds) {
    AskedLease = seconds;
}

bool TPortMapping::Allowed() {
    return MappingAllowed;
}

void TPortMapping::Report(const QString& line) {
    if (OnReport)
        OnReport(line);
}
