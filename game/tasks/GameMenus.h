#pragma once
// The game's versions of the framework's common menus.
//
// LoginMenu: a chosen profile is selected and saved, the dictionary follows its language
// and StartGame is queued. After "change language" (the common setting
// "Internal/JustChangeUserLanguage" non-zero, cleared when read) the menu opens on the
// language list, and the language picked there becomes the current profile's.
//
// UserMenu (the menu over the game): "ChangeUser" returns to the start screen through
// the game's BackToStartup, "Quit" asks the program to close.
//
// TechnicalSettings: the "SubtitlesEnabled" check box shows and sets the subtitle mode.
// On a profile's first start the menu is the first-start form: the sound section
// collapsed, no profile section, a title bar without close or minimize button; its
// confirmation clears the first-start flag and leads on to StartMenu. Changing the
// language or deleting the user return to the start screen through the game's
// BackToStartup.

#include "toolbox/ui/LoginMenu.h"
#include "toolbox/ui/TechnicalSettings.h"
#include "toolbox/ui/UserMenu.h"

namespace Skein::Surfaces
{
class CheckBox;
}

namespace Corvel::Tasks
{

class LoginMenu : public Toolbox::UI::LoginMenu
{
public:
    using Toolbox::UI::LoginMenu::LoginMenu;

    void Loaded() override;
    void LogIn(std::u16string_view profileName) override;

    bool IsInLanguageChoice() const { return languageChoice; }

protected:
    void PickLanguage(Skein::Surfaces::Surface* element) override;
    // Hands StartGame to the task manager (immediate, no group).
    virtual void QueueTask(Korvane::Tasks::Task* task);

    // Opened after "change language": the picked language is the current profile's.
    bool languageChoice = false;
};

class UserMenu : public Toolbox::UI::UserMenu
{
public:
    using Toolbox::UI::UserMenu::UserMenu;

protected:
    Korvane::Tasks::Task* MakeReturnTask() override;
};

class TechnicalSettings : public Toolbox::UI::TechnicalSettings
{
public:
    using Toolbox::UI::TechnicalSettings::TechnicalSettings;

    void Loaded() override;
    void Commit() override;

    bool IsFirstStartForm() const { return firstStart; }

protected:
    Korvane::Tasks::Task* MakeReturnTask() override;
    // Hands StartMenu to the task manager (immediate, no group).
    virtual void QueueTask(Korvane::Tasks::Task* task);

    Skein::Surfaces::CheckBox* subtitles = nullptr;
    bool firstStart = false;
};

} // namespace Corvel::Tasks
