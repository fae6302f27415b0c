#pragma once
// Synchronous publish–subscribe. An Event is held as a member by the object that posts
// it; listeners subscribe to any number of events. Post() calls every live listener on
// the posting thread, in subscription order, then deletes the payload.
//
// Event and listener may die in either order: they share a Connection record that
// either side can mark dead (listener null); the event sweeps dead records on its next
// post or at its destruction. The event creates and deletes the records.
//
// A listener may be destroyed on another thread while a post runs: its destructor
// waits for a call in progress to return (the record's lock), and no call starts after
// it. An event itself must be destroyed only when no other thread posts to it,
// subscribes to it or destroys one of its listeners.

#include "core/threading/CriticalSection.h"

#include <list>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::Events
{

class Listener;
class Event;

struct Connection
{
    Connection(Event* event, Listener* listener) : event(event), listener(listener) {}

    Event* event;
    Listener* listener;            // null once the link is dead
    Threads::CriticalSection lock; // held while the listener is called and while the link is cut
};

class Event
{
public:
    Event() = default;
    virtual ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    virtual void Subscribe(Listener* listener);
    virtual void SubscribeListener(Listener* listener); // same as Subscribe
    virtual void Unsubscribe(Listener* listener);
    virtual void UnsubscribeListener(Listener* listener); // same as Unsubscribe

    // Calls every live listener with the payload (may be null), then deletes the payload,
    // also when a listener throws (the exception goes on to the poster). A listener may
    // post this event again from inside its call on the same thread.
    void Post(Collections::KeyValues* payload = nullptr);

private:
    Threads::CriticalSection lock;
    std::list<Connection*> connections;
    // Posts running on the thread that holds the lock: a post nested in a listener's
    // call leaves dead records in place, since an outer post may be standing on one.
    int postDepth = 0;
};

} // namespace Korvane::Events
