#pragma once
// The day and night main menus over the kitchen scenes. A menu manager opens one with
// MainMenu::Open and meets it only through their MainMenuState: the manager sets the
// wanted visibility and asks the menu to close; the menu reports the chosen entry.
//
// Day menu ("MainMenu" of "./data/ui/Main Menu.xml"): "NoChapters" offers only the start
// ("StartFromStartInitial", entry 0) and "SelectUseChapters", which opens the chapter
// list for good (the profile's "ShowChapters" is set and saved); "Chapters" offers
// "StartFromChapter0" to "StartFromChapter4" (entries 0 to 4), each showing its picture
// "ChapterIcon0" to "ChapterIcon4" while the mouse is over it. Which of the two shows
// first follows "ShowChapters".
//
// Night menu ("MainMenuNight"): only "BackToDay", which makes the choice (entry 0).
//
// Every GUI frame the menu fades in (over 5 seconds) when the manager wants it shown and
// out (over 1 second) when not, and closes itself when the manager asks. Events of other
// surfaces go to the base menu.
//
// Threads: everything here runs on the GUI's update thread, except the shared state,
// which the frame task also reads and writes under its own lock.

#include "toolbox/ui/Menu.h"

#include <array>
#include <memory>

namespace Corvel::Tasks::Profiles
{
class CorvelleExtension;
}

namespace Corvel::Worlds
{

class MainMenuState;

namespace MENUMANAGER_CPP
{

class MMBase : public Toolbox::UI::Menu
{
public:
    using Toolbox::UI::Menu::Menu;
    ~MMBase() override;
};

class MMUI : public MMBase
{
public:
    static constexpr int ChapterCount = 5;
    static constexpr int FadeInMilliseconds = 5000;
    static constexpr int FadeOutMilliseconds = 1000;

    // The day or night menu on `parent`, sharing `state` with its manager.
    MMUI(Skein::Surfaces::Surface* parent, bool night, std::shared_ptr<MainMenuState> state);
    ~MMUI() override;

    void Loaded() override;
    void HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                     Korvane::Collections::KeyValues* values) override;
    void TimedUpdate() override;

    bool IsNight() const { return night; }
    bool IsShown() const { return shown; }

protected:
    // The game's flags in the current profile; null without profiles.
    virtual Tasks::Profiles::CorvelleExtension* GetExtension();
    // Writes the current profile; nothing when none is selected.
    virtual void SaveProfile();

private:
    // Shows the chapter list (or only the start) and the first chapter's picture.
    void ShowSections(bool chapters);
    void ShowIcon(int entry);
    void Choose(int entry);

    bool night;
    std::shared_ptr<MainMenuState> state;
    bool show = false;
    bool shown = false;
    Skein::Surfaces::Surface* noChapters = nullptr;
    Skein::Surfaces::Surface* chapters = nullptr;
    Skein::Surfaces::Surface* selectUseChapters = nullptr;
    Skein::Surfaces::Surface* startInitial = nullptr;
    Skein::Surfaces::Surface* backToDay = nullptr;
    std::array<Skein::Surfaces::Surface*, ChapterCount> startFromChapter{};
    std::array<Skein::Surfaces::Surface*, ChapterCount> chapterIcons{};
};

} // namespace MENUMANAGER_CPP

namespace MainMenu
{

// Opens the day or night main menu on `parent` (the world's overlay; the environment's
// desktop when null), sharing `state`; nothing without either.
void Open(Skein::Surfaces::Surface* parent, bool night,
          const std::shared_ptr<MainMenuState>& state);

} // namespace MainMenu

} // namespace Corvel::Worlds
