#pragma once
// Listeners of events. SmartListener keeps any number of connections; SingleListener
// at most one (subscribing it to a second event silently leaves the first). Both mark
// their connections dead when destroyed. The typed templates call a member function of
// a target object, which embeds the listener and constructs it with itself:
//
//     Events::SmartTypeListener<TaskManager> quitListener{this, &TaskManager::OnQuit};
//
// A class that implements Invoke must call Disconnect(nullptr) in its own destructor
// (the templates do): once the destructor has passed on to the base classes, a post on
// another thread could otherwise call a listener that is half destroyed.

#include "core/events/Event.h"

#include <vector>

namespace Korvane::Events
{

class Listener
{
public:
    virtual ~Listener() = default;

    virtual void Connected(Connection* connection) = 0;
    virtual void Invoke(Event* event, Collections::KeyValues* payload) = 0;
    virtual void Receive(Event* event, Collections::KeyValues* payload) { Invoke(event, payload); }
    // Cuts the links to `event`, or to every event when null.
    virtual void Disconnect(Event* event) = 0;

protected:
    Threads::CriticalSection lock;
};

class SmartListener : public Listener
{
public:
    ~SmartListener() override;
    void Connected(Connection* connection) override;
    void Disconnect(Event* event) override;

private:
    std::vector<Connection*> connections;
};

class SingleListener : public Listener
{
public:
    ~SingleListener() override;
    void Connected(Connection* connection) override;
    void Disconnect(Event* event) override;

private:
    Connection* connection = nullptr;
};

template <typename T> class SmartTypeListener : public SmartListener
{
public:
    using Handler = void (T::*)(Event*, Collections::KeyValues*);
    SmartTypeListener(T* target, Handler handler) : target(target), handler(handler) {}
    ~SmartTypeListener() override { Disconnect(nullptr); }
    void Invoke(Event* event, Collections::KeyValues* payload) override
    {
        (target->*handler)(event, payload);
    }

private:
    T* target;
    Handler handler;
};

template <typename T> class SingleTypeListener : public SingleListener
{
public:
    using Handler = void (T::*)(Event*, Collections::KeyValues*);
    SingleTypeListener(T* target, Handler handler) : target(target), handler(handler) {}
    ~SingleTypeListener() override { Disconnect(nullptr); }
    void Invoke(Event* event, Collections::KeyValues* payload) override
    {
        (target->*handler)(event, payload);
    }

private:
    T* target;
    Handler handler;
};

} // namespace Korvane::Events
