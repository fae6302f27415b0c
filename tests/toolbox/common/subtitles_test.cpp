// Subtitle texts split into records (settings, several records, texts that only look
// like settings), and the subtitles entity counting its records down on scaled frame
// time and telling its menu through their mailbox when each shows and ends.

#include "tests/toolbox/common/CommonSceneSupport.h"

#include "core/strings/String.h"
#include "toolbox/entities/common/Subtitles.h"

#include <limits>

namespace Toolbox::Entities::Tests
{
namespace
{

using Common::SplitSubtitle;
using Common::SubtitleRecord;
using Common::Subtitles;
using Common::SubtitlesMailbox;

// One expected record; delay and timeLeft are in milliseconds, as the cases' seconds times 1000
// show.
struct Expected
{
    std::string text;
    std::int32_t delay;
    std::int32_t timeLeft;
};

// A subtitle text and the records it should split into, in order.
struct SplitCase
{
    const char* text;
    std::vector<Expected> records;
};

// The time left a record gets without a timeleft setting; the countdown test below reads it as
// 60000 ms.
constexpr std::int32_t Default = SubtitleRecord::DefaultTimeLeft;

TEST(SubtitleSyntaxTest, SplitsTextsIntoRecordsWithTheirSettings)
{
    // In "[timeout: 1]A[timeout: 1][timeleft: 2]B", A waits 1000 ms and B 1000 + 1000 = 2000 ms.
    // "time" and "timel" match timeout and timeleft by prefix, and an empty name matches timeout,
    // while "timeouts" and " timeout" match nothing. A value that does not parse counts as 0, and
    // 1e30 is clamped to the largest int32.
    const std::vector<SplitCase> cases = {
        {"Just a line.", {{"Just a line.", 0, Default}}},
        {"", {{"", 0, Default}}},
        // Delays add up over the records of one push.
        {"[timeout: 1]A[timeout: 1][timeleft: 2]B", {{"A", 1000, Default}, {"B", 2000, 2000}}},
        {"A[timeout: 0.5]B[timeout: 0.25]C", {{"A", 0, Default}, {"B", 500, Default}, {"C", 750, Default}}},
        // A name is compared over its own length; blanks around the value go.
        {"[time: 1.5]X", {{"X", 1500, Default}}},
        {"[timeleft:\t0.25  ]X", {{"X", 0, 250}}},
        {"[timel: 3]X", {{"X", 0, 3000}}},
        {"[: 3]X", {{"X", 3000, Default}}},
        {"[timeouts: 3]X", {{"X", 0, Default}}},
        {"[ timeout: 3]X", {{"X", 0, Default}}},
        {"[colour: red][timeout: 2]X", {{"X", 2000, Default}}},
        {"[timeout: 0.7]X", {{"X", 700, Default}}},
        {"[timeout: -1]X", {{"X", -1000, Default}}},
        {"[timeout: nonsense]X", {{"X", 0, Default}}},
        {"[timeout: 1e30]X", {{"X", std::numeric_limits<std::int32_t>::max(), Default}}},
        {"[timeout: 1]", {{"", 1000, Default}}},
        // A "[" without ":" or "]" is no setting: the rest is shown as written.
        {"[no colon here", {{"[no colon here", 0, Default}}},
        {"[timeout: 1 and no close", {{"[timeout: 1 and no close", 0, Default}}},
        {"A line [b", {{"A line ", 0, Default}, {"[b", 0, Default}}},
        {"[timeout: 1]X[broken", {{"X", 1000, Default}, {"[broken", 1000, Default}}},
        {"A[", {{"A", 0, Default}, {"[", 0, Default}}},
        {"[timeout: 2]]X", {{"]X", 2000, Default}}},
    };
    for (const SplitCase& entry : cases)
    {
        // The counter starts at 7 to show that identifiers continue from the caller's value and
        // that the counter is left one past the last record.
        std::uint32_t next = 7;
        std::vector<SubtitleRecord> records = SplitSubtitle(Korvane::Strings::FromUtf8(entry.text), next);
        ASSERT_EQ(records.size(), entry.records.size()) << entry.text;
        for (std::size_t index = 0; index < records.size(); ++index)
        {
            SCOPED_TRACE(std::string(entry.text) + " record " + std::to_string(index));
            EXPECT_EQ(Utf8(records[index].text), entry.records[index].text);
            EXPECT_EQ(records[index].delay, entry.records[index].delay);
            EXPECT_EQ(records[index].timeLeft, entry.records[index].timeLeft);
            // Every split record starts out not shown.
            EXPECT_FALSE(records[index].shown);
            EXPECT_EQ(records[index].identifier, 7u + index);
        }
        EXPECT_EQ(next, 7u + records.size());
    }
}

// Fixture around one Subtitles entity loaded from markup, with a Frame helper that turns what the
// menu would take into strings.
class SubtitlesTest : public CommonScene
{
protected:
    Base::Scene* LoadSubtitles()
    {
        // The markup sets id, style and style sheet path, which come back as the init values.
        Base::Scene* scene = LoadEntities(
            "subtitles", R"(<Entity type="Subtitles" id="subtitles"><Subtitles id="Band" style="Lines" loadcps="./subs.cps"/></Entity>)");
        subtitles = Named<Subtitles>(scene, u"subtitles");
        return scene;
    }

    void Push(Base::Scene* scene, const std::u16string& values)
    {
        // Queues the push on the entity named "subtitles", to be handled during the next frame.
        scene->QueueTriggerNow(nullptr, u"subtitles", "PushSubtitle", values);
    }

    // What the menu would take after a frame of `seconds`, as "+id:text" and "-id".
    std::vector<std::string> Frame(Base::Scene* scene, float seconds)
    {
        RunFrame(scene, seconds);
        SubtitlesMailbox::Requests requests = subtitles->GetMailbox().TakeRequests();
        std::vector<std::string> seen;
        // hide is set only when a hide or show was requested since the last take; its value says
        // which.
        if (requests.hide)
            seen.push_back(*requests.hide ? "hide" : "show");
        // Added lines are listed before removed ones, whatever their order within the frame.
        for (const SubtitlesMailbox::Line& line : requests.added)
            seen.push_back("+" + std::to_string(line.id) + ":" + Utf8(line.text));
        for (std::int32_t id : requests.removed)
            seen.push_back("-" + std::to_string(id));
        return seen;
    }

    Subtitles* subtitles = nullptr;
};

using Seen = std::vector<std::string>;

TEST_F(SubtitlesTest, RecordsShowAfterTheirDelaysAndEndWhenTheirTimeIsUp)
{
    Base::Scene* scene = LoadSubtitles();
    std::optional<Common::ScreenMailbox::InitValues> init = subtitles->GetMailbox().TakeInit();
    ASSERT_TRUE(init);
    EXPECT_EQ(Utf8(init->id), "Band");
    EXPECT_EQ(Utf8(init->style), "Lines");
    EXPECT_EQ(Utf8(init->styleSheet), "./subs.cps");
    // TakeInit hands the values over once; a second call gets nothing.
    EXPECT_FALSE(subtitles->GetMailbox().TakeInit()) << "taken once";

    // A first frame before pushing, as in every scene test here.
    RunFrame(scene, 0.0f);
    Push(scene, u"Text: [timeout: 1]A[timeout: 1][timeleft: 2]B");
    EXPECT_EQ(Frame(scene, 0.5f), Seen{}) << "delivered after this frame's scheduled update";
    ASSERT_EQ(subtitles->GetRecords().size(), 2u);
    // A waits 1000 ms. The push frame's 500 ms does not count, so this 500 ms frame leaves 500 and
    // the next one shows A.
    EXPECT_EQ(Frame(scene, 0.5f), Seen{}) << "A: 500 ms to go";
    EXPECT_EQ(Frame(scene, 0.5f), Seen{"+0:A"}) << "A at 1 s";
    EXPECT_EQ(Frame(scene, 0.5f), Seen{});
    // B's delay of 2000 ms runs from the same start as A's, so B shows one second after A.
    EXPECT_EQ(Frame(scene, 0.5f), Seen{"+1:B"}) << "B at 2 s";
    EXPECT_EQ(Frame(scene, 1.0f), Seen{});
    EXPECT_EQ(Frame(scene, 0.5f), Seen{});
    // B stays for its 2000 ms, 1.0 + 0.5 + 0.5 seconds after it appeared.
    EXPECT_EQ(Frame(scene, 0.5f), Seen{"-1"}) << "B's 2 s are up";
    ASSERT_EQ(subtitles->GetRecords().size(), 1u);
    EXPECT_EQ(subtitles->GetRecords()[0].identifier, 0u);
    // A has been shown for 3 s (0.5 + 0.5 + 1.0 + 0.5 + 0.5).
    EXPECT_EQ(subtitles->GetRecords()[0].timeLeft, 60000 - 3000);
    // The remaining 57 s go in one frame.
    EXPECT_EQ(Frame(scene, 57.0f), Seen{"-0"}) << "A's default minute";
    EXPECT_TRUE(subtitles->GetRecords().empty());
}

TEST_F(SubtitlesTest, ALongFrameShowsARecordWithWhatIsLeftOfItsTime)
{
    Base::Scene* scene = LoadSubtitles();
    RunFrame(scene, 0.0f);
    // A waits 250 ms and then stays 1000 ms.
    Push(scene, u"Text: [timeout: 0.25][timeleft: 1]A");
    RunFrame(scene, 0.0f);
    // A single 1 s frame reaches A's 250 ms delay and runs 750 ms past it, which counts against
    // A's 1000 ms.
    EXPECT_EQ(Frame(scene, 1.0f), Seen{"+0:A"});
    EXPECT_EQ(subtitles->GetRecords()[0].timeLeft, 250) << "shown 750 ms ago";
    // The remaining 250 ms end A in a frame of that length.
    EXPECT_EQ(Frame(scene, 0.25f), Seen{"-0"});
}

TEST_F(SubtitlesTest, TextsWithoutTextKeysAndDictionaries)
{
    Base::Scene* scene = LoadSubtitles();
    RunFrame(scene, 0.0f);
    // A push without a Text key still makes a record, shown with a placeholder text. Identifiers
    // run on across pushes: 0, 1 and 2 here.
    Push(scene, u"Other: 1");
    RunFrame(scene, 0.0f);
    EXPECT_EQ(Frame(scene, 0.0f), Seen{"+0:-## UNSET SUBTITLE ##-"});
    // A text starting with # is taken as a dictionary reference; with no dictionary the record
    // shows an error line instead.
    Push(scene, u"Text: #Thoughts/Start/01");
    RunFrame(scene, 0.0f);
    EXPECT_EQ(Frame(scene, 0.0f), Seen{"+1:## No dictionary loaded ##"}) << "the root has no dictionary here";
    // The notation's lone entry closed by a semicolon arrives as the "Text" node itself.
    Push(scene, u"Text: Plain;");
    RunFrame(scene, 0.0f);
    EXPECT_EQ(Frame(scene, 0.0f), Seen{"+2:Plain"});
}

TEST_F(SubtitlesTest, HideAndShowReachTheMenuInOrderOfTheLastRequest)
{
    Base::Scene* scene = LoadSubtitles();
    RunFrame(scene, 0.0f);
    scene->QueueTriggerNow(nullptr, u"subtitles", "HideSubtitles", u"");
    RunFrame(scene, 0.0f);
    SubtitlesMailbox::Requests requests = subtitles->GetMailbox().TakeRequests();
    EXPECT_TRUE(requests.updated);
    EXPECT_EQ(requests.hide, std::optional<bool>(true));
    scene->QueueTriggerNow(nullptr, u"subtitles", "HideSubtitles", u"");
    // Hide, then show, within one frame: only the last one reaches the menu.
    scene->QueueTriggerNow(nullptr, u"subtitles", "ShowSubtitles", u"");
    RunFrame(scene, 0.0f);
    EXPECT_EQ(subtitles->GetMailbox().TakeRequests().hide, std::optional<bool>(false));
    // Taking again right after returns nothing new.
    EXPECT_FALSE(subtitles->GetMailbox().TakeRequests().updated) << "nothing new";
}

TEST_F(SubtitlesTest, TheMailboxOutlivesWhicheverSideLetsGoFirst)
{
    // An entity made directly, outside any scene. Its mailbox is shared by handle, so the copy
    // below is the second handle.
    auto entity = std::make_unique<Subtitles>();
    SubtitlesMailbox menuSide = entity->GetMailbox();
    EXPECT_EQ(menuSide.GetHandleCount(), 2);
    // Even with null arguments the push makes one record, which the next scheduled update shows.
    entity->OnPushSubtitle(nullptr, nullptr, nullptr);
    Interfaces::FrameInfo frame;
    entity->ScheduledUpdate(&frame);
    // Unloading lets go of the entity's handle and drops its records, leaving the menu's copy as
    // the only handle.
    entity->UnloadResources(nullptr);
    EXPECT_EQ(menuSide.GetHandleCount(), 1);
    EXPECT_TRUE(entity->GetRecords().empty());
    // Calls after the unload post nothing, which is checked once the entity itself is destroyed.
    entity->OnHideSubtitles(nullptr, nullptr, nullptr);
    entity->OnPushSubtitle(nullptr, nullptr, nullptr);
    entity->ScheduledUpdate(&frame);
    entity.reset();
    // The menu side still reads what was posted while both handles were held.
    SubtitlesMailbox::Requests requests = menuSide.TakeRequests();
    ASSERT_EQ(requests.added.size(), 1u) << "what was posted before the unload is still there";
    EXPECT_FALSE(requests.hide) << "nothing after it";
}

} // namespace
} // namespace Toolbox::Entities::Tests

#include "tests/gui/GuiTestSupport.h"

#include "gui/surfaces/widgets/Label.h"
#include "toolbox/entities/common/SubtitleLines.h"

namespace Toolbox::Entities::Tests
{
namespace
{

using Common::SubtitleLines;

// SubtitleLines on a 1000 by 400 desktop; SetUp opens it with id Subtitles and style Band.
class SubtitleLinesTest : public Skein::Tests::GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        desktop->SetSize(1000, 400);
        // The Menu surface is created before the root, so the front check below shows that Open
        // moved the root behind it.
        Skein::Surfaces::Surface::Create<Skein::Surfaces::Surface>(desktop.get(), u"Menu");
        root = Skein::Surfaces::Surface::Create<Skein::Surfaces::Surface>(desktop.get());
        lines = std::make_unique<SubtitleLines>(root);
        lines->Open(Common::ScreenMailbox::InitValues{u"Subtitles", u"Band", u""});
    }

    // Unlike the screen-text menu there is no separate destroy step; closing lines leave through
    // the GUI frames alone.
    void Update(std::uint32_t elapsed)
    {
        lines->Apply(mailbox.TakeRequests());
        Frame(-1, -1, elapsed);
    }

    Skein::Surfaces::Surface* root = nullptr;
    std::unique_ptr<SubtitleLines> lines;
    // A bare mailbox posted to directly.
    SubtitlesMailbox mailbox;
};

TEST_F(SubtitleLinesTest, TheBandIsCentredAtTheBottomBehindTheOtherMenus)
{
    EXPECT_EQ(desktop->GetChildren().front(), root);
    // The 800-wide band is centred, (1000 - 800) / 2 = 100, and takes 390 of the 400 height.
    EXPECT_EQ(root->GetPlace(), (Skein::Drawing::Rect{100, 0, 800, 390}));
    EXPECT_EQ(Utf8(root->GetName()), "Subtitles");
    EXPECT_FALSE(root->AcceptsMouse());
    mailbox.PostAdd(0, u"A");
    Update(0);
    ASSERT_NE(lines->GetCurrentLabel(), nullptr);
    // The label sits at the band's bottom: 290 + 100 = 390.
    EXPECT_EQ(lines->GetCurrentLabel()->GetPlace(), (Skein::Drawing::Rect{0, 290, 800, 100}));
    EXPECT_TRUE(lines->GetCurrentLabel()->HasClassWord(u"SubtitleLine"));
}

TEST_F(SubtitleLinesTest, ANarrowScreenKeepsSmallMarginsInsteadOfCuttingTheBand)
{
    mailbox.PostAdd(0, u"A line as long as a thought can be");
    Update(0);
    // Widths of the screen and the band's place across it.
    const std::vector<std::pair<std::int32_t, Skein::Drawing::Rect>> cases = {
        {400, {16, 0, 368, 390}},
        {831, {16, 0, 799, 390}},
        {832, {16, 0, 800, 390}},
        {1280, {240, 0, 800, 390}},
        {120, {16, 0, 88, 390}}};
    // Margins are at least 16 on each side and the band is at most 800 wide. 400 gives 400 - 32 =
    // 368, and 832 is the first width reaching 800. 1280 centres it at (1280 - 800) / 2 = 240, and
    // 120 keeps its 16 margins with 88 left.
    for (const auto& [width, band] : cases)
    {
        desktop->SetSize(width, 400);
        // A frame after each resize lets the band and its label take the new width.
        Update(16);
        EXPECT_EQ(root->GetPlace(), band) << width;
        EXPECT_EQ(lines->GetCurrentLabel()->GetPlace(),
                  (Skein::Drawing::Rect{0, 290, band.width, 100}))
            << width;
    }
}

TEST_F(SubtitleLinesTest, ANewLineReplacesTheCurrentAndTheLateEndOfTheOldOneIsIgnored)
{
    mailbox.PostAdd(0, u"A");
    Update(0);
    Skein::Surfaces::Label* first = lines->GetCurrentLabel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetText(), u"A");
    // A new line fades in from appearance 0 and is fully in after 250 ms.
    EXPECT_EQ(first->GetAppearance(), 0) << "fading in";
    Update(250);
    EXPECT_EQ(first->GetAppearance(), 255);

    // A new line replaces the current one, which starts closing with a 250 ms fade out.
    mailbox.PostAdd(1, u"B");
    Update(0);
    Skein::Surfaces::Label* second = lines->GetCurrentLabel();
    EXPECT_NE(second, first);
    EXPECT_EQ(lines->GetCurrentId(), 1);
    EXPECT_TRUE(first->IsClosing());
    EXPECT_EQ(first->GetFadeOut(), 250);
    // 250 ms for the fade, then one more frame before the closed label is gone.
    Update(250);
    Update(16);
    EXPECT_EQ(root->GetChildren().size(), 1u) << "the replaced line is gone";

    // The late removal of id 0 is ignored because the current line is 1.
    mailbox.PostRemove(0);
    Update(16);
    EXPECT_EQ(lines->GetCurrentLabel(), second) << "A was replaced already";
    mailbox.PostRemove(1);
    Update(16);
    EXPECT_EQ(lines->GetCurrentLabel(), nullptr);
    EXPECT_EQ(lines->GetCurrentId(), -1);
    EXPECT_EQ(second->GetFadeOut(), 1500) << "a line that ends fades out slowly";
    // 1000 ms of the 1500 ms fade leave the label in place; 600 more finish it, and one more frame
    // removes it.
    Update(1000);
    EXPECT_EQ(root->GetChildren().size(), 1u);
    Update(600);
    Update(16);
    EXPECT_TRUE(root->GetChildren().empty());
}

TEST_F(SubtitleLinesTest, HiddenLinesStayHiddenUntilShown)
{
    mailbox.PostAdd(0, u"A");
    Update(250);
    Skein::Surfaces::Label* first = lines->GetCurrentLabel();
    // Hiding applies to the current line and to any line added while hidden.
    mailbox.PostHide(true);
    Update(300);
    EXPECT_FALSE(first->IsShown()) << "the current line hides";
    mailbox.PostAdd(1, u"B");
    Update(300);
    EXPECT_FALSE(lines->GetCurrentLabel()->IsShown()) << "and so does the next";
    mailbox.PostHide(false);
    Update(0);
    EXPECT_TRUE(lines->GetCurrentLabel()->IsShown());
    EXPECT_TRUE(lines->IsHidden() == false);
}

} // namespace
} // namespace Toolbox::Entities::Tests
