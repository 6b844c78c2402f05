// The worker thread that schedules the router's conversations: one request per server role,
// the renewals, and the removal when the role or the program ends.
#pragma once

#include "PortMapping.h"
#include "Wait.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class TRouter;

// Shared by the window's side and the worker thread, which may outlive the window.
struct TPortMappingWork {
    std::mutex Lock;
    std::condition_variable Changed;
    int WakeFd; // breaks the worker's waits
    bool Wanted = false;
    unsigned Role = 0; // counts the server roles, so a quick switch is seen as a new role
    int Port = 0;
    TPortMapping::TTimes Times;
    bool Quit = false;
    RouterClock::time_point QuitBy{}; // when the worker gives up removing what it holds
    bool Done = false;                // the worker has ended
    TPortMapping* Owner = nullptr;    // null once the owner has gone
    bool Started = false;

    TPortMappingWork();
    ~TPortMappingWork();

    // Under Lock.
    void Wake();
    // Under Lock: hands a line to the owner's thread, if there still is an owner.
    void Post(const QString& line);

    // A search and a first request belong to one server role, which may end at any moment.
    TWait ForRole(unsigned role);
    // A renewal gives way to the program's end, which removes the mapping instead.
    TWait ForRenewal();
    // A removal runs to its end, unless the program ends and its time is up.
    TWait ForRemoval();

    static void Run(std::shared_ptr<TPortMappingWork> work);

private:
    // What the worker holds between its steps, under Lock.
    struct TState {
        bool Mapped = false;
        unsigned MappedRole = 0, AskedRole = 0;
        RouterClock::time_point RenewAt{};
    };
    bool Due(const TState& s) const;
    void Ask(TRouter& router, TState& s, std::unique_lock<std::mutex>& lock);
    void Renew(TRouter& router, TState& s, std::unique_lock<std::mutex>& lock);
    bool Locked(bool (TPortMappingWork::*test)(unsigned) const, unsigned role);
    bool RoleOver(unsigned role) const;
    bool Quitting(unsigned) const;
};
