/*
 * Implements the game's login, user and technical settings menus on top of the framework's. Small
 * helpers fetch the root's profile manager, its extensions and its task manager. The login menu
 * reads and clears a one-shot "change language" flag in the common settings; in that mode a picked
 * language is stored in the profile, saved, and followed by logging in to the current profile.
 * Logging in selects and saves the profile, points the dictionary at its language and queues
 * StartGame. The technical settings mirror the subtitle check box into the game's extension, and
 * on a first start they trim the form and lead on to StartMenu.
 */
#include "game/tasks/GameMenus.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Assert.h"
#include "core/debug/Exception.h"
#include "core/tasks/TaskManager.h"
#include "game/tasks/BackToStartup.h"
#include "game/tasks/StartGame.h"
#include "game/tasks/StartMenu.h"
#include "game/tasks/profiles/CorvelleExtension.h"
#include "gui/surfaces/widgets/Box.h"
#include "gui/surfaces/widgets/CheckBox.h"
#include "gui/surfaces/widgets/Window.h"
#include "io/profiles/LanguageExtension.h"
#include "io/profiles/Profile.h"
#include "platform/text/LanguageDictionary.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/ui/MessageBox.h"

namespace Corvel::Tasks
{

namespace
{

// A non-zero value here makes Loaded open on the language list.
constexpr std::string_view JustChangeUserLanguage = "Internal/JustChangeUserLanguage";

Korvane::Core::Profile* ProfileManager()
{
    return Korvane::Core::Root::Get()->GetProfiles();
}

Profiles::CorvelleExtension* Corvelle()
{
    Korvane::Core::Profile* profiles = ProfileManager();
    // dynamic_cast gives null when the extension is missing or of another type, and callers check
    // for that.
    return profiles ? dynamic_cast<Profiles::CorvelleExtension*>(profiles->FindExtension(Profiles::CorvelleExtension::Name))
                    : nullptr;
}

Korvane::Core::Profiles::LanguageExtension* Language()
{
    Korvane::Core::Profile* profiles = ProfileManager();
    return profiles ? dynamic_cast<Korvane::Core::Profiles::LanguageExtension*>(profiles->FindExtension("Language"))
                    : nullptr;
}

// The task is handed to the manager, or deleted when there is none, so it never stays unowned.
void Queue(Korvane::Tasks::Task* task)
{
    if (Korvane::Core::TaskManager* tasks = Korvane::Core::Root::Get()->GetTaskManager())
        tasks->Add(task, nullptr, true);
    else
        delete task;
}

} // namespace

void LoginMenu::Loaded()
{
    // The base runs first so the selection parts exist before they are hidden or shown.
    Toolbox::UI::LoginMenu::Loaded();
    Korvane::Core::Profile* profiles = ProfileManager();
    if (!profiles)
        return;
    // An Int, or the first element of an IntArray.
    Korvane::Collections::KeyValues* flag = profiles->CommonSettings().Find(JustChangeUserLanguage);
    // A missing flag or a value of 0 leaves the normal user list.
    if (!flag || flag->IntValue() == 0)
        return;
    languageChoice = true;
    userSelect->Hide();
    if (languageSelect)
        languageSelect->Show();
    newUserSelect->Hide();
    // The flag is reset at once, so the next opening shows the normal list again.
    profiles->CommonSettings().SetInt(JustChangeUserLanguage, 0);
}

void LoginMenu::PickLanguage(Skein::Surfaces::Surface* element)
{
    // Outside language choice, the framework's handling applies.
    if (!languageChoice)
    {
        Toolbox::UI::LoginMenu::PickLanguage(element);
        return;
    }
    // The element's name is taken as the language to store.
    if (!element || element->GetName().empty())
        Korvane::Debug::FailAssertion("Tasks", __LINE__, "Name");
    Korvane::Core::Profile* profiles = ProfileManager();
    if (Korvane::Core::Profiles::LanguageExtension* language = Language())
    {
        // The write is made between Lock and Unlock.
        language->Lock();
        language->language = element->GetName();
        language->Unlock();
    }
    if (profiles)
    {
        try
        {
            // Exceptions arrive as pointers. A failed save shows a message and returns, so the
            // menu stays in language choice and no login happens.
            profiles->Save();
        }
        catch (Korvane::Debug::Exception* error)
        {
            Toolbox::UI::MessageBox::ShowFailure(GetParentSurface(), u"#Menu/ProfileSaveFailed", error);
            return;
        }
    }
    languageChoice = false;
    // Logs in to the current profile, or to the default profile name when there is no profile
    // manager.
    LogIn(profiles ? profiles->DisplayName() : std::u16string(Korvane::Core::Profile::DefaultProfile));
}

void LoginMenu::LogIn(std::u16string_view profileName)
{
    Korvane::Core::Profile* profiles = ProfileManager();
    if (profiles)
    {
        try
        {
            // A failure in Select or Save stops before the dictionary changes or StartGame is
            // queued.
            profiles->Select(profileName);
            profiles->Save();
        }
        catch (Korvane::Debug::Exception* error)
        {
            // The menu stays: another profile may still be chosen.
            Toolbox::UI::MessageBox::ShowFailure(GetParentSurface(), u"#Menu/ProfileSaveFailed", error);
            return;
        }
    }
    if (Korvane::Text::LanguageDictionary* dictionary = Korvane::Core::Root::Get()->GetLanguage())
    {
        Korvane::Core::Profiles::LanguageExtension* language = Language();
        // An empty language leaves the dictionary's current one. The "Menus" group loads after the
        // choice, so its texts follow that language.
        if (language && !language->language.empty())
            dictionary->SelectLanguage(language->language);
        dictionary->LoadGroup(u"Menus");
    }
    // Queuing goes through a virtual method, which a subclass can override.
    QueueTask(new StartGame);
}

void LoginMenu::QueueTask(Korvane::Tasks::Task* task)
{
    Queue(task);
}

Korvane::Tasks::Task* UserMenu::MakeReturnTask()
{
    return new BackToStartup;
}

void TechnicalSettings::Loaded()
{
    // Without a window there is nothing to adjust.
    Toolbox::UI::TechnicalSettings::Loaded();
    if (!window)
        return;
    Profiles::CorvelleExtension* corvelle = Corvelle();
    // Without the game's extension, the check box keeps the state its layout gives it.
    subtitles = FindPartAs<Skein::Surfaces::CheckBox>(u"SubtitlesEnabled");
    if (subtitles && corvelle)
        subtitles->SetChecked(corvelle->subtitleMode);
    // The flag is kept locally so Commit still knows the form was the first-start one.
    firstStart = corvelle && corvelle->isFirstStart;
    if (!firstStart)
        return;
    // The first start asks for the picture only: the sound is folded away, the profile
    // was just made, and the window cannot be closed without a choice.
    if (auto* audio = FindPartAs<Skein::Surfaces::Box>(u"AudioSettings"); audio && !audio->IsCollapsed())
        audio->Collapse();
    if (Skein::Surfaces::Surface* profile = FindPart(u"ProfileSettings"))
    {
        // The pointers into the profile section are cleared before it is deleted, so none is left
        // pointing at a deleted widget.
        nameField = nullptr;
        alreadyInUse = nullptr;
        change = nullptr;
        changeLanguage = nullptr;
        deleteProfile = nullptr;
        delete profile;
    }
    // The window closes up over what went: the commit button follows the folded sound
    // box at the margin below it, instead of under an empty stretch.
    Skein::Surfaces::Surface* audio = FindPart(u"AudioSettings");
    Skein::Surfaces::LayoutSpecification layout = window->GetLayout();
    if (audio && commit && audio->IsPlaced() && commit->IsPlaced() &&
        layout.height.kind == Skein::Surfaces::LayoutKind::Pixels)
    {
        // The audio box's left offset serves as the margin. For example, with x 10, audio bottom
        // 300 and commit top 380, empty is 70 and the window height shrinks by 70. This happens
        // only for a pixel height with both parts placed.
        std::int32_t margin = audio->GetPlace().x;
        std::int32_t empty = commit->GetPlace().y - audio->GetPlace().Bottom() - margin;
        if (empty > 0)
        {
            layout.height.pixels -= empty;
            window->SetLayout(layout);
        }
    }
    window->SetAppearance(true, false, false, false);
    // Nor by its own close button: without a confirmation nothing would lead on to play.
    if (cancel)
        cancel->Hide();
}

void TechnicalSettings::Commit()
{
    Profiles::CorvelleExtension* corvelle = Corvelle();
    // The check box state is copied into the extension before the base commit runs.
    if (corvelle && subtitles)
        corvelle->subtitleMode = subtitles->GetState() == Skein::Surfaces::CheckBox::State::Checked;
    Toolbox::UI::TechnicalSettings::Commit();
    Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current();
    Toolbox::Core::CommonMenuManager* manager = environment ? environment->GetCommonMenuManager() : nullptr;
    // The menu is closed through the manager, and it also requests its own close if it is still
    // open.
    if (manager)
        manager->CloseTechnicalMenu();
    if (GetState() == Open)
        RequestClose();
    // Everything below runs only for the first-start form with the game's extension present.
    if (!firstStart || !corvelle)
        return;
    // Both flags are cleared before saving, so a later start skips the form. A failed save shows a
    // message, but StartMenu is still queued.
    firstStart = false;
    corvelle->isFirstStart = false;
    if (Korvane::Core::Profile* profiles = ProfileManager())
    {
        try
        {
            profiles->Save();
        }
        catch (Korvane::Debug::Exception* error)
        {
            Toolbox::UI::MessageBox::ShowFailure(GetParentSurface(), u"#Menu/ProfileSaveFailed", error);
        }
    }
    QueueTask(new StartMenu);
}

void TechnicalSettings::QueueTask(Korvane::Tasks::Task* task)
{
    Queue(task);
}

Korvane::Tasks::Task* TechnicalSettings::MakeReturnTask()
{
    return new BackToStartup;
}

} // namespace Corvel::Tasks
