// Host name lookups on threads of their own that nobody ever waits for.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// What a lookup found: Error is 0 with at least one address, else WSAHOST_NOT_FOUND for a name
// that does not exist and WSATRY_AGAIN when the resolver failed. IPv4 addresses come first, each
// family in the resolver's order.
struct TResolved {
    int Error = 0;
    std::vector<QHostAddress> Addresses;
};

// One lookup at a time, answered on the thread that owns the object.
//
// getaddrinfo cannot be interrupted, and a resolver that never answers keeps it for a minute or
// more. So each lookup runs on a detached thread: cancelling, destroying the object or ending the
// process never waits for it, and whatever it finds late is thrown away.
class TNameLookup : public QObject {
public:
    using TDone = std::function<void(const TResolved&)>;

    explicit TNameLookup(QObject* owner = nullptr);
    ~TNameLookup() override;

    // Replaces a lookup still running. The answer comes from the event loop, never inside the
    // call, also for an address literal.
    void Start(const QString& name, TDone done);
    void Cancel();
    bool Running() const { return bool(FTicket); }

    // The lookup itself, blocking; what Start runs on its thread.
    static TResolved Resolve(const QString& name);

    struct TTicket;

private:
    void Deliver(const std::shared_ptr<TTicket>& ticket, const TResolved& result);

    std::shared_ptr<TTicket> FTicket;
    TDone FDone;
};
