/*
 * Implements the listener side of connections: each listener tracks the records that events handed
 * it, and cuts them by nulling their listener under the record's lock. SmartListener keeps a list
 * and cuts by event or all at once; SingleListener keeps one record and cuts the old one when a
 * new one arrives. The destructors cut every link, so events skip the listener from then on.
 */
#include "core/events/Listener.h"

#include <algorithm>

namespace Korvane::Events
{

namespace
{

// Marks a record dead under its lock, which waits for a call in progress on it.
void Cut(Connection* connection)
{
    Threads::Guard recordGuard(connection->lock);
    connection->listener = nullptr;
}

} // namespace

SmartListener::~SmartListener()
{
    Disconnect(nullptr);
}

void SmartListener::Connected(Connection* connection)
{
    Threads::Guard guard(lock);
    connections.push_back(connection);
}

void SmartListener::Disconnect(Event* event)
{
    Threads::Guard guard(lock);
    auto cut = std::remove_if(connections.begin(), connections.end(),
                              [event](Connection* connection)
                              {
                                  // A null event matches every record, which is how the
                                  // destructors cut all links at once.
                                  if (event && connection->event != event)
                                      return false;
                                  Cut(connection);
                                  return true;
                              });
    connections.erase(cut, connections.end());
}

SingleListener::~SingleListener()
{
    Disconnect(nullptr);
}

void SingleListener::Connected(Connection* newConnection)
{
    Threads::Guard guard(lock);
    if (connection && connection != newConnection)
        Cut(connection);
    connection = newConnection;
}

void SingleListener::Disconnect(Event* event)
{
    Threads::Guard guard(lock);
    if (connection && (!event || connection->event == event))
    {
        Cut(connection);
        connection = nullptr;
    }
}

} // namespace Korvane::Events
