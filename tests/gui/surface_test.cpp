// The surface base: the layout rule, base properties, adjectives, classes and names, and
// a surface leaving the tree while the desktop's lists still name it.

#include "GuiTestSupport.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/IEventCallback.h"

namespace Skein::Tests
{
namespace
{

using Drawing::Rect;
using Surfaces::Surface;

class SurfaceTest : public GuiTest
{
protected:
    // A 200 × 100 parent at the desktop's corner.
    Surface* Parent()
    {
        // The parent sits at the desktop's origin, so its children's places equal their desktop
        // rectangles.
        Surface* parent = Surface::Create<Surface>(desktop.get(), u"parent");
        parent->SetPixelPlace(0, 0, 200, 100);
        return parent;
    }
};

TEST_F(SurfaceTest, TheLayoutRulePlacesPixelsCentresFractionsAndRefusesWhatCannotBePlaced)
{
    // Area entries are left, top, right, bottom, width and height inside the 200 × 100 parent.
    // Centring 120 × 60 gives (80 / 2, 40 / 2) = (40, 20). Centring 121 × 61 gives 79 / 2 and 39 /
    // 2, which round down to 39 and 19.
    struct Case
    {
        const char16_t* property;
        const char16_t* value;
        Rect expected;
        bool placed;
    } cases[] = {
        {u"area", u"10 20 auto auto 100 50", {10, 20, 100, 50}, true},
        {u"area", u"auto auto auto auto 120 60", {40, 20, 120, 60}, true},
        {u"area", u"auto auto auto auto 121 61", {39, 19, 121, 61}, true},
        {u"area", u"0.1 0 0.1 0 auto 20", {20, 0, 160, 20}, true},
        {u"area", u"auto 0 10 auto 30 0.5", {160, 0, 30, 50}, true},
        {u"area", u"auto 0 0.25 auto 30 10", {120, 0, 30, 10}, true},
        {u"area", u"5 5 15 25 auto auto", {5, 5, 180, 70}, true},
        {u"area", u"auto 0 auto 0 auto 10", {-1, -1, -1, -1}, false},
        {u"area", u"5 0 auto 0 auto 10", {-1, -1, -1, -1}, false},
    };
    // Fractions are of the parent's size: 0.1 × 200 = 20 on each side leaves a width of 160, and
    // 0.25 × 200 = 50 from the right gives x = 200 − 50 − 30 = 120. With left, right and width all
    // auto, or with only left given, nothing can be placed, so the place is all −1 and IsPlaced is
    // false.
    Surface* parent = Parent();
    for (const Case& test : cases)
    {
        Surface* child = Surface::Create<Surface>(parent);
        child->SetProperty(test.property, test.value);
        EXPECT_EQ(child->GetPlace(), test.expected) << ToUtf8(test.value);
        EXPECT_EQ(child->IsPlaced(), test.placed) << ToUtf8(test.value);
        delete child;
    }
}

TEST_F(SurfaceTest, PositionAndDimensionsSetTheirEntriesAndKeepTheOthers)
{
    Surface* child = Surface::Create<Surface>(Parent());
    child->SetProperty(u"position", u"10 20 auto auto");
    child->SetProperty(u"dimensions", u"100 50");
    EXPECT_EQ(child->GetPlace(), (Rect{10, 20, 100, 50}));
    // dimensions changes only the width and height, so the position set earlier stays.
    child->SetProperty(u"dimensions", u"30 40");
    EXPECT_EQ(child->GetPlace(), (Rect{10, 20, 30, 40}));
    // Pinned right and bottom at 0: x = 200 − 30 = 170 and y = 100 − 40 = 60.
    child->SetProperty(u"position", u"auto auto 0 0");
    EXPECT_EQ(child->GetPlace(), (Rect{170, 60, 30, 40}));
    EXPECT_EQ(child->GetDesktopRect(), (Rect{170, 60, 30, 40}));
}

TEST_F(SurfaceTest, ChildrenFollowTheirParentsSize)
{
    Surface* parent = Parent();
    Surface* child = Surface::Create<Surface>(parent);
    // All edges at 0 with an auto size stretch the child over the parent, and it is placed again
    // when the parent shrinks to 50 × 40.
    child->SetProperty(u"area", u"0 0 0 0 auto auto");
    parent->SetPixelPlace(0, 0, 50, 40);
    EXPECT_EQ(child->GetPlace(), (Rect{0, 0, 50, 40}));
}

TEST_F(SurfaceTest, OpacityIsClampedAndFadesAreStoredInMilliseconds)
{
    Surface* surface = Surface::Create<Surface>(Parent());
    struct Case
    {
        const char16_t* value;
        int expected;
    } cases[] = {{u"1.5", 255}, {u"-2", 0}, {u"0.5", 127}, {u"1", 255}};
    for (const Case& test : cases)
    {
        surface->SetProperty(u"opacity", test.value);
        EXPECT_EQ(surface->GetOpacity(), test.expected) << ToUtf8(test.value);
    }
    // Seconds are stored as milliseconds: 0.25 becomes 250 and 1.5 becomes 1500.
    surface->SetProperty(u"fade-in", u"0.25");
    surface->SetProperty(u"fade-out", u"1.5");
    EXPECT_EQ(surface->GetFadeIn(), 250);
    EXPECT_EQ(surface->GetFadeOut(), 1500);
}

TEST_F(SurfaceTest, HidingWithAFadeOutHidesWhenTheAppearanceReachesZero)
{
    Surface* surface = Surface::Create<Surface>(Parent());
    // A 100 ms fade-out: after hidden is set the surface stays shown at 50 ms with its appearance
    // below 255, and hides at 100 ms with appearance 0. Setting visible again restores 255 at
    // once.
    surface->SetProperty(u"fade-out", u"0.1");
    surface->SetProperty(u"visibility", u"hidden");
    EXPECT_TRUE(surface->IsShown());
    Frame(-1, -1, 50);
    EXPECT_TRUE(surface->IsShown());
    EXPECT_LT(surface->GetAppearance(), 255);
    Frame(-1, -1, 50);
    EXPECT_FALSE(surface->IsShown());
    EXPECT_EQ(surface->GetAppearance(), 0);
    surface->SetProperty(u"visibility", u"visible");
    EXPECT_TRUE(surface->IsShown());
    EXPECT_EQ(surface->GetAppearance(), 255);
}

TEST_F(SurfaceTest, MouseAcceptAndResizeToContentTakeTheirWords)
{
    Surface* surface = Surface::Create<Surface>(Parent());
    // fallthrough still accepts the mouse, ignore refuses it, and accept also clears fallthrough.
    surface->SetProperty(u"mouse-accept", u"fallthrough");
    EXPECT_TRUE(surface->AcceptsMouse());
    EXPECT_TRUE(surface->IsFallthrough());
    surface->SetProperty(u"mouse-accept", u"ignore");
    EXPECT_FALSE(surface->AcceptsMouse());
    surface->SetProperty(u"mouse-accept", u"accept");
    EXPECT_TRUE(surface->AcceptsMouse());
    EXPECT_FALSE(surface->IsFallthrough());
    // resize sets both directions; vertical sets only vertical and clears horizontal.
    surface->SetProperty(u"resize-to-content", u"resize");
    EXPECT_TRUE(surface->GetResizeHorizontal() && surface->GetResizeVertical());
    surface->SetProperty(u"resize-to-content", u"vertical");
    EXPECT_FALSE(surface->GetResizeHorizontal());
    EXPECT_TRUE(surface->GetResizeVertical());
    // An unknown property name makes SetProperty return false.
    EXPECT_FALSE(surface->SetProperty(u"no-such-property", u"x"));
}

TEST_F(SurfaceTest, AdjectivesAreWholeWordsAndClassesMatchAnyOfTheirWords)
{
    Surface* surface = Surface::Create<Surface>(Parent(), u"s", u"Button CloseButton");
    // Adjectives match as whole words, so NoHover does not satisfy Hover. Adding Hover twice
    // stores it once, and GetAdjectives lists each adjective followed by a comma.
    surface->AddAdjective(u"NoHover");
    EXPECT_FALSE(surface->HasAdjective(u"Hover"));
    surface->AddAdjective(u"Hover");
    surface->AddAdjective(u"Hover");
    EXPECT_EQ(ToUtf8(surface->GetAdjectives()), "NoHover,Hover,");
    surface->RemoveAdjective(u"Hover");
    EXPECT_EQ(ToUtf8(surface->GetAdjectives()), "NoHover,");
    EXPECT_TRUE(surface->HasClassWord(u"Button"));
    EXPECT_TRUE(surface->HasClassWord(u"CloseButton"));
    EXPECT_FALSE(surface->HasClassWord(u"Close"));
}

TEST_F(SurfaceTest, FindingByNameSearchesDescendantsDepthFirst)
{
    Surface* parent = Parent();
    Surface* first = Surface::Create<Surface>(parent, u"a");
    Surface* inner = Surface::Create<Surface>(first, u"target");
    // The second "target" comes after first's subtree, so the depth-first search returns inner.
    // FindByName never matches the surface it is called on.
    Surface::Create<Surface>(parent, u"target");
    EXPECT_EQ(desktop->FindByName(u"target"), inner);
    EXPECT_EQ(parent->FindByName(u"a"), first);
    EXPECT_EQ(parent->FindByName(u"parent"), nullptr);
    EXPECT_EQ(desktop->FindByName(u"missing"), nullptr);
}

// A callback that counts what it is called with.
class CountingCallback : public Surfaces::IEventCallback
{
public:
    void OnGuiEvent(Surface*, std::u16string_view, Korvane::Collections::KeyValues*) override
    {
        ++calls;
    }
    int calls = 0;
};

TEST_F(SurfaceTest, ASurfaceDestroyedWhileTheDesktopsListsNameItIsTakenOffEveryList)
{
    Surface* parent = Parent();
    auto* button = Surface::Create<Surfaces::Active>(parent, u"button");
    button->SetPixelPlace(10, 10, 50, 30);
    EventRecorder recorder;
    CountingCallback callback;
    desktop->AddListener(&recorder, nullptr, u"");
    // Registers the counter for events from the button; it must stop being called once the button
    // is deleted.
    desktop->AddCallback(&callback, button, u"", button);

    // A press leaves the button on the drag list; then an event, a deferred call, a
    // transition and the focus list name it too.
    Press();
    // After the press, a frame at (20, 20), inside the button's area of 10–60 by 10–40, gives it
    // the Dragged adjective.
    Frame(20, 20);
    ASSERT_TRUE(button->HasAdjective(u"Dragged"));
    Frame(20, 20);
    // Clears what the press delivered, so any later record could only come after the deletion.
    recorder.received.clear();
    callback.calls = 0;
    button->Fire(u"Custom", nullptr);
    // The counter is static so the lambda, which captures nothing, can still reach it.
    static int deferredRuns = 0;
    desktop->PostDeferred([](void*) { ++deferredRuns; }, nullptr, button);
    Korvane::Collections::KeyValues fade("Transition");
    fade.SetInt("Fade", 500);
    // A Transition payload with Fade 500 turns the opacity change into the one transition counted
    // below.
    button->SetProperty(u"opacity", u"0", &fade);
    desktop->AddFocus(button);
    EXPECT_EQ(desktop->TransitionCount(), 1u);

    // Deleting parent deletes the button with it. The transition and the pending event go at once,
    // and two later frames must run neither the deferred call nor the event nor the callback.
    delete parent;
    EXPECT_EQ(desktop->TransitionCount(), 0u);
    EXPECT_EQ(desktop->PendingEventCount(), 0u);
    Frame(20, 20);
    Frame(20, 20);
    EXPECT_EQ(deferredRuns, 0);
    EXPECT_TRUE(recorder.received.empty());
    EXPECT_EQ(callback.calls, 0);
    // The listener is removed before recorder goes out of scope.
    desktop->RemoveListener(&recorder, nullptr, u"");
}

TEST_F(SurfaceTest, ClosingRemovesTheSurfaceAtALaterFrameAfterItsFadeOut)
{
    Surface* parent = Parent();
    Surface* closing = Surface::Create<Surface>(parent, u"closing");
    // A 50 ms fade-out: the surface is still a child after the 60 ms frame in which the fade
    // lands, and it is gone after the next frame.
    closing->SetProperty(u"fade-out", u"0.05");
    closing->Close();
    EXPECT_TRUE(closing->IsClosing());
    Frame(-1, -1, 60);
    EXPECT_EQ(parent->FindByName(u"closing"), closing)
        << "removed at the frame after the fade lands";
    Frame(-1, -1, 16);
    EXPECT_EQ(parent->FindByName(u"closing"), nullptr);
}

} // namespace
} // namespace Skein::Tests
