#include "game/tasks/Startup.h"

#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/tools/RenderColours.h"

#include <memory>

namespace Corvel::Tasks
{

void Startup::OpenFirstMenu()
{
    if (Toolbox::Core::CommonMenuManager* menus = Toolbox::Core::Environment::Current()->GetCommonMenuManager())
        menus->OpenLoginMenu();
}

void Startup::CreateRenderColours()
{
    Toolbox::Core::Environment::Current()->SetRenderColours(std::make_unique<Toolbox::Tools::RenderColours>(ClearColour));
}

} // namespace Corvel::Tasks
