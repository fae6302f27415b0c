/*
 * Tests a thread base class that calls a subclass's Step repeatedly. StepThread forwards each Step
 * to a supplied function. ErrorCatcher listens on an error event and takes ownership of the
 * Exception carried in the payload. The tests cover stepping, pausing, resuming and stopping, and
 * how a thrown error ends the thread and is either posted or kept.
 */
#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/events/Event.h"
#include "core/events/Listener.h"
#include "core/strings/String.h"
#include "core/threading/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using Korvane::Debug::Exception;

namespace
{

class StepThread : public Korvane::Threading::Thread
{
public:
    StepThread(std::function<void()> step, Korvane::Events::Event* errorEvent = nullptr)
        : Thread(errorEvent), step(std::move(step))
    {
    }
    ~StepThread() override { Stop(); }

protected:
    void Step() override { step(); }

private:
    std::function<void()> step;
};

struct ErrorCatcher
{
    std::atomic<Korvane::Collections::KeyValues*> seen{nullptr};
    std::u16string text;
    void OnError(Korvane::Events::Event*, Korvane::Collections::KeyValues* payload)
    {
        // The payload's pointer is an Exception this listener now owns, so the unique_ptr deletes
        // it once it is described.
        std::unique_ptr<Exception> error(static_cast<Exception*>(payload->PtrValue()));
        text = Exception::DescribeOrEmpty(error.get());
        // The atomic store comes after the text is written, so a test that sees seen non-null also
        // sees the text.
        seen = payload;
    }
    Korvane::Events::SmartTypeListener<ErrorCatcher> listener{this, &ErrorCatcher::OnError};
};

} // namespace

TEST(Thread, StepsUntilStoppedAndHoldsStillWhilePaused)
{
    std::atomic<int> steps{0};
    StepThread thread([&] { ++steps; });
    thread.Start();
    // Waits for three steps so the pause lands on a thread that is already stepping.
    while (steps < 3)
        std::this_thread::yield();
    thread.RequestPause(true);
    while (!thread.IsPaused())
        std::this_thread::yield();
    int pausedAt = steps;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(steps.load(), pausedAt);
    thread.RequestPause(false);
    // A new step after unpausing shows the thread resumed before it is stopped.
    while (steps == pausedAt)
        std::this_thread::yield();
    EXPECT_TRUE(thread.Stop(std::chrono::milliseconds(5000)));
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, AnErrorEndsTheThreadAndIsPostedOrKept)
{
    Korvane::Events::Event errorEvent;
    ErrorCatcher catcher;
    errorEvent.Subscribe(&catcher.listener);
    StepThread posting([] { throw new Exception(u"Step failed."); }, &errorEvent);
    posting.Start();
    while (posting.IsRunning()) // the error ends it
        std::this_thread::yield();
    ASSERT_NE(catcher.seen.load(), nullptr);
    // The posted exception wraps the thrown one under a "Fatal exception ended thread." entry.
    EXPECT_EQ(catcher.text, u"- <Exception>:\n  Fatal exception ended thread.\n\n- <Exception>:\n  Step failed.");

    // A non-Exception throw with no error event is kept as an "Unknown error" exception.
    StepThread keeping([] { throw 1; });
    keeping.Start();
    while (keeping.IsRunning())
        std::this_thread::yield();
    std::unique_ptr<Exception> kept(keeping.TakeError());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetMessage(), u"Unknown error ended thread.");
    // TakeError hands the error over once, so a second call returns null.
    EXPECT_EQ(keeping.TakeError(), nullptr);
}
