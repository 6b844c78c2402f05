#include "SocketEvents.h"

TEventSource::TRestore::~TRestore() {
    if (!Self)
        return;
    Self->FInEvent = Outer;
    if (!Outer && Self->Due())
        Self->PostPump();
}

void TEventSource::PostPump() {
    if (FPumpPosted)
        return;
    FPumpPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { Pump(); }, Qt::QueuedConnection);
}

void TEventSource::Pump() {
    FPumpPosted = false;
    if (FInEvent)
        return; // the running handler posts again when it returns
    QPointer<TEventSource> self(this);
    if (Due())
        RaiseDue();
    if (self && Due())
        PostPump();
}
