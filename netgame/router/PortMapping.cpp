#include "PortMapping.h"

#include "Texts.h"
#include "Worker.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

std::atomic<bool> MappingAllowed{true};
std::mutex TimesLock;
TPortMapping::TTimes AskedTimes;

} // namespace

TPortMapping::TPortMapping(QObject* parent)
    : QObject(parent), FWork(std::make_shared<TPortMappingWork>()) {
    FWork->Owner = this;
}

TPortMapping::~TPortMapping() {
    std::unique_lock<std::mutex> lock(FWork->Lock);
    FWork->Owner = nullptr;
    FWork->Quit = true;
    FWork->QuitBy = RouterClock::now() + std::chrono::milliseconds(CloseWaitMs);
    FWork->Wake();
    if (!FWork->Started)
        return;
    // The router may never answer: the worker gives up at QuitBy, and is not waited for longer.
    FWork->Changed.wait_until(lock, FWork->QuitBy + std::chrono::milliseconds(20),
                              [this] { return FWork->Done; });
}

void TPortMapping::Open(int port) {
    if (!Allowed() || FServing)
        return;
    FServing = port;
    if (FAsking)
        Ask(port);
    else
        Report(RouterText::NotAsked(port));
}

void TPortMapping::Ask(int port) {
    std::lock_guard<std::mutex> lock(FWork->Lock);
    if (FWork->Wanted)
        return;
    FWork->Wanted = true;
    ++FWork->Role;
    FWork->Port = port;
    if (!FWork->Started) {
        FWork->Started = true;
        FWork->Times = Times();
        std::thread(&TPortMappingWork::Run, FWork).detach();
    }
    FWork->Wake();
}

void TPortMapping::Close() {
    FServing = 0;
    std::lock_guard<std::mutex> lock(FWork->Lock);
    FWork->Wanted = false;
    FWork->Wake();
}

void TPortMapping::SetAsking(bool asking) {
    if (asking == FAsking)
        return;
    FAsking = asking;
    const int port = FServing;
    if (!port)
        return;
    if (asking) {
        Ask(port);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(FWork->Lock);
        FWork->Wanted = false;
        FWork->Wake();
    }
    Report(RouterText::NotAsked(port));
}

void TPortMapping::SetAllowed(bool allowed) {
    MappingAllowed = allowed;
}

bool TPortMapping::Allowed() {
    return MappingAllowed;
}

void TPortMapping::SetTimes(const TTimes& times) {
    std::lock_guard<std::mutex> lock(TimesLock);
    AskedTimes = times;
}

TPortMapping::TTimes TPortMapping::Times() {
    std::lock_guard<std::mutex> lock(TimesLock);
    return AskedTimes;
}

void TPortMapping::Report(const QString& line) {
    if (OnReport)
        OnReport(line);
}
