/*
 * Builds the main menu's GUI and links it to its manager. Loaded finds the named parts of the day
 * or night layout and subscribes to their events. HandleEvent turns presses into choices on the
 * shared MainMenuState, and saves the chapter-list flag to the profile. Each scheduled TimedUpdate
 * reads the manager's wanted visibility and close request from that state and fades or closes the
 * window to match. Open only creates the menu. The menu's lifetime is then managed by the menu
 * base.
 */
#include "game/worlds/MainMenu.h"

#include "core/collections/KeyValues.h"
#include "game/tasks/profiles/CorvelleExtension.h"
#include "game/worlds/MainMenuState.h"
#include "game/worlds/MenuManager.h"
#include "game/worlds/ProfileFlags.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/Surface.h"
#include "gui/surfaces/widgets/Window.h"
#include "toolbox/core/Environment.h"

#include <string>

namespace Corvel::Worlds
{

namespace MENUMANAGER_CPP
{

namespace
{

std::u16string Numbered(std::u16string_view name, int index)
{
    // Appends one digit, so it holds only for indexes 0 to 9. Example: ("StartFromChapter", 3)
    // gives "StartFromChapter3".
    return std::u16string(name) + char16_t(u'0' + index);
}

void SetVisible(Skein::Surfaces::Surface* surface, bool visible)
{
    if (!surface)
        return;
    if (visible)
        surface->Show();
    else
        surface->Hide();
}

// A duration of 0 passes no transition, so the opacity is set at once rather than faded.
void FadeOpacity(Skein::Surfaces::Surface* surface, std::u16string_view value, int milliseconds)
{
    if (!surface)
        return;
    Korvane::Collections::KeyValues transition("Transition");
    transition.SetInt("Fade", milliseconds);
    surface->SetProperty(u"opacity", value, milliseconds > 0 ? &transition : nullptr);
}

} // namespace

MMBase::~MMBase() = default;

MMUI::MMUI(Skein::Surfaces::Surface* parent, bool night, std::shared_ptr<MainMenuState> state)
    : MMBase(parent, MenuManager::MenuLayout, night ? u"MainMenuNight" : u"MainMenu"), night(night),
      state(std::move(state))
{
}

MMUI::~MMUI() = default;

void MMUI::Loaded()
{
    // Starts fully transparent, so the first wanted visibility in TimedUpdate fades it in from
    // nothing.
    FadeOpacity(window, u"0.0", 0);
    if (night)
    {
        backToDay = FindPart(u"BackToDay");
        Listen(backToDay, u"OnPressed");
    }
    else
    {
        noChapters = FindPart(u"NoChapters");
        chapters = FindPart(u"Chapters");
        selectUseChapters = FindPart(u"SelectUseChapters");
        startInitial = FindPart(u"StartFromStartInitial");
        Listen(selectUseChapters, u"OnPressed");
        Listen(startInitial, u"OnPressed");
        // Each chapter button gets MouseEnter, which swaps the shown picture, and OnPressed, which
        // makes the choice.
        for (int entry = 0; entry < ChapterCount; ++entry)
        {
            startFromChapter[entry] = FindPart(Numbered(u"StartFromChapter", entry));
            chapterIcons[entry] = FindPart(Numbered(u"ChapterIcon", entry));
            Listen(startFromChapter[entry], u"MouseEnter");
            Listen(startFromChapter[entry], u"OnPressed");
        }
        // Only the first picture shows until the mouse enters another chapter button.
        ShowIcon(0);
        Tasks::Profiles::CorvelleExtension* extension = GetExtension();
        // Without a profile the menu starts with only the start offered.
        ShowSections(extension && extension->showChapters);
    }
    // The visibility follows the manager's wish every GUI frame.
    Schedule(0);
}

void MMUI::ShowSections(bool chapterList)
{
    SetVisible(noChapters, !chapterList);
    SetVisible(chapters, chapterList);
}

void MMUI::ShowIcon(int shownEntry)
{
    for (int entry = 0; entry < ChapterCount; ++entry)
        SetVisible(chapterIcons[entry], entry == shownEntry);
}

void MMUI::Choose(int entry)
{
    if (state)
        state->Choose(entry);
}

void MMUI::HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                       Korvane::Collections::KeyValues* values)
{
    // Events from known parts return here even when their type is not handled. A night menu's
    // events from other senders, and a null sender, go to the base menu.
    if (sender)
    {
        if (night)
        {
            if (sender == backToDay)
            {
                if (type == u"OnPressed")
                    Choose(0);
                return;
            }
        }
        else if (sender == selectUseChapters)
        {
            if (type == u"OnPressed")
            {
                ShowSections(true);
                // A single flag write, so no extension lock is taken. The save makes the list
                // offered on later starts too.
                if (Tasks::Profiles::CorvelleExtension* extension = GetExtension())
                    extension->showChapters = true;
                SaveProfile();
            }
            return;
        }
        else if (sender == startInitial)
        {
            if (type == u"OnPressed")
                Choose(0);
            return;
        }
        else
            for (int entry = 0; entry < ChapterCount; ++entry)
                if (sender == startFromChapter[entry])
                {
                    if (type == u"MouseEnter")
                        ShowIcon(entry);
                    else if (type == u"OnPressed")
                        Choose(entry);
                    // The first matching button ends the search. A sender that matches none falls
                    // through to the base menu.
                    return;
                }
    }
    MMBase::HandleEvent(sender, type, values);
}

void MMUI::TimedUpdate()
{
    if (state)
    {
        // Closes only while the menu is still open, so a repeated request after closing starts no
        // second close.
        if (state->IsCloseRequested() && GetState() == Open)
            RequestClose();
        show = state->GetShow();
    }
    if (window)
    {
        // Fades only when the wanted visibility changes. Example: show true and shown false starts
        // one 5000 ms fade in, then shown becomes true and later frames do nothing. Without a
        // window, shown stays false.
        if (show && !shown)
            FadeOpacity(window, u"1.0", FadeInMilliseconds);
        else if (!show && shown)
            FadeOpacity(window, u"0.0", FadeOutMilliseconds);
        shown = show;
    }
    MMBase::TimedUpdate();
}

Tasks::Profiles::CorvelleExtension* MMUI::GetExtension()
{
    return ProfileFlags::Current();
}

void MMUI::SaveProfile()
{
    ProfileFlags::Save();
}

} // namespace MENUMANAGER_CPP

namespace MainMenu
{

void Open(Skein::Surfaces::Surface* parent, bool night, const std::shared_ptr<MainMenuState>& state)
{
    if (!parent)
    {
        Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
        // Without an environment or a desktop, the parent stays null and no menu is made.
        parent = environment ? environment->GetDesktop() : nullptr;
    }
    if (!parent)
        return;
    // The menu deletes itself once its window has closed.
    new MENUMANAGER_CPP::MMUI(parent, night, state);
}

} // namespace MainMenu

} // namespace Corvel::Worlds
