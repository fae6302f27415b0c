/*
 * Handles the pause menu's loading signal, its hidden start, resume presses and fades to the
 * wanted visibility. The world's side only writes the atomics shownWanted and resumeRequested, or
 * reads loadFinished. TimedUpdate, on the GUI thread, compares shownWanted with shownApplied and
 * changes the window only when they differ.
 */
#include "toolbox/entities/base/ui/WorldPauseMenu.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "gui/surfaces/widgets/Window.h"

namespace Toolbox::Entities::Base::UI
{

using Korvane::Collections::KeyValues;

WorldPauseMenu::WorldPauseMenu(Skein::Surfaces::Surface* parent, std::function<void()> loaded,
                               std::u16string_view layoutPath, std::u16string_view nodeName)
    : Menu(parent, layoutPath, nodeName), loaded(std::move(loaded))
{
}

void WorldPauseMenu::Load()
{
    try
    {
        Menu::Load();
    }
    catch (Korvane::Debug::Exception*)
    {
        // The world waiting for this menu must not wait for ever; the error itself goes
        // on to end the task.
        loadFinished = true;
        if (loaded)
            loaded();
        throw;
    }
    // loadFinished is set before loaded runs, so the callback already sees IsLoadFinished as true.
    loadFinished = true;
    if (loaded)
        loaded();
}

void WorldPauseMenu::Loaded()
{
    if (window)
    {
        // This matches shownApplied's starting false, so the first SetShown(true) brings a real
        // fade-in.
        window->SetProperty(u"opacity", u"0.0");
        window->SetProperty(u"mouse-accept", u"none");
        if (Skein::Surfaces::Surface* resume = FindPart(ResumeButton))
            Listen(resume, u"OnPressed");
    }
    Schedule(0);
}

void WorldPauseMenu::HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type, KeyValues* values)
{
    if (sender && type == u"OnPressed" && sender->GetName() == ResumeButton)
    {
        // The press is only recorded and not passed on to Menu; the world picks it up through
        // TakeResumeRequest.
        resumeRequested = true;
        return;
    }
    Menu::HandleEvent(sender, type, values);
}

void WorldPauseMenu::TimedUpdate()
{
    bool wanted = shownWanted.load();
    // A change wanted while the menu is not Open leaves shownApplied as it was, so it is applied
    // on the first update after the menu opens.
    if (window && wanted != shownApplied && GetState() == Open)
    {
        shownApplied = wanted;
        KeyValues fade("Transition");
        fade.SetInt("Fade", FadeTime);
        window->SetProperty(u"opacity", wanted ? u"1.0" : u"0.0", &fade);
        // Unlike opacity, this switches at once, so a menu fading out stops taking the mouse
        // immediately.
        window->SetProperty(u"mouse-accept", wanted ? u"accept" : u"none");
        if (wanted)
            window->BringToFront();
    }
    Menu::TimedUpdate();
}

bool WorldPauseMenu::TakeResumeRequest()
{
    // Reading and clearing happen in one step, so several presses between two frames yield a
    // single true.
    return resumeRequested.exchange(false);
}

void WorldPauseMenu::SetShown(bool shown)
{
    shownWanted = shown;
}

} // namespace Toolbox::Entities::Base::UI
