// The message box and the progress box on the shipped "Common Menus.xml": answers
// through real clicks and through the title bar's close button, read by the opener from
// the shared result after the box has gone; the progress box showing the state a worker
// writes.

#include "MenuTestSupport.h"

#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/ProgressBar.h"
#include "toolbox/ui/MessageBox.h"
#include "toolbox/ui/ProgressBox.h"

#include <thread>

namespace Toolbox::Tests
{
namespace
{

using Skein::Surfaces::Label;
using Skein::Surfaces::ProgressBar;
using UI::MessageBox;
using UI::ProgressBox;

// Every box test needs the shipped layouts and style sheets loaded before a box is created.
class Boxes : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        UseShippedUi();
    }
};

TEST_F(Boxes, ClosingByTheTitleBarAnswersYesForOneButtonAndNoForTwo)
{
    for (bool twoButtons : {false, true})
    {
        // The test keeps no owning pointer to the box; later checks show it has left the desktop
        // and released its handle on the result.
        auto* box = new MessageBox(desktop.get(), u"Leave the table?", u"Question", twoButtons);
        // The result is taken before any step, because the opener reads it after the box has gone.
        MessageBox::SharedResult result = box->GetResult();
        // One step creates the box's window; before it, GetWindow would have nothing to return.
        Step();
        Skein::Surfaces::Window* window = box->GetWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->FindByName(u"Yes")->IsShown());
        EXPECT_EQ(window->FindByName(u"No")->IsShown(), twoButtons);
        EXPECT_EQ(Skein::Tests::ToUtf8(static_cast<Label*>(window->FindByName(u"Message"))->GetText()),
                  "Leave the table?");
        EXPECT_EQ(MessageBox::Read(result), MessageBox::Pending);

        ClickClose(window);
        // Two steps after the click let the close go through and the box be removed.
        Steps(2);
        // Closing by the title bar answers Yes when there is one button and No when there are two.
        EXPECT_EQ(MessageBox::Read(result), twoButtons ? MessageBox::No : MessageBox::Yes) << twoButtons;
        // A handle count of 1 means only this test's handle is left, so the box released its
        // handle.
        EXPECT_EQ(result->GetHandleCount(), 1) << "the box has gone; the opener's handle is the last";
        EXPECT_EQ(desktop->FindByName(u"MessageBox"), nullptr);
    }
}

TEST_F(Boxes, TheButtonsAnswerAndAnEmptyTitleHasNoTitleBar)
{
    for (const char16_t* pressed : {u"Yes", u"No"})
    {
        // With an empty message and an empty title, the window gets the NoTitle adjective. The
        // message label shows the key "#MessageBoxMessageTitle" unchanged, because no dictionary
        // is loaded here.
        auto* box = new MessageBox(desktop.get(), {}, {}, true);
        MessageBox::SharedResult result = box->GetResult();
        Step();
        ASSERT_NE(box->GetWindow(), nullptr);
        EXPECT_TRUE(box->GetWindow()->HasAdjective(u"NoTitle"));
        EXPECT_EQ(Skein::Tests::ToUtf8(static_cast<Label*>(box->GetWindow()->FindByName(u"Message"))->GetText()),
                  "#MessageBoxMessageTitle");
        ClickOn(box->GetWindow()->FindByName(pressed));
        Steps(2);
        // The expected answer follows the button clicked in this round.
        EXPECT_EQ(MessageBox::Read(result), pressed == std::u16string_view(u"Yes") ? MessageBox::Yes : MessageBox::No);
        EXPECT_EQ(result->GetHandleCount(), 1);
    }
}

TEST_F(Boxes, TheProgressBoxShowsTheStateItsWorkerWrites)
{
    // Passing true shows the Cancel button; the default-constructed box in the last test has it
    // hidden.
    auto* box = new ProgressBox(desktop.get(), u"Packing the data", true);
    ProgressBox::Shared progress = box->GetProgressState();
    ProgressBox::Shared result = box->GetResult();
    Steps(2);
    ASSERT_NE(box->GetWindow(), nullptr);
    auto* bar = static_cast<ProgressBar*>(box->GetWindow()->FindByName(u"Progress"));
    auto* activity = static_cast<Label*>(box->GetWindow()->FindByName(u"Activity"));
    auto* message = static_cast<Label*>(box->GetWindow()->FindByName(u"Message"));
    // Nothing written yet: the defaults, 0 to 100 at 50, and the box's own message.
    EXPECT_EQ(bar->GetMinimum(), 0);
    EXPECT_EQ(bar->GetMaximum(), 100);
    EXPECT_EQ(bar->GetCurrent(), 50);
    EXPECT_EQ(Skein::Tests::ToUtf8(message->GetText()), "Packing the data");
    EXPECT_TRUE(box->GetWindow()->FindByName(u"Cancel")->IsShown());
    EXPECT_FALSE(environment->IsTimed(box)) << "the box waits for its worker";

    // A worker on another thread writes the state and asks for it to be shown.
    std::thread worker([&] {
        {
            // The state tree is written under its lock. Reschedule runs only after the guard's
            // scope has closed, so the update that reads Min, Max, Cur, Txt and Msg finds all five
            // written.
            Korvane::Threads::Guard guard(progress->GetLock());
            progress->GetTree().SetInt("Min", 10);
            progress->GetTree().SetInt("Max", 20);
            progress->GetTree().SetInt("Cur", 17);
            progress->GetTree().SetWString("Txt", u"Kitchen.nfobj");
            progress->GetTree().SetWString("Msg", u"Packing the kitchen");
        }
        box->Reschedule();
    });
    // The worker is joined before the step, so its writes are complete when the box updates.
    worker.join();
    Step();
    EXPECT_EQ(bar->GetMinimum(), 10);
    EXPECT_EQ(bar->GetMaximum(), 20);
    EXPECT_EQ(bar->GetCurrent(), 17);
    EXPECT_EQ(Skein::Tests::ToUtf8(activity->GetText()), "Kitchen.nfobj");
    EXPECT_EQ(Skein::Tests::ToUtf8(message->GetText()), "Packing the kitchen");

    ClickOn(box->GetWindow()->FindByName(u"Cancel"));
    Steps(2);
    // -1 is returned only if no Result was written; Cancel must have stored Cancelled.
    EXPECT_EQ(result->GetInt("Result", -1), ProgressBox::Cancelled);
    EXPECT_EQ(result->GetHandleCount(), 1);
}

TEST_F(Boxes, AProgressBoxThatCannotBeCancelledClosesOnRequestStillRunning)
{
    auto* box = new ProgressBox(desktop.get());
    ProgressBox::Shared result = box->GetResult();
    Step();
    ASSERT_NE(box->GetWindow(), nullptr);
    EXPECT_FALSE(box->GetWindow()->FindByName(u"Cancel")->IsShown());
    ClickClose(box->GetWindow());
    Steps(2);
    // A box without Cancel that is closed by the title bar leaves its result at Running.
    EXPECT_EQ(result->GetInt("Result", -1), ProgressBox::Running);
    EXPECT_EQ(result->GetHandleCount(), 1);

    auto* requested = new ProgressBox(desktop.get());
    result = requested->GetResult();
    // A close asked for by code also releases the result's handle within four steps.
    requested->RequestClose();
    Steps(4);
    EXPECT_EQ(result->GetHandleCount(), 1) << "a requested close goes through the progress update";
}

} // namespace
} // namespace Toolbox::Tests
