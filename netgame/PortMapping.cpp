#include "PortMapping.h"

#include <QMetaObject>

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpreplyparse.h>
#include <natpmp.h>

#include <arpa/inet.h>
#include <fcntl.h>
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
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

std::atomic<bool> MappingAllowed{true};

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
    int RenewAfter = TPortMapping::LeaseSeconds / 2; // seconds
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
        for (;;) {
            if (FStop())
                return false;
            const auto end = std::min(until, FLimit());
            const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
            if (left < 0)
                return false;
            pollfd fds[2] = {{fd, events, 0}, {FWakeFd, POLLIN, 0}};
            const int n = ::poll(fds, 2, int(std::min<long long>(left + 1, 60000)));
            if (n < 0 && errno != EINTR)
                return false;
            if (n > 0 && (fds[1].revents & POLLIN)) {
                uint64_t drained;
                [[maybe_unused]] const ssize_t r = ::read(FWakeFd, &drained, sizeof drained);
            }
            if (n > 0 && fds[0].revents)
                return !FStop();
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
std::optional<TReply> Http(const TWait& wait, const std::string& url, unsigned scope,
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
            six->sin6_scope_id = scope;
    }
    const auto until = Clock::now() + milliseconds(RequestMs);
    TFd s(::socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.Get() < 0)
        return std::nullopt;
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

TSoapResult Soap(const TWait& wait, const std::string& controlUrl, unsigned scope,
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
    const auto reply = Http(wait, controlUrl, scope, "POST", headers, body);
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

// A device that answered the search: where its description is, and the link it answered on.
struct TDevice {
    std::string Location;
    unsigned Scope = 0;
};

// Asks the local network for internet gateways and collects the answers for `ms`.
std::vector<TDevice> Search(const TWait& wait, int ms) {
    std::vector<TDevice> devices;
    TFd s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.Get() < 0)
        return devices;
    const unsigned char ttl = 2;
    setsockopt(s.Get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(1900);
    inet_pton(AF_INET, "239.255.255.250", &to.sin_addr);
    for (const char* kind : {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                             "urn:schemas-upnp-org:device:InternetGatewayDevice:2"}) {
        const std::string search = std::string("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:"
                                               "1900\r\nST: ") +
                                   kind + "\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n\r\n";
        ::sendto(s.Get(), search.data(), search.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
    }
    const auto until = Clock::now() + milliseconds(ms);
    while (wait.Ready(s.Get(), POLLIN, until)) {
        char buf[2048];
        const ssize_t n = ::recv(s.Get(), buf, sizeof buf - 1, 0);
        if (n <= 0)
            continue;
        const std::string answer(buf, size_t(n));
        const auto location = Header(answer, "LOCATION");
        if (!location || location->size() > 512)
            continue;
        if (std::none_of(devices.begin(), devices.end(),
                         [&](const TDevice& d) { return d.Location == *location; }) &&
            devices.size() < 16)
            devices.push_back({*location, 0});
    }
    return devices;
}

// One router conversation, on the worker thread only.
class TRouter {
public:
    ~TRouter() { Forget(); }

    TOutcome Map(int port, const TWait& wait) {
        TOutcome upnp = MapUpnp(port, wait);
        if (upnp.RouterFound || upnp.Cancelled)
            return upnp;
        return MapNatpmp(port, wait);
    }

    // Asks again for the lease; quietly, as long as it is granted. Nothing when it was, the
    // line to log when the router no longer forwards the port.
    std::optional<QString> Renew(int port, const TWait& wait, int& renewAfter) {
        const TOutcome again = FKind == kUpnp ? AddUpnp(port, wait) : AddNatpmp(port, wait);
        if (again.Mapped) {
            renewAfter = again.RenewAfter;
            return std::nullopt;
        }
        if (wait.Stopped())
            return std::nullopt;
        FMaybeAdded = false;
        Forget();
        return again.Line;
    }

    // Whether the router may hold a mapping of ours (an answer that never came included).
    bool MaybeMapped() const { return FMaybeAdded; }

    void Unmap(int port, const TWait& wait) {
        if (FMaybeAdded && FKind == kUpnp) {
            Soap(wait, FControl, FScope, FService, "DeletePortMapping",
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

    TOutcome MapUpnp(int port, const TWait& wait) {
        const std::vector<TDevice> devices = Search(wait, TPortMapping::DiscoverMs / 2);
        if (wait.Stopped())
            return Cancelled();
        bool answered = false;
        for (const TDevice& device : devices) {
            TOutcome o = TryGateway(device, port, wait, answered);
            if (wait.Stopped())
                return Cancelled();
            if (o.RouterFound)
                return o;
        }
        if (answered)
            return {false, true, false, NoPublicAddressLine()};
        return {};
    }

    // `answered` is set when the device is a gateway that has no usable address.
    TOutcome TryGateway(const TDevice& device, int port, const TWait& wait, bool& answered) {
        const auto description = Http(wait, device.Location, device.Scope, "GET");
        if (!description || description->Status != 200)
            return {};
        IGDdatas data{};
        parserootdesc(description->Body.data(), int(description->Body.size()), &data);
        if (!data.first.servicetype[0] || !data.first.controlurl[0])
            return {};
        UPNPUrls urls{};
        GetUPNPUrls(&urls, &data, device.Location.c_str(), device.Scope);
        FControl = urls.controlURL ? urls.controlURL : "";
        FControl6 = urls.controlURL_6FC ? urls.controlURL_6FC : "";
        FreeUPNPUrls(&urls);
        FService = data.first.servicetype;
        FService6 = data.IPv6FC.servicetype;
        FScope = device.Scope;
        FLan = description->Local;

        TSoapResult status = Soap(wait, FControl, FScope, FService, "GetStatusInfo", {});
        if (status.Error != 0 || status.Values["NewConnectionStatus"] != "Connected")
            return {};
        TSoapResult address = Soap(wait, FControl, FScope, FService, "GetExternalIPAddress", {});
        if (address.Error != 0)
            return {};
        const auto external = ParseIPv4(address.Values["NewExternalIPAddress"].c_str());
        if (!external || external->s_addr == 0) {
            // What a router says when its own address is not fit to be given out.
            answered = true;
            return {};
        }
        FExternal = *external;
        if (Unreachable(FExternal))
            return {false, true, false, PrivateLine(FExternal)};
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
            return Soap(wait, FControl, FScope, FService, "AddPortMapping",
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
        int result = add(TPortMapping::LeaseSeconds);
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
            return {false, true, false, PrivateLine(FExternal)};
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
                                                   uint16_t(port), TPortMapping::LeaseSeconds);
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
    std::string FControl, FService, FControl6, FService6, FLan;
    unsigned FScope = 0;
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
                    work->Post(outcome.RouterFound
                                   ? outcome.Line
                                   : QStringLiteral("No router answered: for players outside "
                                                    "your network, forward port %1 to this "
                                                    "computer by hand")
                                         .arg(port));
                }
            } else if (mapped) {
                lock.unlock();
                int renewAfter = TPortMapping::LeaseSeconds / 2;
                const std::optional<QString> lost =
                    router.Renew(port, work->ForRenewal(), renewAfter);
                lock.lock();
                renewAt = Clock::now() + std::chrono::seconds(renewAfter);
                if (lost) {
                    mapped = false;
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

bool TPortMapping::Allowed() {
    return MappingAllowed;
}

void TPortMapping::Report(const QString& line) {
    if (OnReport)
        OnReport(line);
}
