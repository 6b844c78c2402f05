#include "Worker.h"

#include "Router.h"

#include <QMetaObject>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

TPortMappingWork::TPortMappingWork() : WakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TPortMappingWork::~TPortMappingWork() {
    if (WakeFd >= 0)
        ::close(WakeFd);
}

void TPortMappingWork::Wake() {
    Changed.notify_all();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(WakeFd, &one, sizeof one);
}

void TPortMappingWork::Post(const QString& line) {
    // Dropped by Qt if the owner goes before it is delivered.
    if (TPortMapping* owner = Owner)
        QMetaObject::invokeMethod(
            owner, [owner, line] { owner->Report(line); }, Qt::QueuedConnection);
}

bool TPortMappingWork::RoleOver(unsigned role) const {
    return Quit || !Wanted || Role != role;
}

bool TPortMappingWork::Quitting(unsigned) const {
    return Quit;
}

bool TPortMappingWork::Locked(bool (TPortMappingWork::*test)(unsigned) const, unsigned role) {
    std::lock_guard<std::mutex> lock(Lock);
    return (this->*test)(role);
}

TWait TPortMappingWork::ForRole(unsigned role) {
    return TWait(
        WakeFd, [this, role] { return Locked(&TPortMappingWork::RoleOver, role); },
        [] { return RouterClock::time_point::max(); });
}

TWait TPortMappingWork::ForRenewal() {
    return TWait(
        WakeFd, [this] { return Locked(&TPortMappingWork::Quitting, 0); },
        [] { return RouterClock::time_point::max(); });
}

TWait TPortMappingWork::ForRemoval() {
    auto limit = [this] {
        std::lock_guard<std::mutex> lock(Lock);
        return Quit ? QuitBy : RouterClock::time_point::max();
    };
    return TWait(
        WakeFd, [limit] { return RouterClock::now() >= limit(); }, limit);
}

bool TPortMappingWork::Due(const TState& s) const {
    return Quit || (Wanted && s.AskedRole != Role) ||
           (s.Mapped && (!Wanted || s.MappedRole != Role)) ||
           (s.Mapped && RouterClock::now() >= s.RenewAt);
}

// Under `lock`: the first request of the current server role.
void TPortMappingWork::Ask(TRouter& router, TState& s, std::unique_lock<std::mutex>& lock) {
    const unsigned role = Role;
    const int port = Port;
    s.AskedRole = role; // asked once per server role; the log says what to do
    lock.unlock();
    TOutcome outcome = router.Map(port, ForRole(role));
    lock.lock();
    s.MappedRole = role;
    if (outcome.Cancelled || RoleOver(role)) {
        // Whatever a request in flight may have added goes again; no word about it.
        s.Mapped = outcome.Mapped || router.MaybeMapped();
        if (!s.Mapped)
            router.Forget();
        s.RenewAt = RouterClock::now();
        return;
    }
    s.Mapped = outcome.Mapped;
    s.RenewAt = RouterClock::now() + std::chrono::seconds(outcome.RenewAfter);
    Post(outcome.Line);
}

void TPortMappingWork::Renew(TRouter& router, TState& s, std::unique_lock<std::mutex>& lock) {
    const unsigned role = Role;
    const int port = Port;
    lock.unlock();
    unsigned renewAfter = 0;
    const std::optional<QString> lost = router.Renew(port, ForRenewal(), renewAfter);
    lock.lock();
    s.RenewAt = RouterClock::now() + std::chrono::seconds(renewAfter);
    if (lost) {
        s.Mapped = router.Holds();
        if (Wanted && Role == role)
            Post(*lost);
    }
}

void TPortMappingWork::Run(std::shared_ptr<TPortMappingWork> work) {
    std::unique_lock<std::mutex> lock(work->Lock);
    TRouter router(work->Times);
    TState s;
    for (;;) {
        auto due = [&] { return work->Due(s); };
        if (s.Mapped)
            work->Changed.wait_until(lock, s.RenewAt, due);
        else
            work->Changed.wait(lock, due);
        if (work->Quit || (s.Mapped && (!work->Wanted || s.MappedRole != work->Role))) {
            // The role this mapping was for has ended.
            const int port = work->Port;
            lock.unlock();
            router.Unmap(port, work->ForRemoval());
            lock.lock();
            s.Mapped = false;
        } else if (work->Wanted && s.AskedRole != work->Role) {
            work->Ask(router, s, lock);
        } else if (s.Mapped) {
            work->Renew(router, s, lock);
        }
        if (work->Quit && !s.Mapped) {
            work->Done = true;
            work->Changed.notify_all();
            return;
        }
    }
}
