/*
 * Checks the input graph's nodes and links without any device. Key and Send push one key record
 * into a Keys::Normal entry node, whose output links pass it on. Logger records delivery order in
 * a shared log, and ExpectAssertion expects a failed assertion to be thrown as a string. The tests
 * cover delivery order, dead links left by destroyed nodes, Connect's checks, pass-through nodes,
 * the key memory's state table driven by scripts, the pressed-character list and the cursor
 * memories.
 */
#include "core/strings/String.h"
#include "platform/input/builder/Port.h"
#include "platform/input/cursor/Double.h"
#include "platform/input/cursor/Single.h"
#include "platform/input/cursor/SingleAdditiveMemory.h"
#include "platform/input/cursor/SingleMemory.h"
#include "platform/input/keys/Memory.h"
#include "platform/input/keys/Normal.h"
#include "platform/input/keys/PressedList.h"
#include "tests/platform/input/InputTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Korvane::Input;
using Korvane::Input::Testing::CursorRecorder;
using Korvane::Input::Testing::KeyRecorder;

namespace
{
KeyRecord Key(std::uint16_t code, std::uint8_t transition)
{
    KeyRecord record;
    record.code = code;
    record.transition = transition;
    return record;
}

void Send(Keys::Normal& node, const KeyRecord& record)
{
    // Accepting on the node's own input sends the record on through its output links.
    node.Accept(node.Input(), &record);
}

// A key node that writes its name into a log shared with other nodes, to see the order
// of deliveries.
class Logger final : public Keys::Node
{
public:
    // The log is held by reference and must outlive the logger; the test declares it first so it
    // is destroyed last.
    Logger(std::string name, std::vector<std::string>& log)
        : name(std::move(name)), log(log), input(AddInput(Builder::RecordType::Key))
    {
    }
    ~Logger() override { Disconnect(); }
    void Process(Builder::Port&, const KeyRecord&) override { log.push_back(name); }
    Builder::Port& Input() { return input; }

private:
    std::string name;
    std::vector<std::string>& log;
    Builder::Port& input;
};

template <typename Action> void ExpectAssertion(Action action)
{
    // A failed assertion arrives as a heap-allocated WString pointer, which is owned and deleted
    // here. If the action returns normally, the test fails.
    try
    {
        action();
        ADD_FAILURE() << "no assertion";
    }
    catch (Korvane::Strings::WString* text)
    {
        std::unique_ptr<Korvane::Strings::WString> owned(text);
        EXPECT_NE(owned->GetView().find(u"Fatal Assertion failed"), std::u16string_view::npos);
    }
}
} // namespace

TEST(InputGraph, LinksDeliverInTheOrderTheyWereMadeAndEveryLinkOnce)
{
    std::vector<std::string> log;
    Keys::Normal entry;
    Logger first("first", log), second("second", log);
    Builder::Connect(entry.Output(), first.Input());
    Builder::Connect(second.Input(), entry.Output()); // either order of arguments
    // The duplicate link is kept. Deliveries follow the order in which links were made, so first
    // is reached twice.
    Builder::Connect(entry.Output(), first.Input());  // a second link to the same port

    Send(entry, Key('A', KeyState::Pressed));
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first"}));
}

TEST(InputGraph, ADestroyedNodeLeavesDeadLinksThatTheOtherEndFrees)
{
    Keys::Normal entry;
    auto gone = std::make_unique<KeyRecorder>();
    KeyRecorder stays;
    Builder::Connect(entry.Output(), gone->Input());
    Builder::Connect(entry.Output(), stays.Input());
    gone.reset();
    EXPECT_EQ(entry.Output().LinkCount(), 2u) << "the dead link waits for the next emission";

    Send(entry, Key('B', KeyState::Pressed));
    EXPECT_EQ(stays.Records(), (std::vector<KeyRecord>{Key('B', KeyState::Pressed)}))
        << "the link after the dead one is still delivered to";
    // The emission dropped the dead link, leaving only the one to stays.
    EXPECT_EQ(entry.Output().LinkCount(), 1u);

    // The source going first leaves the dead link with the target, which frees it when
    // it goes (a leak or a double free shows under the address sanitizer).
    auto source = std::make_unique<Keys::Normal>();
    KeyRecorder orphan;
    Builder::Connect(source->Output(), orphan.Input());
    source.reset();
    EXPECT_EQ(orphan.Input().LinkCount(), 1u);
}

TEST(InputGraph, ConnectJoinsOnlyAnOutputToAnInputOfTheSameRecordType)
{
    Keys::Normal first, second;
    CursorRecorder cursorRecorder;
    ExpectAssertion([&] { Builder::Connect(first.Input(), second.Input()); });
    ExpectAssertion([&] { Builder::Connect(first.Output(), second.Output()); });
    ExpectAssertion([&] { Builder::Connect(first.Output(), cursorRecorder.Input()); });
    // None of the refused Connect calls leaves a link behind.
    EXPECT_EQ(first.Output().LinkCount(), 0u);
}

TEST(InputGraph, PassThroughNodesForwardEachInputToItsOwnOutput)
{
    Cursor::Double entry;
    Cursor::Single relay;
    CursorRecorder absolute, relative;
    Builder::Connect(entry.OutputA(), absolute.Input());
    Builder::Connect(entry.OutputB(), relay.Input());
    Builder::Connect(relay.Output(), relative.Input());

    // Double keeps its channels apart: InputA goes to OutputA and InputB to OutputB.
    CursorRecord position{10, 20, 0, 0}, movement{0, -3, 0, 0};
    entry.Accept(entry.InputA(), &position);
    entry.Accept(entry.InputB(), &movement);
    EXPECT_EQ(absolute.Records(), std::vector<CursorRecord>{position});
    EXPECT_EQ(relative.Records(), std::vector<CursorRecord>{movement});

    // A node with nothing on its output drops the record.
    Keys::Normal unconnected;
    Send(unconnected, Key('C', KeyState::Pressed));
}

// Key events and snapshots in a script: "A+" key A goes down, "A-" it goes up, "|" a
// snapshot. Each snapshot is written as its entries, "A4 B3".
struct KeyScript
{
    const char* name;
    const char* events;
    std::vector<std::string> snapshots;
};

// Lets gtest print a parameter as its event script.
void PrintTo(const KeyScript& script, std::ostream* out)
{
    *out << script.events;
}

class KeyMemoryTable : public testing::TestWithParam<KeyScript>
{
};

TEST_P(KeyMemoryTable, SnapshotsFollowTheStateTable)
{
    Keys::Normal entry;
    Keys::Memory memory;
    Builder::Connect(entry.Output(), memory.Input());

    std::vector<std::string> snapshots;
    std::istringstream events(GetParam().events);
    std::string token;
    // A token is either | or a key letter followed by + for Pressed or any other character for
    // Released.
    while (events >> token)
    {
        if (token == "|")
        {
            std::string text;
            // Each entry is written as its code as a character followed by its transition as a
            // number; for example, code 'A' with 4 gives A4.
            for (const KeyRecord& entryRecord : memory.Snapshot())
                text += (text.empty() ? "" : " ") + std::string(1, char(entryRecord.code)) +
                        std::to_string(entryRecord.transition);
            snapshots.push_back(text);
        }
        else
            Send(entry, Key(std::uint16_t(token[0]),
                            token[1] == '+' ? KeyState::Pressed : KeyState::Released));
    }
    EXPECT_EQ(snapshots, GetParam().snapshots);
}

// Traced from the rows: a key that goes down and up within one snapshot shows 0 and then
// disappears. A key that went down since the last snapshot shows 4, and while still held it shows
// 3 in later snapshots, even with repeated downs. A lone release shows 5. Entries keep the order
// in which their keys first changed.
INSTANTIATE_TEST_SUITE_P(
    InputGraph, KeyMemoryTable,
    testing::Values(
        KeyScript{"Clicked", "A+ A- | |", {"A0", ""}},
        KeyScript{"HeldWithAutoRepeat", "A+ | A+ A+ | | A- | |", {"A4", "A3", "A3", "A5", ""}},
        KeyScript{"Repressed", "A+ | A- A+ | |", {"A4", "A1", "A3"}},
        KeyScript{"LoneRelease", "A- | |", {"A5", ""}},
        KeyScript{"ChangedDown", "A+ A- A+ | |", {"A6", "A3"}},
        KeyScript{"ChangedUp", "A+ A- A+ A- | |", {"A7", ""}},
        KeyScript{"ChangedUpFromHeld", "A+ | A- A+ A- | |", {"A4", "A7", ""}},
        KeyScript{"KeysKeepTheirOrder", "A+ B+ A- C- | |", {"A0 B4 C5", "B3"}}),
    [](const testing::TestParamInfo<KeyScript>& info) { return std::string(info.param.name); });

TEST(InputGraph, PressedListGathersTheCodesOfDownsOnly)
{
    Keys::Normal characters;
    Keys::PressedList text;
    Builder::Connect(characters.Output(), text.Input());

    EXPECT_EQ(text.TakeText(), u"") << "taking from an empty list";
    for (char16_t unit : std::u16string(u"hé\u20AC"))
        Send(characters, Key(unit, KeyState::Pressed));
    // Releases add nothing, while any pressed code, 127 included, is appended as one UTF-16 unit.
    Send(characters, Key(u'x', KeyState::Released));
    Send(characters, Key(127, KeyState::Pressed));

    // PeekText leaves the text in place, TakeText returns it and empties the list, and ClearText
    // discards y without returning it.
    EXPECT_EQ(text.PeekText(), u"hé\u20AC\x7F");
    EXPECT_EQ(text.TakeText(), u"hé\u20AC\x7F");
    EXPECT_EQ(text.PeekText(), u"");
    Send(characters, Key(u'y', KeyState::Pressed));
    text.ClearText();
    EXPECT_EQ(text.TakeText(), u"");
}

TEST(InputGraph, CursorMemoriesKeepTheLastValueOrTheSumUntilTaken)
{
    Cursor::Double entry;
    Cursor::SingleMemory position;
    Cursor::SingleAdditiveMemory movement;
    Builder::Connect(entry.OutputA(), position.Input());
    Builder::Connect(entry.OutputB(), movement.Input());

    CursorRecord first{10, 20, 0, 0}, second{30, 40, 0, 0};
    entry.Accept(entry.InputA(), &first);
    entry.Accept(entry.InputA(), &second);
    // Peek keeps returning the latest position, and Take returns it and leaves a zero record.
    EXPECT_EQ(position.Peek(), (CursorRecord{30, 40, 0, 0}));
    EXPECT_EQ(position.Peek(), (CursorRecord{30, 40, 0, 0}));
    EXPECT_EQ(position.Take(), (CursorRecord{30, 40, 0, 0}));
    EXPECT_EQ(position.Peek(), (CursorRecord{}));

    for (CursorRecord step :
         {CursorRecord{3, 0, 0, 0}, CursorRecord{2, 0, 0, 0}, CursorRecord{0, 0, -120, 0}})
        entry.Accept(entry.InputB(), &step);
    // Each field is summed: x gives 3 + 2 = 5 and the wheel z gives -120.
    EXPECT_EQ(movement.Peek(), (CursorRecord{5, 0, -120, 0}));
    EXPECT_EQ(movement.Take(), (CursorRecord{5, 0, -120, 0}));
    EXPECT_EQ(movement.Take(), (CursorRecord{}));
}
