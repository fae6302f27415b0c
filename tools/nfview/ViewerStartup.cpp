#include "tools/nfview/ViewerStartup.h"

#include "core/Root.h"
#include "game/entities/GameEntities.h"
#include "platform/text/LanguageDictionary.h"
#include "platform/text/LanguageInfo.h"
#include "toolbox/core/Environment.h"
#include "toolbox/entities/common/CommonEntities.h"
#include "tools/nfview/ViewerWorld.h"

namespace Corvel::Viewer
{

void ViewerStartup::OpenFirstMenu()
{
    // No login picks a language here: the scene's menus and subtitles are shown in the
    // original language (the first listed).
    if (Korvane::Text::LanguageDictionary* language = Korvane::Core::Root::Get()->GetLanguage())
        if (!language->GetCurrentLanguage() && !language->GetLanguages().empty() &&
            language->GetLanguages().front()->name)
        {
            language->SelectLanguage(*language->GetLanguages().front()->name);
            language->LoadGroup(u"Menus");
            language->LoadGroup(u"Game");
        }
    Toolbox::Entities::Common::CommonEntities::Link();
    Corvel::Worlds::GameEntities::Link();
    // The environment's exit deletes the world (World::RequestExit with deletion).
    auto* world = new ViewerWorld(options);
    world->Initialise();
    if (Toolbox::Core::Environment* environment = Toolbox::Core::Environment::Current())
        environment->SetWorld(world);
    world->Show();
}

} // namespace Corvel::Viewer
