/*
 * Shows a worker's progress in a menu window. The worker writes bounds, position and texts into
 * the shared progress state and calls Reschedule, which asks for a timed update. TimedUpdate
 * copies the state under its lock, shows it on the bar and labels, and stops being scheduled until
 * the next Reschedule. Cancelling sets the shared result to 1 for the worker to read.
 */
#include "toolbox/ui/ProgressBox.h"

#include "core/threading/CriticalSection.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/ProgressBar.h"
#include "gui/surfaces/widgets/Window.h"

namespace Toolbox::UI
{

using Korvane::Threads::Guard;
using Skein::Surfaces::Surface;

ProgressBox::ProgressBox(Surface* parent, std::u16string_view message, bool cancellable)
    : Menu(parent, u"./data/ui/Common Menus.xml", u"ProgressBox"),
      message(message.empty() ? std::u16string(DefaultMessage) : std::u16string(message)),
      cancellable(cancellable), result(Entities::Base::SharedKeyValues::Create()),
      progress(Entities::Base::SharedKeyValues::Create())
{
    // The result starts at Running (0), so a worker that reads it before any event sees that the
    // box is still running.
    result->SetInt("Result", Running);
}

void ProgressBox::Loaded()
{
    if (!window)
        return;
    cancel = FindPart(u"Cancel");
    Listen(cancel, u"OnPressed");
    window->SetTitle(DefaultTitle);
    if (auto* text = FindPartAs<Skein::Surfaces::Label>(u"Message"))
        text->SetText(message);
    if (cancel && !cancellable)
        cancel->Hide();
    // A period of 0 shows the first state at the next timed update instead of waiting.
    Schedule(0);
}

void ProgressBox::TimedUpdate()
{
    std::int32_t minimum, maximum, current;
    std::u16string activity, shownMessage;
    {
        // Values are copied under the lock, and the guard is released before any widget is
        // touched.
        Guard guard(progress->GetLock());
        Korvane::Collections::KeyValues& state = progress->GetTree();
        minimum = state.GetInt("Min", 0);
        maximum = state.GetInt("Max", 100);
        current = state.GetInt("Cur", 50);
        activity = state.GetWString("Txt", u"");
        shownMessage = state.GetWString("Msg", message.c_str());
    }
    if (window)
    {
        if (auto* bar = FindPartAs<Skein::Surfaces::ProgressBar>(u"Progress"))
        {
            bar->SetMinimum(minimum);
            bar->SetMaximum(maximum);
            bar->SetCurrent(current);
        }
        if (auto* label = FindPartAs<Skein::Surfaces::Label>(u"Activity"))
            label->SetText(activity);
        if (auto* label = FindPartAs<Skein::Surfaces::Label>(u"Message"))
            label->SetText(shownMessage);
    }
    // Each update runs only once; a later Reschedule asks for the next one.
    Schedule(NotScheduled);
    if (GetTimedState() == Closing)
        Close();
}

void ProgressBox::Reschedule()
{
    Schedule(0);
}

void ProgressBox::Cancel()
{
    result->SetInt("Result", Cancelled);
    Close();
}

void ProgressBox::HandleEvent(Surface* sender, std::u16string_view type,
                              Korvane::Collections::KeyValues* values)
{
    // Cancel sets Cancelled and closes the box, and the press is not passed on to Menu.
    if (type == u"OnPressed" && sender && sender == cancel)
    {
        Cancel();
        return;
    }
    // Only a cancellable box reports its close button as a cancel; a non-cancellable box keeps
    // result 0. In both cases Menu still handles the close.
    if (type == u"OnClose" && sender && sender == GetWindow() && cancellable)
        result->SetInt("Result", Cancelled);
    Menu::HandleEvent(sender, type, values);
}

} // namespace Toolbox::UI
