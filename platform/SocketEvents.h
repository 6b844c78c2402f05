// How the socket classes raise their notifications.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// Raises an object's notifications from the event loop, one per turn, never from inside an
// operation and never nested: while one of its handlers runs, also inside a modal box's loop,
// the next one waits until that handler has returned. A handler may delete the object or throw
// on its way to the application's error box.
class TEventSource : public QObject {
public:
    explicit TEventSource(QObject* owner) : QObject(owner) {}

protected:
    // Whether a notification is due, and raising the one due first; the one place each class
    // decides what comes next.
    virtual bool Due() const = 0;
    virtual void RaiseDue() = 0;

    // Asks for a turn of the event loop to raise what is due.
    void PostPump();

    // Calls `handler`; false when it destroyed the object.
    template <typename TSender>
    bool Raise(const std::function<void(TSender*, int)>& handler, TSender* sender, int error) {
        const auto call = handler; // a copy: the handler may destroy us, the slot with us
        if (!call)
            return true;
        QPointer<TEventSource> self(this);
        TRestore restore{self, FInEvent};
        FInEvent = true;
        call(sender, error);
        return bool(self);
    }

private:
    // Restores the flag also when the handler throws, and hands on what waited meanwhile.
    struct TRestore {
        QPointer<TEventSource>& Self;
        bool Outer;
        ~TRestore();
    };
    void Pump();

    bool FInEvent = false;
    bool FPumpPosted = false;
};
