#pragma once
// Synchronous publish–subscribe. An Event is held as a member by the object that posts
// it; listeners subscribe to any number of events. Post() calls every live listener on
// the posting thread, in subscription order, then deletes the payload.
//
// Event and listener may die in either order: they share a Connection record that
// either side can mark dead (listener null); the event sweeps dead records on its next
// post or at its destruction. The event creates and deletes the records.

#include "core/threads/CriticalSection.h"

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
    Event* event;
    Listener* listener; // null once the link is dead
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

    // Calls every live listener with the payload (may be null), then deletes the payload.
    void Post(Collections::KeyValues* payload = nullptr);

private:
    Threads::CriticalSection lock;
    std::list<Connection*> connections;
};

} // namespace Korvane::Events
