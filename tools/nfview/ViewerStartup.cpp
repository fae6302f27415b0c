#include "tools/nfview/ViewerStartup.h"

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "game/entities/GameEntities.h"
#include "game/tasks/profiles/CorvelleExtension.h"
#include "io/profiles/Profile.h"
#include "platform/text/LanguageDictionary.h"
#include "platform/text/LanguageInfo.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/common/CommonEntities.h"
#include "tools/nfview/ViewerWorld.h"

namespace Corvel::Viewer
{

namespace
{

// Starts the viewer's world once the startup has queued the frame tasks: the world's
// initialise waits until the GUI's update has built its menus, so it must not run
// inside the startup task.
class ShowScene : public Korvane::Tasks::Task
{
public:
    explicit ShowScene(ViewerOptions options) : options(std::move(options)) {}
    void Run() override
    {
        // The environment's exit deletes the world (World::RequestExit with deletion).
        auto* world = new ViewerWorld(options);
        world->Initialise();
        if (Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current())
            environment->SetWorld(world);
        world->Show();
    }

private:
    ViewerOptions options;
};

} // namespace

void ViewerStartup::OpenFirstMenu()
{
    // No login picks a language here: the scene's menus and subtitles are shown in the
    // language asked for, or else in the original language (the first listed).
    if (Korvane::Text::LanguageDictionary* language = Korvane::Core::Root::Get()->GetLanguage())
    {
        std::optional<std::u16string> chosen = options.language;
        if (!chosen && !language->GetCurrentLanguage() && !language->GetLanguages().empty())
            chosen = language->GetLanguages().front()->name;
        if (chosen)
        {
            language->SelectLanguage(*chosen);
            if (!language->GetCurrentLanguage())
                throw new Korvane::Debug::Exception(u"There is no language named \u00AB" + *chosen +
                                                    u"\u00BB.");
            language->LoadGroup(u"Menus");
            language->LoadGroup(u"Game");
        }
    }
    // No player is logged in: the command line stands in for the game's flags, which
    // the scene reads from the profile extension (never saved without a profile).
    if (Korvane::Core::Profile* profiles = Korvane::Core::Root::Get()->GetProfiles())
        if (auto* flags = dynamic_cast<Corvel::Tasks::Profiles::CorvelleExtension*>(
                profiles->FindExtension(Corvel::Tasks::Profiles::CorvelleExtension::Name)))
        {
            flags->startChapter = options.chapter;
            flags->subtitleMode = options.subtitles;
        }
    Toolbox::Entities::Common::CommonEntities::Link();
    Corvel::Worlds::GameEntities::Link();
    Korvane::Core::Root::Get()->GetTaskManager()->Add(new ShowScene(options), nullptr);
}

} // namespace Corvel::Viewer
