#include "Igd.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpreplyparse.h>

#include <cstdlib>

namespace {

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

// The service type goes into a header: a type with a control character in it is none.
bool PlainType(const std::string& type) {
    for (const unsigned char c : type)
        if (c < 0x20 || c == 0x7f || c == '"')
            return false;
    return !type.empty();
}

} // namespace

std::optional<TService> ParseDescription(const std::string& xml, const TDevice& device,
                                         bool firewall) {
    IGDdatas data{};
    parserootdesc(xml.data(), int(xml.size()), &data);
    const IGDdatas_service& service = firewall ? data.IPv6FC : data.first;
    if (!service.servicetype[0] || !service.controlurl[0] || !PlainType(service.servicetype))
        return std::nullopt;
    UPNPUrls urls{};
    GetUPNPUrls(&urls, &data, device.Location.Text().c_str(), device.Link.Scope);
    const char* control = firewall ? urls.controlURL_6FC : urls.controlURL;
    const std::optional<TUrl> url = ParseUrl(control ? control : "");
    FreeUPNPUrls(&urls);
    if (!url || !MayAsk(*url, device.Rules))
        return std::nullopt;
    return TService{service.servicetype, *url};
}

std::string SoapEnvelope(const std::string& service, const char* action, const TSoapArgs& args) {
    std::string body = "<?xml version=\"1.0\"?>\r\n<s:Envelope "
                       "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                       "<u:" +
                       std::string(action) + " xmlns:u=\"" + XmlEscaped(service) + "\">";
    for (const auto& [name, value] : args)
        body += "<" + std::string(name) + ">" + XmlEscaped(value) + "</" + name + ">";
    return body + "</u:" + std::string(action) + "></s:Body></s:Envelope>\r\n";
}

TSoapResult ParseSoapAnswer(const std::string& body, int status) {
    TSoapResult result;
    result.Http = THttpReply::Ok;
    NameValueParserData data{};
    ParseNameValue(body.data(), int(body.size()), &data);
    for (const NameValue* v = data.l_head; v; v = v->l_next)
        result.Values.emplace(v->name, v->value);
    ClearNameValueList(&data);
    if (const auto e = result.Values.find("errorCode"); e != result.Values.end())
        result.Error = std::atoi(e->second.c_str());
    else if (status == 200)
        result.Error = 0;
    return result;
}

TSoapResult Soap(const TWait& wait, const TService& service, const TLink& link, const char* action,
                 const TSoapArgs& args) {
    THttpRequest request;
    request.Url = service.Control;
    request.Link = link;
    request.Method = "POST";
    request.Headers = {"Content-Type: text/xml; charset=\"utf-8\"",
                       "SOAPAction: \"" + service.Type + "#" + action + "\""};
    request.Body = SoapEnvelope(service.Type, action, args);
    const THttpReply reply = Http(wait, request);
    if (reply.Result != THttpReply::Ok) {
        TSoapResult failed;
        failed.Http = reply.Result;
        return failed;
    }
    return ParseSoapAnswer(reply.Body, reply.Status);
}
