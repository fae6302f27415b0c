#include "core/collections/KeyValues.h"
#include "core/events/Event.h"
#include "core/events/Listener.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Korvane::Collections::KeyValues;
using namespace Korvane::Events;

namespace
{

// A payload that reports its deletion.
struct TrackedPayload : KeyValues
{
    explicit TrackedPayload(bool& deleted) : KeyValues("Payload"), deleted(deleted) {}
    ~TrackedPayload() override { deleted = true; }
    bool& deleted;
};

// A target object that embeds its listener, as the engine's classes do.
struct Recorder
{
    std::vector<std::string> calls;
    std::string label;
    bool payloadAliveDuringCall = false;
    const bool* payloadDeleted = nullptr;

    void OnEvent(Event*, KeyValues* payload)
    {
        calls.push_back(label + (payload ? ":" + std::to_string(payload->IntOf("Value", -1)) : ""));
        if (payloadDeleted)
            payloadAliveDuringCall = !*payloadDeleted;
    }
};

struct SmartRecorder : Recorder
{
    SmartTypeListener<Recorder> listener{this, &Recorder::OnEvent};
};

struct SingleRecorder : Recorder
{
    SingleTypeListener<Recorder> listener{this, &Recorder::OnEvent};
};

// Counts the Disconnect calls an event makes on it.
struct CountingListener : SmartTypeListener<Recorder>
{
    using SmartTypeListener::SmartTypeListener;
    void Disconnect(Event* event) override
    {
        if (event)
            disconnectsFromEvents.push_back(event);
        SmartTypeListener::Disconnect(event);
    }
    std::vector<Event*> disconnectsFromEvents;
};

TEST(Events, PostCallsListenersInSubscriptionOrderOnce)
{
    Event event;
    std::vector<std::string> order;
    SmartRecorder first, second;
    first.label = "first";
    second.label = "second";
    event.Subscribe(&first.listener);
    event.SubscribeListener(&second.listener);
    event.Subscribe(&first.listener);

    auto* payload = new KeyValues("Payload");
    payload->SetInt("Value", 7);
    event.Post(payload);
    event.Post();
    EXPECT_EQ(first.calls, (std::vector<std::string>{"first:7", "first"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"second:7", "second"}));

    event.Unsubscribe(&first.listener);
    event.Post();
    EXPECT_EQ(first.calls.size(), 2u);
    EXPECT_EQ(second.calls.size(), 3u);

    // A listener that left may subscribe again.
    event.UnsubscribeListener(&second.listener);
    event.Subscribe(&second.listener);
    event.Post();
    EXPECT_EQ(second.calls.size(), 4u);
}

TEST(Events, PayloadIsDeletedAfterTheLastListener)
{
    bool deleted = false;
    {
        Event event;
        SmartRecorder recorder;
        recorder.payloadDeleted = &deleted;
        event.Subscribe(&recorder.listener);
        event.Post(new TrackedPayload(deleted));
        EXPECT_TRUE(recorder.payloadAliveDuringCall);
        EXPECT_TRUE(deleted);
    }

    deleted = false;
    Event lonely;
    lonely.Post(new TrackedPayload(deleted));
    EXPECT_TRUE(deleted) << "also without listeners";

    // A listener that throws: the exception reaches the poster and the payload is
    // still deleted.
    struct Thrower
    {
        void OnEvent(Event*, KeyValues*) { throw std::runtime_error("listener failed"); }
    } thrower;
    SmartTypeListener<Thrower> throwing(&thrower, &Thrower::OnEvent);
    Event failing;
    failing.Subscribe(&throwing);
    deleted = false;
    EXPECT_THROW(failing.Post(new TrackedPayload(deleted)), std::runtime_error);
    EXPECT_TRUE(deleted);
    failing.Unsubscribe(&throwing);
    EXPECT_NO_THROW(failing.Post()) << "the event stays usable";
}

TEST(Events, DestroyedListenersAreSweptFromEveryEvent)
{
    Event first, second;
    SmartRecorder survivor;
    survivor.label = "survivor";
    first.Subscribe(&survivor.listener);
    {
        SmartRecorder doomed;
        first.Subscribe(&doomed.listener);
        second.Subscribe(&doomed.listener);
        first.Post();
        EXPECT_EQ(doomed.calls.size(), 1u);
    }
    // Calls nobody that is gone (the sanitizer builds catch a call into freed memory).
    first.Post();
    second.Post();
    EXPECT_EQ(survivor.calls.size(), 2u);

    SingleRecorder single;
    {
        Event shortLived;
        shortLived.Subscribe(&single.listener);
    }
    first.Subscribe(&single.listener);
    first.Post();
    EXPECT_EQ(single.calls.size(), 1u);
}

TEST(Events, DestroyingAnEventDisconnectsOnlyThatEvent)
{
    Recorder target;
    CountingListener listener(&target, &Recorder::OnEvent);
    Event kept;
    kept.Subscribe(&listener);
    Event* doomed = new Event;
    doomed->Subscribe(&listener);
    doomed->Post();
    delete doomed;
    EXPECT_EQ(listener.disconnectsFromEvents, std::vector<Event*>{doomed});

    kept.Post();
    EXPECT_EQ(target.calls.size(), 2u) << "the listener stays connected to its other events";
}

TEST(Events, SingleListenerMovesToItsNewestEvent)
{
    Event first, second;
    SingleRecorder recorder;
    first.Subscribe(&recorder.listener);
    second.Subscribe(&recorder.listener);
    first.Post();
    EXPECT_TRUE(recorder.calls.empty());
    second.Post();
    EXPECT_EQ(recorder.calls.size(), 1u);

    // Unsubscribing from an event it already left changes nothing.
    first.Unsubscribe(&recorder.listener);
    second.Post();
    EXPECT_EQ(recorder.calls.size(), 2u);

    // Back to the first event, which still holds the old dead record.
    first.Subscribe(&recorder.listener);
    first.Post();
    second.Post();
    EXPECT_EQ(recorder.calls.size(), 3u);
}

// Listeners that post, unsubscribe and subscribe from inside their own call.
TEST(Events, ListenersMayReenterTheirEvent)
{
    struct Reentrant
    {
        Event* event = nullptr;
        int depth = 0;
        int calls = 0;
        SmartTypeListener<Reentrant> listener{this, &Reentrant::OnEvent};
        SmartRecorder* toDrop = nullptr;

        void OnEvent(Event*, KeyValues*)
        {
            ++calls;
            if (toDrop)
            {
                // Leaves during the post and posts again: the nested post must not
                // sweep the record the outer post is standing on.
                event->Unsubscribe(&toDrop->listener);
                event->Unsubscribe(&listener);
                toDrop = nullptr;
                event->Post();
                event->Subscribe(&listener);
                return;
            }
            if (depth++ < 2)
                event->Post();
        }
    };

    Event event;
    Reentrant reentrant;
    reentrant.event = &event;
    event.Subscribe(&reentrant.listener);
    event.Post();
    EXPECT_EQ(reentrant.calls, 3);

    SmartRecorder dropped;
    event.Subscribe(&dropped.listener);
    reentrant.toDrop = &dropped;
    event.Post();
    EXPECT_TRUE(dropped.calls.empty());
    // Re-subscribed during the post, it joined the end of the list and was called again.
    EXPECT_EQ(reentrant.calls, 5);
    event.Post();
    EXPECT_EQ(reentrant.calls, 6);
}

// Listeners die on their own threads while other threads post to the events they
// listen to; run under ThreadSanitizer by the tsan build. A listener's destructor waits
// for a call in progress and no call starts after it, so once both listeners of a target
// are gone the target is never called again (and freeing it races with nothing).
TEST(Events, ListenersDieWhilePostsRunOnOtherThreads)
{
    std::atomic<int> lateCalls{0};
    struct Target
    {
        std::atomic<int>* lateCalls;
        std::atomic<int> calls{0};
        std::atomic<bool> closed{false};
        void OnEvent(Event*, KeyValues* payload)
        {
            if (closed.load())
                lateCalls->fetch_add(1);
            calls.fetch_add(payload ? payload->IntOf("Value", 1) : 1);
        }
    };
    struct Owner
    {
        explicit Owner(std::atomic<int>* lateCalls) : target{lateCalls} {}
        Target target;
        std::unique_ptr<SmartTypeListener<Target>> smart =
            std::make_unique<SmartTypeListener<Target>>(&target, &Target::OnEvent);
        std::unique_ptr<SingleTypeListener<Target>> single =
            std::make_unique<SingleTypeListener<Target>>(&target, &Target::OnEvent);
    };

    constexpr int EventCount = 3;
    constexpr int PosterCount = 2;
    constexpr int DyingThreads = 2;
    constexpr int Generations = 150;
    Event events[EventCount];
    std::atomic<bool> stop{false};
    std::atomic<long> posts{0};

    std::vector<std::thread> posters;
    for (int p = 0; p < PosterCount; ++p)
        posters.emplace_back(
            [&, p]
            {
                for (int i = 0; !stop.load(); ++i)
                {
                    KeyValues* payload = nullptr;
                    if (i % 2)
                    {
                        payload = new KeyValues("Payload");
                        payload->SetInt("Value", 1);
                    }
                    events[(i + p) % EventCount].Post(payload);
                    posts.fetch_add(1);
                }
            });

    std::vector<std::thread> dying;
    for (int d = 0; d < DyingThreads; ++d)
        dying.emplace_back(
            [&, d]
            {
                for (int generation = 0; generation < Generations; ++generation)
                {
                    auto owner = std::make_unique<Owner>(&lateCalls);
                    for (Event& event : events)
                        event.Subscribe(owner->smart.get());
                    events[(generation + d) % EventCount].Subscribe(owner->single.get());
                    // Live long enough for some posts to arrive, then die amid them, the
                    // two kinds in either order.
                    while (owner->target.calls.load() < 2)
                        std::this_thread::yield();
                    if (generation % 3 == 0)
                        events[generation % EventCount].Unsubscribe(owner->smart.get());
                    if (generation % 2)
                        owner->smart.reset();
                    owner->single.reset();
                    owner->smart.reset();
                    owner->target.closed.store(true);
                    owner.reset();
                }
            });

    for (std::thread& thread : dying)
        thread.join();
    stop.store(true);
    for (std::thread& thread : posters)
        thread.join();

    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_GT(posts.load(), 0);
    // Every record left behind is dead; posting sweeps them and calls nobody.
    for (Event& event : events)
        event.Post();
}

} // namespace
