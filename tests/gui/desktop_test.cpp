// The desktop's frame: routing the mouse through the tree, the active step with press
// records and capture, event delivery in rounds, listener tables, the cursor snapshot,
// typed text, deferred calls and translation.

#include "GuiTestSupport.h"
#include "gui/surfaces/Active.h"
#include "platform/input/keys/Normal.h"

namespace Skein::Tests
{
namespace
{

using Surfaces::Active;
using Surfaces::Surface;

// Fixture for routing tests. A window at desktop (10, 10) of size 100×60 holds a button at window
// (10, 10) of size 30×20. Places are relative to the parent, so the button covers desktop (20, 20)
// to (50, 40).
class DesktopRouting : public GuiTest
{
protected:
    // The base setup runs first, then the tree that every test here relies on is built under the
    // desktop.
    void SetUp() override
    {
        GuiTest::SetUp();
        window = Surface::Create<Active>(desktop.get(), u"window");
        window->SetPixelPlace(10, 10, 100, 60);
        button = Surface::Create<Active>(window, u"button");
        button->SetPixelPlace(10, 10, 30, 20); // desktop (20, 20)–(50, 40)
        // A null surface and an empty name register the recorder for every event of every surface.
        // TearDown removes it with the same three arguments.
        desktop->AddListener(&recorder, nullptr, u"");
    }
    void TearDown() override
    {
        desktop->RemoveListener(&recorder, nullptr, u"");
        GuiTest::TearDown();
    }

    // Swapping out the received list leaves the recorder empty, so each check sees only the events
    // since the previous Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(recorder.received);
        return taken;
    }

    using Events = std::vector<std::string>;
    // Collects one "name:Type" string per delivered event. Tests set its onEvent hook to inspect
    // payloads or to fire more events.
    EventRecorder recorder;
    Active* window;
    Active* button;
};

TEST_F(DesktopRouting, AClickOnAButtonInsideAWindowReachesTheButtonOnly)
{
    Frame(25, 25);
    EXPECT_EQ(Take(), (Events{"button:MouseEnter"}));
    // Hover goes to the surface under the cursor and also to the surfaces that contain it.
    EXPECT_TRUE(button->HasAdjective(u"Hover"));
    EXPECT_TRUE(window->HasAdjective(u"Hover"))
        << "the window was not covered by a surface above it";
    // A press only reaches a surface when the next frame routes it. Until the release, the pressed
    // surface carries the Dragged adjective.
    Press();
    Frame(25, 25);
    EXPECT_EQ(Take(), (Events{"button:MousePress"}));
    EXPECT_TRUE(button->HasAdjective(u"Dragged"));
    Release();
    Frame(26, 25);
    // The drag step runs before the routing that sees the release.
    EXPECT_EQ(Take(), (Events{"button:MouseDrag", "button:MouseRelease", "button:OnPressed"}));
    EXPECT_FALSE(button->HasAdjective(u"Dragged"));
    // x = 60 lies past the button's right edge at 50 but inside the window, which ends at 110. The
    // button gets a leave and the window an enter.
    Frame(60, 25);
    EXPECT_EQ(Take(), (Events{"button:MouseLeave", "window:MouseEnter"}));
}

TEST_F(DesktopRouting, MovingOffAPressedButtonReleasesItWithoutAClickUnlessItCaptures)
{
    Frame(25, 25);
    Press();
    Frame(25, 25);
    Take();
    // (150, 90) is outside the window, which ends at (110, 70), but still on the desktop. Without
    // capture, leaving ends the press with a release and no OnPressed.
    Frame(150, 90);
    EXPECT_EQ(Take(), (Events{"button:MouseDrag", "button:MouseRelease", "button:MouseLeave"}));
    Release();
    Frame(150, 90);
    // No press record is left once the release has happened, so the real release sends nothing.
    EXPECT_TRUE(Take().empty());

    // With capture, the press record survives the cursor leaving. The later release still counts
    // as a click, even though the cursor is off the button.
    button->SetCapture(true);
    Frame(25, 25);
    Press();
    Frame(25, 25);
    Take();
    Frame(150, 90);
    EXPECT_EQ(Take(), (Events{"button:MouseDrag", "button:MouseLeave"})) << "the captured press survives";
    Release();
    Frame(150, 90);
    EXPECT_EQ(Take(), (Events{"button:MouseDrag", "button:MouseRelease", "button:OnPressed"}));
}

TEST_F(DesktopRouting, APressAndReleaseWithinOneFrameIsAClickInThatFrame)
{
    Press();
    Release();
    // Press and release both land before one frame. That frame delivers enter, press, release and
    // click in order, with no drag between them.
    Frame(25, 25);
    EXPECT_EQ(Take(), (Events{"button:MouseEnter", "button:MousePress", "button:MouseRelease",
                              "button:OnPressed"}));
    // The second button counts as button 1.
    recorder.onEvent = [&](Korvane::Collections::KeyValues* payload)
    {
        if (std::u16string_view(payload->GetWString("Type", u"")) == u"MousePress")
        {
            EXPECT_EQ(payload->GetInt("Values/Button", -1), 1);
        }
    };
    Press(1);
    Release(1);
    Frame(25, 25);
    EXPECT_EQ(Take(), (Events{"button:MousePress", "button:MouseRelease", "button:OnPressed"}));
}

TEST_F(DesktopRouting, AFallthroughSurfaceNeverTakesTheCursorButItsChildrenDo)
{
    // The overlay covers the whole 200×100 desktop and sits above the window because it was
    // created later.
    Surface* overlay = Surface::Create<Surface>(desktop.get(), u"overlay");
    overlay->SetPixelPlace(0, 0, 200, 100);
    overlay->SetProperty(u"mouse-accept", u"fallthrough");
    Active* inner = Surface::Create<Active>(overlay, u"inner");
    // The overlay is at the origin, so inner covers desktop (150, 50) to (170, 70), outside the
    // window.
    inner->SetPixelPlace(150, 50, 20, 20);
    Press();
    Release();
    Frame(25, 25);
    EXPECT_EQ(Take(), (Events{"button:MouseEnter", "button:MousePress", "button:MouseRelease",
                              "button:OnPressed"}));
    Press();
    Release();
    Frame(155, 55);
    // The events of the new hover target come before the leave sent to the previously hovered
    // button.
    EXPECT_EQ(Take(), (Events{"inner:MouseEnter", "inner:MousePress", "inner:MouseRelease",
                              "inner:OnPressed", "button:MouseLeave"}));

    // A surface that does not accept the mouse hides nothing and its children get nothing.
    overlay->SetProperty(u"mouse-accept", u"none");
    Press();
    Release();
    // (80, 55) is inside the window (10–110, 10–70) but below the button (20–40). With the overlay
    // set to none, the window is what the cursor reaches.
    Frame(80, 55);
    EXPECT_EQ(Take(), (Events{"window:MouseEnter", "window:MousePress", "window:MouseRelease",
                              "window:OnPressed"}));
}

TEST_F(DesktopRouting, AnOpaqueSurfaceAboveTakesTheCursorFromTheButtonBelow)
{
    // The cover is a plain Surface with no mouse-accept setting. It takes the hover, but the
    // recorder hears nothing from it.
    Surface* cover = Surface::Create<Surface>(desktop.get(), u"cover");
    cover->SetPixelPlace(0, 0, 200, 100);
    Press();
    Release();
    Frame(25, 25);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(button->HasAdjective(u"Hover"));
    EXPECT_TRUE(cover->HasAdjective(u"Hover"));
}

TEST_F(DesktopRouting, EventsFiredWhileDeliveringArriveInTheSameFrame)
{
    recorder.onEvent = [&](Korvane::Collections::KeyValues* payload)
    {
        // Firing from inside delivery queues the event for another round of the same frame, so the
        // chain ends with Chained and then Again.
        if (std::u16string_view(payload->GetWString("Type", u"")) == u"OnPressed")
            window->Fire(u"Chained", nullptr);
        if (std::u16string_view(payload->GetWString("Type", u"")) == u"Chained")
            window->Fire(u"Again", nullptr);
    };
    Press();
    Release();
    Frame(25, 25);
    Events received = Take();
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[received.size() - 2], "window:Chained");
    EXPECT_EQ(received.back(), "window:Again");
}

TEST_F(DesktopRouting, DeliveryStopsAfterTwentyMoreRoundsPerStep)
{
    int rounds = 0;
    // Each delivery fires a new Loop, so the queue never empties. Only the round limit stops
    // delivery.
    recorder.onEvent = [&](Korvane::Collections::KeyValues*)
    {
        ++rounds;
        window->Fire(u"Loop", nullptr);
    };
    window->Fire(u"Loop", nullptr);
    // (-1, -1) is off the desktop, so routing itself adds no events to the count.
    Frame(-1, -1);
    EXPECT_EQ(rounds, 42) << "21 rounds before routing and 21 after";
    // The hook is cleared so that TearDown and later frames do not keep looping.
    recorder.onEvent = nullptr;
}

TEST_F(DesktopRouting, TheSameListenerAddedTwiceHearsEachEventOnce)
{
    EventRecorder second;
    desktop->AddListener(&second, button, u"OnPressed");
    // Adding the same listener, surface and name a second time does not add a second entry.
    desktop->AddListener(&second, button, u"OnPressed");
    EXPECT_TRUE(desktop->HasListener(button, u"OnPressed"));
    Press();
    Release();
    Frame(25, 25);
    EXPECT_EQ(second.received, (Events{"button:OnPressed"}));
    // A null surface and an empty name remove every entry of this listener.
    desktop->RemoveListener(&second, nullptr, u"");
    EXPECT_FALSE(desktop->HasListener(button, u"OnPressed") && second.received.size() > 1);
    desktop->RemoveListener(&recorder, nullptr, u"");
    EXPECT_FALSE(desktop->HasListener(button, u"OnPressed"));
    // The recorder is registered again so that TearDown's removal still has an entry to remove.
    desktop->AddListener(&recorder, nullptr, u"");
}

TEST_F(DesktopRouting, DragsReportTheDistanceMovedSinceTheLastFrame)
{
    std::vector<std::pair<int, int>> moved;
    recorder.onEvent = [&](Korvane::Collections::KeyValues* payload)
    {
        if (std::u16string_view(payload->GetWString("Type", u"")) == u"MouseDrag")
            moved.push_back({payload->Find("Values/Relative")->IntAt(0),
                             payload->Find("Values/Relative")->IntAt(1)});
    };
    Frame(25, 25);
    Press();
    Frame(25, 25);
    // The frame that routes the press gives no drag. Drags begin on the next frame, whose movement
    // here is (0, 0).
    Frame(25, 25);
    Frame(30, 22);
    Frame(32, 30);
    // (30, 22) − (25, 25) = (5, −3) and (32, 30) − (30, 22) = (2, 8).
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{0, 0}, {5, -3}, {2, 8}}));
}

TEST_F(DesktopRouting, ADragStartedInTheFrameAfterThePressLosesNoMovement)
{
    // The press lands in one frame and the cursor has moved by the next (a quick drag,
    // or a busy machine): the whole way moved is reported, the first frame's part too.
    std::pair<int, int> moved{0, 0};
    recorder.onEvent = [&](Korvane::Collections::KeyValues* payload)
    {
        if (std::u16string_view(payload->GetWString("Type", u"")) == u"MouseDrag")
        {
            moved.first += payload->Find("Values/Relative")->IntAt(0);
            moved.second += payload->Find("Values/Relative")->IntAt(1);
        }
    };
    Frame(25, 25);
    Press();
    Frame(25, 25);
    Frame(45, 32);
    Release();
    Frame(45, 32);
    // The drag at (45, 32) reports (45 − 25, 32 − 25) = (20, 7). The drag in the release frame
    // adds (0, 0).
    EXPECT_EQ(moved, (std::pair<int, int>{20, 7}));
    EXPECT_EQ(Take(), (Events{"button:MouseEnter", "button:MousePress", "button:MouseDrag",
                              "button:MouseDrag", "button:MouseRelease", "button:OnPressed"}));
}

// The desktop is 200×100. Coordinates equal to the width or height are outside, while fractions
// just below them are inside.
TEST_F(DesktopRouting, TheCursorAtTheDesktopsWidthOrHeightIsOutside)
{
    struct Case
    {
        float x, y;
        bool inside;
    } cases[] = {{199, 50, true}, {200, 50, false}, {50, 100, false},
                 {-1, 50, false}, {0, 0, true},     {199.9f, 99.9f, true}};
    for (const Case& test : cases)
    {
        Frame(test.x, test.y);
        // LastInput keeps the cursor snapshot taken by the most recent frame.
        EXPECT_EQ(desktop->LastInput().insideDesktop, test.inside) << test.x << ", " << test.y;
    }
}

TEST_F(DesktopRouting, DisabledSurfacesFireTheirEventsUnderDisabledNames)
{
    button->SetDisabled(true);
    Press();
    Release();
    Frame(25, 25);
    // A disabled surface gets every event, each with "Disabled" in front of its name.
    EXPECT_EQ(Take(), (Events{"button:DisabledMouseEnter", "button:DisabledMousePress",
                              "button:DisabledMouseRelease", "button:DisabledOnPressed"}));
}

// A surface that keeps the text typed to it.
class TextSink : public Surface
{
public:
    using Surface::Surface;
    // Text arrives in pieces, so each call appends to what was already typed.
    void TypeText(std::u16string_view text) override { typed += text; }
    std::u16string typed;
};

TEST_F(DesktopRouting, TypedTextGoesToTheFocusListAndDeferredCallsRunNextFrame)
{
    Korvane::Input::Keys::Normal characters;
    // Character keys reach the desktop only through this connection. Without it, the key records
    // below would never produce text.
    Korvane::Input::Builder::Connect(characters.Output(), desktop->CharacterInput());
    auto* sink = Surface::Create<TextSink>(desktop.get(), u"sink");
    desktop->AddFocus(sink);
    for (char16_t unit : std::u16string(u"hé"))
    {
        // Each UTF-16 code unit of "hé" is fed as one pressed key record.
        Korvane::Input::KeyRecord record{std::uint16_t(unit), Korvane::Input::KeyState::Pressed,
                                         nullptr};
        characters.Accept(characters.Input(), &record);
    }
    // The callback is a plain function pointer that cannot capture, so the count is static and the
    // value arrives through the void pointer.
    static int calls = 0;
    // The argument lives on the stack, so it must outlive the Frame call that runs the deferred
    // function.
    int three = 3;
    desktop->PostDeferred([](void* argument) { calls += *static_cast<int*>(argument); }, &three,
                          nullptr);
    Frame(-1, -1);
    EXPECT_EQ(ToUtf8(sink->typed), "hé");
    EXPECT_EQ(calls, 3);
    // A deferred call runs once, in the next frame only, and typed text is not delivered again.
    Frame(-1, -1);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ToUtf8(sink->typed), "hé");
    // The test created the sink and deletes it itself before the fixture tears down.
    delete sink;
}

TEST_F(DesktopRouting, TransitionsDivideTheRemainingTimeAndLandOnTheirTarget)
{
    Korvane::Collections::KeyValues fade("Transition");
    // The third Frame argument is the elapsed time. With Fade 100, frames of 25 leave 75 of the
    // fade, then 50.
    fade.SetInt("Fade", 100);
    window->SetProperty(u"opacity", u"0", &fade);
    Frame(-1, -1, 25);
    EXPECT_EQ(window->GetOpacity(), 191) << "a quarter of the way: (64·0 + 192·255) / 256";
    Frame(-1, -1, 25);
    EXPECT_EQ(window->GetOpacity(), 127) << "a third of the rest";
    // A step longer than the remaining time lands exactly on the target and removes the
    // transition.
    Frame(-1, -1, 200);
    EXPECT_EQ(window->GetOpacity(), 0);
    EXPECT_EQ(desktop->TransitionCount(), 0u);
    // A new transition of the same value replaces the running one.
    window->SetProperty(u"opacity", u"1", &fade);
    fade.SetInt("Fade", 0);
    // A zero fade applies the value at once, 0.2 × 255 = 51, and also drops the fade towards 1
    // started just before.
    window->SetProperty(u"opacity", u"0.2", &fade);
    EXPECT_EQ(window->GetOpacity(), 51);
    EXPECT_EQ(desktop->TransitionCount(), 0u);
}

TEST_F(DesktopRouting, TextsAreTranslatedOnlyWithALanguageAndAKey)
{
    // No language is set here, so both the key form starting with # and plain text come back
    // unchanged.
    EXPECT_EQ(ToUtf8(desktop->Translate(u"#Menu/Start")), "#Menu/Start");
    EXPECT_EQ(ToUtf8(desktop->Translate(u"plain")), "plain");
}

} // namespace
} // namespace Skein::Tests
