#include "NameLookup.h"

#include "SocketErrors.h"
#include "SocketSystem.h"
#include <QCoreApplication>

#include <QUrl>

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

// Shared by the object and its thread: the thread may only post to the object while it is
// registered here, and the object unregisters (under the lock) before it goes.
struct TNameLookup::TTicket {
    std::mutex Lock;
    TNameLookup* Receiver = nullptr;
};

TNameLookup::TNameLookup(QObject* owner) : QObject(owner) {}

TNameLookup::~TNameLookup() {
    Cancel();
}

void TNameLookup::Cancel() {
    if (!FTicket)
        return;
    {
        std::lock_guard<std::mutex> lock(FTicket->Lock);
        FTicket->Receiver = nullptr;
    }
    FTicket.reset();
    FDone = nullptr;
}

void TNameLookup::Start(const QString& name, TDone done) {
    Cancel();
    auto ticket = std::make_shared<TTicket>();
    ticket->Receiver = this;
    FTicket = ticket;
    FDone = std::move(done);
    auto post = [ticket](const TResolved& result) {
        std::lock_guard<std::mutex> lock(ticket->Lock);
        if (ticket->Receiver)
            QMetaObject::invokeMethod(
                ticket->Receiver,
                [receiver = ticket->Receiver, ticket, result] {
                    receiver->Deliver(ticket, result);
                },
                Qt::QueuedConnection);
    };
    QHostAddress literal;
    if (literal.setAddress(name)) {
        post(TResolved{0, {literal}});
        return;
    }
    try {
        std::thread([name, post] { post(Resolve(name)); }).detach();
    } catch (const std::system_error&) {
        post(TResolved{WSATRY_AGAIN, {}}); // no thread to be had: as if the resolver failed
    }
}

void TNameLookup::Deliver(const std::shared_ptr<TTicket>& ticket, const TResolved& result) {
    if (ticket != FTicket)
        return; // cancelled, or a newer lookup took its place
    const TDone done = std::move(FDone);
    FTicket.reset();
    FDone = nullptr;
    if (done)
        done(result);
}

TResolved TNameLookup::Resolve(const QString& name) {
    TResolved result;
    QHostAddress literal;
    if (literal.setAddress(name)) {
        result.Addresses.push_back(literal);
        return result;
    }
    // The name as the resolver wants it (international names in their ASCII form); what cannot
    // be a host name is not sent to any name server.
    const QByteArray ace = QUrl::toAce(name);
    if (ace.isEmpty()) {
        result.Error = WSAHOST_NOT_FOUND;
        return result;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(ace.constData(), nullptr, &hints, &list);
    if (rc != 0) {
        result.Error = rc == EAI_NONAME || rc == EAI_FAIL
#ifdef EAI_NODATA
                               || rc == EAI_NODATA
#endif
                           ? WSAHOST_NOT_FOUND
                           : WSATRY_AGAIN;
        return result;
    }
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6)
            continue;
        const QHostAddress address(a->ai_addr);
        if (std::find(result.Addresses.begin(), result.Addresses.end(), address) ==
            result.Addresses.end())
            result.Addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    std::stable_partition(
        result.Addresses.begin(), result.Addresses.end(),
        [](const QHostAddress& a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
    if (result.Addresses.empty())
        result.Error = WSAHOST_NOT_FOUND;
    return result;
}

THostLookup::THostLookup(QObject* owner) : TEventSource(owner), FLookup(new TNameLookup(this)) {}

void THostLookup::Start(const QString& hostName) {
    if (hostName.isEmpty())
        throw ESocketException(
            QCoreApplication::translate("Network", "DNS lookup: invalid host name."), WSAEINVAL);
    Cancel();
    FAnswer.clear();
    FAddresses.clear();
    FActive = true;
    FLookup->Start(sockets::Unbracketed(hostName), [this](const TResolved& found) {
        FFound = found;
        FReady = true;
        PostPump();
    });
}

void THostLookup::Cancel() {
    FLookup->Cancel();
    FActive = FReady = false;
}

void THostLookup::RaiseDue() {
    FReady = FActive = false;
    const TResolved found = std::move(FFound);
    FFound = {};
    auto first = [&found](QAbstractSocket::NetworkLayerProtocol family) {
        for (const QHostAddress& a : found.Addresses)
            if (a.protocol() == family)
                return sockets::Dotted(a);
        return QString();
    };
    QString answer = first(QAbstractSocket::IPv4Protocol);
    if (answer.isEmpty())
        answer = first(QAbstractSocket::IPv6Protocol);
    int error = found.Error;
    if (error == 0 && answer.isEmpty())
        error = WSANO_DATA;
    if (error == 0) {
        FAnswer = answer;
        FAddresses = found.Addresses;
    }
    Raise(OnDnsLookupDone, this, error);
}
