/*
 * Keeps the event's side of its links: one heap Connection record per subscribed listener, created
 * and deleted only here. Subscribe adds a record and hands it to the listener, Unsubscribe lets
 * the listener cut it, Post calls each live record's listener and sweeps dead records, and the
 * destructor tells each linked listener to forget this event. The event lock is taken before any
 * record's lock.
 */
#include "core/events/Event.h"

#include "core/collections/KeyValues.h"
#include "core/events/Listener.h"

#include <memory>

namespace Korvane::Events
{

namespace
{

bool IsLinkedTo(Connection* connection, const Listener* listener)
{
    // The record's lock is needed because a listener may cut the record on another thread at the
    // same time.
    Threads::Guard recordGuard(connection->lock);
    return connection->listener == listener;
}

} // namespace

Event::~Event()
{
    Threads::Guard guard(lock);
    for (Connection* connection : connections)
    {
        Listener* listener = nullptr;
        {
            Threads::Guard recordGuard(connection->lock);
            listener = connection->listener;
        }
        // The listener drops its record of this event; its other links stay.
        if (listener)
            listener->Disconnect(this);
        // The listener has already cut and forgotten the record, so deleting it here leaves no
        // listener holding a freed pointer.
        delete connection;
    }
    connections.clear();
}

void Event::Subscribe(Listener* listener)
{
    if (!listener)
        return;
    Threads::Guard guard(lock);
    // A dead record has a null listener and never matches, so a listener that unsubscribed can
    // subscribe again and gets a new record.
    for (Connection* connection : connections)
        if (IsLinkedTo(connection, listener))
            return;
    Connection* connection = new Connection(this, listener);
    connections.push_back(connection);
    listener->Connected(connection);
}

void Event::SubscribeListener(Listener* listener)
{
    Subscribe(listener);
}

void Event::Unsubscribe(Listener* listener)
{
    if (listener)
        listener->Disconnect(this);
}

void Event::UnsubscribeListener(Listener* listener)
{
    Unsubscribe(listener);
}

void Event::Post(Collections::KeyValues* payload)
{
    Threads::Guard guard(lock);
    // The payload is the event's from here on, whatever a listener does; it is deleted
    // after the last listener has returned, still under the event lock.
    const std::unique_ptr<Collections::KeyValues> ownedPayload(payload);

    struct DepthCount
    {
        int& depth;
        explicit DepthCount(int& depth) : depth(depth) { ++depth; }
        ~DepthCount() { --depth; }
    } depthCount(postDepth);

    for (auto position = connections.begin(); position != connections.end();)
    {
        Connection* connection = *position;
        {
            Threads::Guard recordGuard(connection->lock);
            if (connection->listener)
            {
                // The record lock stays held during the call, so a listener destroyed on another
                // thread waits in Cut until this call returns.
                connection->listener->Receive(this, payload);
                ++position;
                continue;
            }
        }
        // Only the outermost post erases: at depth 2 a nested post skips dead records so the outer
        // loop's iterator stays valid.
        if (postDepth == 1)
        {
            delete connection;
            position = connections.erase(position);
        }
        else
            ++position;
    }
}

} // namespace Korvane::Events
