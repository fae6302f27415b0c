// The screen-text entity's side (the area it posts as the viewport moves or adapting is
// turned off, requests copied into the mailbox in order) and what the menu does with a
// request: surface descriptions in both shapes built on a real desktop, fading in and
// out over the request's time and drawn in software.

#include "tests/gui/GuiTestSupport.h"
#include "tests/toolbox/common/CommonSceneSupport.h"

#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/Window.h"
#include "toolbox/entities/common/ScreenText.h"
#include "toolbox/entities/common/ScreenTextSurfaces.h"
#include "toolbox/entities/common/SurfaceDescription.h"

namespace Toolbox::Entities::Tests
{
namespace
{

using Common::ScreenText;
using Common::ScreenTextMailbox;
namespace Description = Common::SurfaceDescription;
using Korvane::Collections::KeyValues;
using Area = ScreenTextMailbox::Area;

class ScreenTextTest : public CommonScene
{
protected:
    // Must run before Frame, which dereferences `text`. The markup names the entity "text" for
    // triggers and lookup, while the inner ScreenText id "Credits" is what the menu later receives
    // as the init id.
    Base::Scene* LoadScreenText()
    {
        Base::Scene* scene = LoadEntities("text", R"(<Entity type="ScreenText" id="text"><ScreenText id="Credits"/></Entity>)");
        text = Named<ScreenText>(scene, u"text");
        return scene;
    }

    // One frame seen through `viewport`; the area the menu would take, if any was posted.
    std::optional<Area> Frame(Base::Scene* scene, Interfaces::ViewportRectangle viewport)
    {
        // A fixed step, with both time fields set to matching values: 16 ms and 0.016 s.
        Interfaces::FrameInfo frame;
        frame.world = world.get();
        frame.frameTimeMs = 16;
        frame.frameTime = 0.016f;
        frame.viewport = viewport;
        scene->Update(&frame);
        // TakeRequests drains the mailbox, so each call sees only what this one frame posted, and
        // repeating an unchanged viewport comes back empty.
        ScreenTextMailbox::Requests requests = text->GetMailbox().TakeRequests();
        // An area is reported only when the frame flagged an update, so nullopt means nothing was
        // posted, not that the area is empty.
        return requests.updated ? requests.area : std::nullopt;
    }

    // Null until LoadScreenText sets it.
    ScreenText* text = nullptr;
};

TEST_F(ScreenTextTest, TheAreaFollowsTheViewportUntilAdaptingIsTurnedOff)
{
    Base::Scene* scene = LoadScreenText();
    // The init values come straight from the markup: the inner node's id, with style and style
    // sheet empty because the markup sets neither.
    std::optional<Common::ScreenMailbox::InitValues> init = text->GetMailbox().TakeInit();
    ASSERT_TRUE(init);
    EXPECT_EQ(Utf8(init->id), "Credits");
    EXPECT_EQ(Utf8(init->style), "");
    EXPECT_EQ(Utf8(init->styleSheet), "");

    // The first frame posts the viewport as the area, the same four numbers in the same order.
    EXPECT_EQ(Frame(scene, {0, 60, 800, 480}), (Area{0, 60, 800, 480}));
    EXPECT_EQ(Frame(scene, {0, 60, 800, 480}), std::nullopt) << "unchanged: nothing posted";
    // Any change of the viewport posts the new one, here with all four numbers changed at once.
    EXPECT_EQ(Frame(scene, {100, 0, 600, 600}), (Area{100, 0, 600, 600}));

    // The trigger is handled during the next frame, so that frame's result is thrown away and the
    // flag is checked after it.
    scene->QueueTriggerNow(nullptr, u"text", "Set", u"AdaptToViewport: 0");
    Frame(scene, {100, 0, 600, 600});
    EXPECT_FALSE(text->IsAdaptingToViewport());
    // With adapting off, the posted area fills the screen whatever the viewport is, here a small
    // 50 by 50 one.
    std::optional<Area> filled = Frame(scene, {5, 5, 50, 50});
    ASSERT_TRUE(filled);
    EXPECT_TRUE(filled->Fills());
    EXPECT_EQ(Frame(scene, {7, 7, 70, 70}), std::nullopt) << "filling stays filling";

    // The trailing semicolon checks that the flag is read from the other shape the notation
    // produces, not only the plain entry used above.
    scene->QueueTriggerNow(nullptr, u"text", "Set", u"AdaptToViewport: 1;");
    Frame(scene, {7, 7, 70, 70});
    EXPECT_TRUE(text->IsAdaptingToViewport()) << "the lone entry arrives as the node itself";
    // Once adapting again, a width one unit off the last frame's 70 is enough to post the area.
    EXPECT_EQ(Frame(scene, {7, 7, 71, 70}), (Area{7, 7, 71, 70}));
    // A Set that carries only other keys is still handled as a Set but leaves the flag where it
    // was.
    scene->QueueTriggerNow(nullptr, u"text", "Set", u"Other: 0");
    Frame(scene, {7, 7, 71, 70});
    EXPECT_TRUE(text->IsAdaptingToViewport()) << "no AdaptToViewport: unchanged";
}

TEST_F(ScreenTextTest, RequestsReachTheMailboxAsCopiesInOrder)
{
    Base::Scene* scene = LoadScreenText();
    // A first frame so the initial area is posted and drained before the requests are checked.
    Frame(scene, {0, 0, 10, 10});
    // Additions and removals are queued interleaved within one frame; the mailbox keeps them in
    // two lists, each in the order queued, which the indices below check.
    scene->QueueTriggerNow(nullptr, u"text", "AddSurface", u"Surface { Type: Label; ID: One }; Meta { Fade: 0 }");
    scene->QueueTriggerNow(nullptr, u"text", "RemoveSurface", u"ID: Zero; Fade: 20");
    scene->QueueTriggerNow(nullptr, u"text", "AddSurface", u"Surface { Type: Label; ID: Two }");
    RunFrame(scene, 0.0f);
    ScreenTextMailbox::Requests requests = text->GetMailbox().TakeRequests();
    ASSERT_EQ(requests.added.size(), 2u);
    ASSERT_EQ(requests.removed.size(), 1u);
    // The first addition has both a Surface and a Meta group, so it arrives as a tree holding them
    // and its ID is found by path.
    EXPECT_EQ(Utf8(requests.added[0]->Find("Surface/ID")->WStringValue()), "One");
    EXPECT_EQ(requests.added[1]->Name(), "Surface") << "a lone group arrives as itself";
    EXPECT_EQ(Utf8(requests.removed[0]->Find("ID")->WStringValue()), "Zero");
    // The requests live in a key-value block the mailbox owns. After TakeRequests its New and
    // Delete keys are gone and Updated reads 0 rather than the fallback of -1, so the key is
    // present and cleared.
    KeyValues* mailboxTree = &text->GetMailbox().GetBlock()->GetTree();
    EXPECT_EQ(mailboxTree->Find("New"), nullptr) << "handled requests leave the mailbox";
    EXPECT_EQ(mailboxTree->Find("Delete"), nullptr);
    EXPECT_EQ(mailboxTree->IntOf("Updated", -1), 0);
}

// Each case gives the text, whether an addition is read, and the fade in milliseconds. A missing
// Meta group or Fade key gives 150 and a negative fade gives 0. Without a Surface group nothing is
// read, even when Meta is there.
TEST(SurfaceRequestTest, ReadsBothShapesOfAnAdditionAndTheRemovalsName)
{
    struct Case
    {
        const char16_t* values;
        bool found;
        std::int32_t fade;
    } additions[] = {
        {u"Surface { Type: Label }; Meta { Fade: 400 }", true, 400},
        {u"Surface { Type: Label }", true, 150},
        {u"Surface { Type: Label }; Meta { Other: 1 }", true, 150},
        {u"Surface { Type: Label }; Meta { Fade: 0 }", true, 0},
        {u"Surface { Type: Label }; Meta { Fade: -30 }", true, 0},
        {u"Meta { Fade: 10 }", false, 0},
        {u"Text: nothing", false, 0},
    };
    for (const Case& entry : additions)
    {
        std::unique_ptr<KeyValues> values(KeyValues::ParseText(entry.values, true));
        std::optional<Description::Addition> addition = Description::ReadAddition(*values);
        ASSERT_EQ(bool(addition), entry.found) << Utf8(entry.values);
        if (addition)
        {
            // In both shapes the result points at the Surface node itself, not at the enclosing
            // tree.
            EXPECT_EQ(addition->surface->Name(), "Surface");
            EXPECT_EQ(addition->fade, entry.fade) << Utf8(entry.values);
        }
    }
    // A removal needs a non-empty ID, so an empty value after "ID:" is refused like a missing key.
    // The fade defaults to 150, as for additions.
    struct Removal
    {
        const char16_t* values;
        const char* id;
        std::int32_t fade;
    } removals[] = {
        {u"ID: Title; Fade: 30", "Title", 30},
        {u"ID: Title", "Title", 150},
        {u"ID: Title;", "Title", 150},
        {u"Fade: 30", nullptr, 0},
        {u"ID: ; Fade: 30", nullptr, 0},
    };
    for (const Removal& entry : removals)
    {
        std::unique_ptr<KeyValues> values(KeyValues::ParseText(entry.values, true));
        std::optional<Description::Removal> removal = Description::ReadRemoval(*values);
        // A null id marks the cases expected to be refused.
        ASSERT_EQ(bool(removal), entry.id != nullptr) << Utf8(entry.values);
        if (removal)
        {
            EXPECT_EQ(Utf8(removal->id), entry.id);
            EXPECT_EQ(removal->fade, entry.fade);
        }
    }
}

// GuiTest supplies the software-drawn desktop and helpers such as Style, Frame and Pixel. Add goes
// the menu's way, from notation to a built surface that has started fading.
class SurfaceFadeTest : public Skein::Tests::GuiTest
{
protected:
    Skein::Surfaces::Surface* Add(const char16_t* values, Skein::Surfaces::Surface* parent)
    {
        std::unique_ptr<KeyValues> tree(KeyValues::ParseText(values, true));
        std::optional<Description::Addition> addition = Description::ReadAddition(*tree);
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; every description passed here has a Surface group.
        EXPECT_TRUE(addition);
        Skein::Surfaces::Surface* made = Description::Build(*addition->surface, parent);
        // FadeIn starts from opacity 0 over addition->fade milliseconds; with 0 the surface shows
        // at once and no transition is started, as checked below.
        Description::FadeIn(*made, addition->fade);
        return made;
    }
};

TEST_F(SurfaceFadeTest, DescribedSurfacesFadeInAndOutOverTheirTimeOrAtOnce)
{
    // A solid background on the Panel class, so a pixel read tells whether the panel was drawn and
    // at what alpha.
    Style(".Panel { background: square; background-colour: ff0000ff; }");
    auto* root = Skein::Surfaces::Surface::Create<Skein::Surfaces::Window>(desktop.get());
    root->SetPixelPlace(0, 0, 200, 100);
    // One description builds two surfaces. The Alignment sets the panel's place to 10, 10 with
    // size 40 by 20, and the nested Surface group becomes a Label child named Caption.
    Skein::Surfaces::Surface* panel = Add(
        u"Surface { Type: Surface; ID: Panel; Class: Panel; Alignment { Position: 10 10 auto auto; Dimensions: 40 20 }; "
        u"Surface { Type: Label; ID: Caption } }",
        root->GetContent());
    EXPECT_EQ(panel->GetParent(), root->GetContent());
    EXPECT_EQ(Utf8(panel->GetName()), "Panel");
    EXPECT_EQ(panel->GetPlace(), (Skein::Drawing::Rect{10, 10, 40, 20}));
    ASSERT_NE(root->FindByName(u"Caption"), nullptr);
    EXPECT_EQ(root->FindByName(u"Caption")->TypeName(), u"Label");
    EXPECT_EQ(panel->GetOpacity(), 0) << "starts invisible";

    // A 0 ms frame leaves the opacity at 0, so nothing is drawn.
    Frame(-1, -1, 0);
    desktop->Draw();
    // Point 20, 15 lies inside the panel's place, so it reads either the panel's colour or
    // nothing.
    EXPECT_EQ(Pixel(20, 15), 0u) << "nothing drawn at opacity 0";
    // 75 ms is half of the default 150, so the opacity should be near 127 and the pixel's top byte
    // near 0x80; the bounds leave room on either side.
    Frame(-1, -1, 75);
    desktop->Draw();
    std::uint32_t half = Pixel(20, 15);
    EXPECT_GT(panel->GetOpacity(), 100);
    EXPECT_LT(panel->GetOpacity(), 160);
    EXPECT_GT(half >> 24, 0x50u);
    EXPECT_LT(half >> 24, 0xB0u);
    // 75 + 100 = 175 ms is past the 150 ms fade, so the panel is fully opaque and drawn in its
    // exact colour.
    Frame(-1, -1, 100);
    desktop->Draw();
    EXPECT_EQ(panel->GetOpacity(), 255) << "150 ms by default";
    EXPECT_EQ(Pixel(20, 15), 0xFF0000FFu);

    Skein::Surfaces::Surface* at_once = Add(u"Surface { Type: Surface; Class: Panel }; Meta { Fade: 0 }", root->GetContent());
    EXPECT_EQ(at_once->GetOpacity(), 255) << "a fade of 0 shows at once";
    EXPECT_EQ(desktop->TransitionCount(), 0u);

    // A 40 ms fade out is still running after 20 ms and finished after 20 more, when HasFadedOut
    // turns true.
    Description::FadeOut(*panel, 40);
    EXPECT_FALSE(Description::HasFadedOut(*panel));
    Frame(-1, -1, 20);
    EXPECT_FALSE(Description::HasFadedOut(*panel));
    Frame(-1, -1, 20);
    EXPECT_TRUE(Description::HasFadedOut(*panel));
    desktop->Draw();
    EXPECT_EQ(Pixel(20, 15), 0u);
    // With 0 the fade out completes inside the call, with no frame needed.
    Description::FadeOut(*at_once, 0);
    EXPECT_TRUE(Description::HasFadedOut(*at_once)) << "a fade of 0 hides at once";
}

TEST_F(SurfaceFadeTest, ARefusedDescriptionAddsNothing)
{
    // An unknown Type makes Build throw; Thrown runs the lambda and hands back the caught
    // exception, or null if none was thrown.
    std::unique_ptr<KeyValues> tree(KeyValues::ParseText(u"Surface { Type: NoSuchWidget; ID: X }", true));
    std::unique_ptr<Korvane::Debug::Exception> error =
        Skein::Tests::Thrown([&] { Description::Build(*tree, desktop.get()); });
    ASSERT_TRUE(error);
    // The desktop is still empty, so a refused description leaves no partly built surface behind.
    EXPECT_TRUE(desktop->GetChildren().empty());
}

} // namespace
} // namespace Toolbox::Entities::Tests

namespace Toolbox::Entities::Tests
{
namespace
{

using Common::ScreenTextSurfaces;

class ScreenTextSurfacesTest : public Skein::Tests::GuiTest
{
protected:
    // The Menu sibling is created before the root, so the root starts later in the list; only Open
    // moves it to the front.
    void SetUp() override
    {
        GuiTest::SetUp();
        sibling = Skein::Surfaces::Surface::Create<Skein::Surfaces::Surface>(desktop.get(), u"Menu");
        root = Skein::Surfaces::Surface::Create<Skein::Surfaces::Window>(desktop.get());
        // ScreenTextSurfaces is given the root window and builds every described surface inside
        // its content.
        surfaces = std::make_unique<ScreenTextSurfaces>(root);
    }

    // Parses the notation and posts it as a new-surface request; the parsed tree is freed when the
    // helper returns, before any Update reads the mailbox.
    void Add(const char16_t* values)
    {
        std::unique_ptr<KeyValues> tree(KeyValues::ParseText(values, true));
        mailbox.PostNew(*tree);
    }
    // Same as Add, for a removal request.
    void Remove(const char16_t* values)
    {
        std::unique_ptr<KeyValues> tree(KeyValues::ParseText(values, true));
        mailbox.PostDelete(*tree);
    }
    // The menu's timed update: the requests, then the faded surfaces; then a GUI frame.
    void Update(std::uint32_t elapsed)
    {
        surfaces->Apply(mailbox.TakeRequests());
        surfaces->DestroyFadedSurfaces();
        Frame(-1, -1, elapsed);
    }

    // A bare mailbox with no entity behind it: the tests post to it as the entity would, and
    // Update takes from it as the menu would.
    ScreenTextMailbox mailbox;
    Skein::Surfaces::Surface* sibling = nullptr;
    Skein::Surfaces::Window* root = nullptr;
    std::unique_ptr<ScreenTextSurfaces> surfaces;
};

TEST_F(ScreenTextSurfacesTest, OpeningPutsTheRootBehindItsSiblingsWithItsNameClassAndStyle)
{
    // The sheet gives #Credits a solid background, so it shows only if the root is named Credits
    // and the sheet at the given path is loaded.
    WriteStyle("credits.cps", "#Credits { background: square; background-colour: ff00ff00; }");
    // Init values in order: id, style words, style sheet path.
    surfaces->Open(Common::ScreenMailbox::InitValues{u"Credits", u"Big Text", u"./credits.cps"});
    // Being first among the desktop's children puts the root behind the Menu sibling.
    EXPECT_EQ(desktop->GetChildren().front(), root);
    EXPECT_EQ(root->GetPlace(), (Skein::Drawing::Rect{0, 0, 200, 200}));
    EXPECT_EQ(Utf8(root->GetName()), "Credits");
    // The style "Big Text" is split into class words, and Text is one of them.
    EXPECT_TRUE(root->HasClassWord(u"Text"));
    EXPECT_FALSE(root->AcceptsMouse());
    Frame(-1, -1);
    desktop->Draw();
    EXPECT_EQ(Pixel(150, 50), 0xFF00FF00u) << "the named style sheet was loaded";
}

TEST_F(ScreenTextSurfacesTest, TheRootFollowsTheAreaOrFillsTheDesktop)
{
    // Opening without init values; the root takes its place from posted areas.
    surfaces->Open(std::nullopt);
    mailbox.PostArea({10, 20, 120, 60});
    Update(16);
    EXPECT_EQ(root->GetPlace(), (Skein::Drawing::Rect{10, 20, 120, 60}));
    // An empty area makes the root fill the desktop, here 200 by 100.
    mailbox.PostArea({});
    Update(16);
    EXPECT_EQ(root->GetPlace(), (Skein::Drawing::Rect{0, 0, 200, 100}));
    // The root follows a later resize without another Update, so filling is kept up rather than
    // copied once.
    desktop->SetSize(300, 150);
    EXPECT_EQ(root->GetPlace(), (Skein::Drawing::Rect{0, 0, 300, 150})) << "and keeps filling it";
}

TEST_F(ScreenTextSurfacesTest, AddedSurfacesFadeInAndRemovedOnesFadeOutAndGo)
{
    surfaces->Open(std::nullopt);
    // Three additions reach one Update. The second has only a Meta group and is dropped, so the
    // content ends with two children.
    Add(u"Surface { Type: Surface; ID: Title }");
    Add(u"Meta { Fade: 5 }");
    Add(u"Surface { Type: Surface; ID: Now }; Meta { Fade: 0 }");
    Update(0);
    Skein::Surfaces::Surface* title = root->FindByName(u"Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(root->GetContent()->GetChildren().size(), 2u) << "a request without a description adds nothing";
    EXPECT_EQ(title->GetOpacity(), 0);
    EXPECT_EQ(root->FindByName(u"Now")->GetOpacity(), 255) << "Fade 0: at once";
    // 150 ms is the default fade when the description gives none.
    Update(150);
    EXPECT_EQ(title->GetOpacity(), 255) << "150 ms by default";

    // Title is removed twice and an unknown ID once. The unknown one is ignored and Title is
    // listed once with the first request's 40 ms fade. A 150 ms default would keep Title past the
    // 56 ms the checks below run.
    Remove(u"ID: Title; Fade: 40");
    Remove(u"ID: Title");
    Remove(u"ID: Nobody");
    Update(20);
    EXPECT_EQ(surfaces->GetFading().size(), 1u) << "listed once";
    // By the end of this frame 40 ms have passed, but this Update's destroy step ran before the
    // frame.
    Update(20);
    EXPECT_NE(root->FindByName(u"Title"), nullptr) << "destroyed on the update after it landed";
    Update(16);
    EXPECT_EQ(root->FindByName(u"Title"), nullptr);
    EXPECT_TRUE(surfaces->GetFading().empty());

    // Fade 0 hides Now at once inside Apply, so the destroy step right after removes it in the
    // same Update.
    Remove(u"ID: Now; Fade: 0");
    Update(0);
    EXPECT_EQ(root->FindByName(u"Now"), nullptr) << "Fade 0: gone in the same update";
}

TEST_F(ScreenTextSurfacesTest, ASurfaceFadingInsideAnotherGoesWithIt)
{
    surfaces->Open(std::nullopt);
    Add(u"Surface { Type: Surface; ID: Outer; Surface { Type: Surface; ID: Inner } }; Meta { Fade: 0 }");
    Update(0);
    // Inner gets a long 500 ms fade and Outer 10 ms. When Outer is destroyed, Inner goes with it
    // and leaves the fading list, though its own fade had far to run.
    Remove(u"ID: Inner; Fade: 500");
    Remove(u"ID: Outer; Fade: 10");
    Update(20);
    Update(20);
    EXPECT_EQ(root->FindByName(u"Outer"), nullptr);
    EXPECT_TRUE(surfaces->GetFading().empty()) << "the inner surface left the list with its parent";
    // Removing an ID whose surface was already destroyed, after its old fade time has passed, must
    // go through without throwing.
    Update(600);
    Remove(u"ID: Outer; Fade: 0");
    Update(0);

    // Here the order is reversed: the parent fades first, and the child's later fade-0 removal
    // neither lists nor destroys it separately.
    Add(u"Surface { Type: Surface; ID: Box; Surface { Type: Surface; ID: Child } }; Meta { Fade: 0 }");
    Update(0);
    Remove(u"ID: Box; Fade: 100");
    Remove(u"ID: Child; Fade: 0");
    Update(0);
    EXPECT_EQ(surfaces->GetFading().size(), 1u) << "fading with its parent already";
    EXPECT_NE(root->FindByName(u"Child"), nullptr);
}

TEST_F(ScreenTextSurfacesTest, ARefusedDescriptionNamesTheScreenText)
{
    // The init id is given so the wrapping error can name the screen text.
    surfaces->Open(Common::ScreenMailbox::InitValues{u"Credits", u"", u""});
    Add(u"Surface { Type: Nonsense }");
    std::unique_ptr<Korvane::Debug::Exception> error = Skein::Tests::Thrown([&] { Update(0); });
    ASSERT_TRUE(error);
    // The outer message names the screen text by its init id, while the innermost one is Build's
    // own refusal of the unknown type.
    EXPECT_EQ(Utf8(error->GetMessage()), "Cannot add the surface of a screen text «Credits».");
    EXPECT_EQ(Skein::Tests::Innermost(error.get()), "Surface type of 'Nonsense' is unknown.");
    EXPECT_TRUE(root->GetContent()->GetChildren().empty());
}

} // namespace
} // namespace Toolbox::Entities::Tests
