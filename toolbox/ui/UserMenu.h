#pragma once
// The settings menu over the game ("./data/ui/Settings Menu.xml", node "UserMenu"): the
// current user's name, the full-screen toggle, the way to the technical settings and a
// popup to change the user or quit.
//
// Window parts: "ToggleFullscreen" (has "Fullscreen" while the profile is in full-screen
// mode; a press flips the mode and applies the graphical settings), "ChangeSettings"
// (opens the technical settings menu), "UserName" (a label), "ChangeUser" (shows the
// popup) and the popup "SettingsMenuChangeUserPopup", which moves to the window's parent
// and holds its own "ChangeUser" (LeaveProfile) and "Quit" (QuitProgram).
//
// The window stays behind every other window: it is the first of its parent's children
// and does not come to the front when pressed.

#include "toolbox/ui/Menu.h"

namespace Korvane::Tasks
{
class Task;
}

namespace Toolbox::UI
{

class UserMenu : public Menu
{
public:
    explicit UserMenu(Skein::Surfaces::Surface* parent,
                      std::u16string_view layoutPath = u"./data/ui/Settings Menu.xml",
                      std::u16string_view nodeName = u"UserMenu");

    void Loaded() override;
    void HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                     Korvane::Collections::KeyValues* values) override;
    // Also closes the popup and the technical settings menu.
    void Close() override;

    // Queues the return to the start screen and closes the settings menu.
    virtual void LeaveProfile();
    // Posts the root's CloseRequested and closes the settings menu.
    virtual void QuitProgram();

    Skein::Surfaces::Surface* GetPopup() const { return popup; }

protected:
    // Flips the profile's full-screen mode and applies the graphical settings.
    virtual void ToggleFullscreen();
    // The task LeaveProfile queues (the framework's return to the start screen).
    virtual Korvane::Tasks::Task* MakeReturnTask();
    // Through the common menu manager when there is one, else this menu alone.
    void CloseThroughManager();

    Skein::Surfaces::Surface* toggleFullscreen = nullptr;
    Skein::Surfaces::Surface* changeSettings = nullptr;
    Skein::Surfaces::Surface* changeUser = nullptr;
    Skein::Surfaces::Surface* popup = nullptr;
    Skein::Surfaces::Surface* popupChangeUser = nullptr;
    Skein::Surfaces::Surface* popupQuit = nullptr;
};

} // namespace Toolbox::UI
