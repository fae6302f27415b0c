/*
 * The settings menu's controller. Loaded looks up the window's parts, moves the change-user popup
 * onto the window's parent and subscribes to their OnPressed events. HandleEvent then routes each
 * press by comparing the sender with those stored parts. The full-screen mode lives in the
 * profile's "Graphical" extension. Leaving or quitting both end in CloseThroughManager, and Close
 * tears down the popup and the technical menu before the base Menu closes.
 */
#include "toolbox/ui/UserMenu.h"

#include "core/Root.h"
#include "core/tasks/TaskManager.h"
#include "gui/surfaces/widgets/Window.h"
#include "io/profiles/GraphicalExtension.h"
#include "io/profiles/Profile.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/core/tasks/BackToStartup.h"
#include "toolbox/ui/LoginMenu.h"
#include "toolbox/ui/MessageBox.h"

namespace Toolbox::UI
{

using Skein::Surfaces::Surface;

namespace
{

// Null when there is no profile set, or when its "Graphical" extension is missing or of another
// type; both callers check for null.
Korvane::Core::Profiles::GraphicalExtension* Graphical()
{
    Korvane::Core::Profile* profiles = Korvane::Core::Root::Get()->GetProfiles();
    return profiles ? dynamic_cast<Korvane::Core::Profiles::GraphicalExtension*>(
                          profiles->FindExtension("Graphical"))
                    : nullptr;
}

// Null when no environment is current; callers then skip the manager's action, or in
// CloseThroughManager close only this menu.
Core::CommonMenuManager* Manager()
{
    Core::Environment* environment = Core::Environment::Current();
    return environment ? environment->GetCommonMenuManager() : nullptr;
}

} // namespace

UserMenu::UserMenu(Surface* parent, std::u16string_view layoutPath, std::u16string_view nodeName)
    : Menu(parent, layoutPath, nodeName)
{
}

void UserMenu::Loaded()
{
    // Without a window there is nothing to look parts up in, so no part is found or listened to.
    if (!window)
        return;
    // The popup first: it holds a "ChangeUser" of its own.
    popup = FindPart(u"SettingsMenuChangeUserPopup");
    // The popup's buttons are bound only when it can be reparented; otherwise popupChangeUser and
    // popupQuit stay null.
    if (popup && window->GetParent())
    {
        // As a sibling of the window, the popup can be raised by BringToFront in HandleEvent even
        // though the window itself is kept at the back.
        window->GetParent()->AddChild(popup);
        popup->Hide();
        popupChangeUser = popup->FindByName(u"ChangeUser");
        popupQuit = popup->FindByName(u"Quit");
        Listen(popupChangeUser, u"OnPressed");
        Listen(popupQuit, u"OnPressed");
    }
    toggleFullscreen = FindPart(u"ToggleFullscreen");
    changeSettings = FindPart(u"ChangeSettings");
    changeUser = FindPart(u"ChangeUser");
    if (toggleFullscreen)
    {
        auto* graphical = Graphical();
        // The adjective starts out matching the stored mode; ToggleFullscreen keeps it in step
        // afterwards.
        if (graphical && graphical->fullscreen)
            toggleFullscreen->AddAdjective(u"Fullscreen");
        Listen(toggleFullscreen, u"OnPressed");
    }
    Listen(changeSettings, u"OnPressed");
    Listen(changeUser, u"OnPressed");
    if (Korvane::Core::Profile* profiles = Korvane::Core::Root::Get()->GetProfiles())
        SetPartText(FindPart(u"UserName"), profiles->DisplayName());
    // Pressing the window must not raise it, so it stays where SendToBack put it.
    window->SetBringToFrontOnPress(false);
    window->SendToBack();
}

void UserMenu::ToggleFullscreen()
{
    auto* graphical = Graphical();
    if (!graphical)
        return;
    // The mode is flipped and read back while locked; the local copy then drives the adjective
    // after Unlock, e.g. 1 becomes 0 and "Fullscreen" is removed.
    graphical->Lock();
    graphical->fullscreen = graphical->fullscreen ? 0 : 1;
    bool fullscreen = graphical->fullscreen != 0;
    graphical->Unlock();
    if (toggleFullscreen)
    {
        if (fullscreen)
            toggleFullscreen->AddAdjective(u"Fullscreen");
        else
            toggleFullscreen->RemoveAdjective(u"Fullscreen");
    }
    graphical->Apply(*Korvane::Core::Root::Get());
}

void UserMenu::HandleEvent(Surface* sender, std::u16string_view type,
                           Korvane::Collections::KeyValues* values)
{
    // Anything but a press, or a press without a sender or window, goes to the base Menu
    // unchanged.
    if (type != u"OnPressed" || !sender || !window)
    {
        Menu::HandleEvent(sender, type, values);
        return;
    }
    // Senders are matched by pointer against the parts stored in Loaded; a part that was not found
    // is null and never matches, since sender is non-null here.
    if (sender == toggleFullscreen)
        ToggleFullscreen();
    else if (sender == changeSettings)
    {
        if (Core::CommonMenuManager* manager = Manager())
            manager->OpenTechnicalMenu();
    }
    else if (sender == changeUser)
    {
        // ChangeUser only shows the popup; the popup's own buttons do the leaving or quitting.
        if (popup)
        {
            popup->Show();
            popup->BringToFront();
        }
    }
    else if (sender == popupChangeUser)
        LeaveProfile();
    else if (sender == popupQuit)
        QuitProgram();
    else
        Menu::HandleEvent(sender, type, values);
}

// Allocated with new and handed straight to TaskManager::Add in LeaveProfile.
Korvane::Tasks::Task* UserMenu::MakeReturnTask()
{
    return new Core::Tasks::BackToStartup();
}

void UserMenu::CloseThroughManager()
{
    if (Core::CommonMenuManager* manager = Manager())
        manager->CloseSettingsMenu();
    else
        RequestClose();
}

void UserMenu::LeaveProfile()
{
    Core::Environment* environment = Core::Environment::Current();
    Korvane::Core::TaskManager* tasks = Korvane::Core::Root::Get()->GetTaskManager();
    // The return task is queued on the environment's frame group only when both exist; the menu is
    // closed either way.
    if (environment && tasks)
        tasks->Add(MakeReturnTask(), &environment->GetFrameGroup());
    CloseThroughManager();
}

void UserMenu::QuitProgram()
{
    // Only posts the request; the menu is closed here rather than left for shutdown.
    Korvane::Core::Root::Get()->CloseRequested().Post();
    CloseThroughManager();
}

void UserMenu::Close()
{
    // The popup was moved to the window's parent, so it is closed here explicitly and the pointer
    // cleared.
    if (popup)
    {
        popup->Close();
        popup = nullptr;
    }
    if (Core::CommonMenuManager* manager = Manager())
        manager->CloseTechnicalMenu();
    Menu::Close();
}

} // namespace Toolbox::UI
