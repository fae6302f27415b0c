// Consumers connect and destroy their nodes on worker threads while the main thread
// emits into the same entry ports. Run under ThreadSanitizer too (build with
// CORVELLE_SANITIZE=thread).

#include "platform/input/builder/Port.h"
#include "platform/input/cursor/Single.h"
#include "platform/input/cursor/SingleAdditiveMemory.h"
#include "platform/input/keys/Memory.h"
#include "platform/input/keys/Normal.h"
#include "platform/input/keys/PressedList.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace Korvane::Input;

namespace
{
constexpr int RecordCount = 20000;
constexpr int ConsumerChains = 300; // chains made and destroyed while records flow, at least

// Expects the numbers in x to arrive one after the other without a gap or a repeat, and
// nothing once its destruction has begun.
class SequenceChecker final : public Cursor::Node
{
public:
    SequenceChecker() : input(AddInput(Builder::RecordType::Cursor)) {}
    ~SequenceChecker() override
    {
        Disconnect();
        alive = false;
    }
    void Process(Builder::Port&, const CursorRecord& record) override
    {
        if (!alive)
            ++afterDestruction;
        int number = int(record.x);
        if (last != 0 && number != last + 1)
            ++gaps;
        last = number;
        received.fetch_add(1);
    }
    Builder::Port& Input() { return input; }

    std::atomic<int> received{0};
    int last = 0; // only touched by deliveries, which one link lock serialises
    int gaps = 0;
    static std::atomic<int> afterDestruction;

private:
    Builder::Port& input;
    std::atomic<bool> alive{true};
};

std::atomic<int> SequenceChecker::afterDestruction{0};
} // namespace

TEST(InputGraphConcurrency, ConnectEmitAndDestroyOnDifferentThreads)
{
    Cursor::Single cursorEntry;
    Keys::Normal keyEntry;
    SequenceChecker permanent;
    Builder::Connect(cursorEntry.Output(), permanent.Input());
    std::atomic<bool> emitting{true};
    std::atomic<int> checkedGaps{0}, consumersMade{0};

    // Each consumer thread keeps making short-lived chains on the entry ports: a relay
    // with a checker behind it (destroyed in either order, mid-delivery), a summing
    // memory, a key table and a text list, reading them while records flow.
    auto consume = [&](bool relayFirst)
    {
        while (emitting)
        {
            auto relay = std::make_unique<Cursor::Single>();
            auto checker = std::make_unique<SequenceChecker>();
            Cursor::SingleAdditiveMemory sum;
            Keys::Memory table;
            Keys::PressedList text;
            Builder::Connect(cursorEntry.Output(), relay->Input());
            Builder::Connect(relay->Output(), checker->Input());
            Builder::Connect(sum.Input(), cursorEntry.Output());
            Builder::Connect(keyEntry.Output(), table.Input());
            Builder::Connect(keyEntry.Output(), text.Input());
            for (int spin = 0; spin < 1000 && checker->received < 3 && emitting; ++spin)
                std::this_thread::yield();
            sum.Take();
            for (const KeyRecord& entry : table.Snapshot())
                EXPECT_TRUE(entry.transition <= KeyState::ChangedUp && entry.transition != 2);
            text.TakeText();
            if (relayFirst)
                relay.reset();
            int gaps = checker->gaps;
            checker.reset();
            checkedGaps += gaps;
            ++consumersMade;
        }
    };

    std::thread first(consume, true), second(consume, false);
    int emitted = 0;
    for (int number = 1; number <= RecordCount || consumersMade < ConsumerChains; ++number)
    {
        emitted = number;
        CursorRecord record{float(number), 0, 0, 0};
        cursorEntry.Accept(cursorEntry.Input(), &record);
        KeyRecord key;
        key.code = std::uint16_t('A' + number % 26);
        key.transition = number % 3 ? KeyState::Pressed : KeyState::Released;
        keyEntry.Accept(keyEntry.Input(), &key);
    }
    emitting = false;
    first.join();
    second.join();

    EXPECT_EQ(permanent.received, emitted) << "every record reached the node connected throughout";
    EXPECT_EQ(permanent.gaps, 0);
    EXPECT_EQ(checkedGaps, 0) << "a live link was skipped or delivered twice";
    EXPECT_EQ(SequenceChecker::afterDestruction, 0);

    // Every short-lived node is gone: one more record frees their dead links.
    CursorRecord last{float(emitted + 1), 0, 0, 0};
    cursorEntry.Accept(cursorEntry.Input(), &last);
    EXPECT_EQ(cursorEntry.Output().LinkCount(), 1u);
}
