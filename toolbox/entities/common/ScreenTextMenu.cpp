/*
 * Drives a screen text's surfaces from the GUI side. Once loaded, the menu builds the surfaces on
 * its window and applies the mailbox's settings. Each timed update then applies the taken requests
 * and destroys faded surfaces before the base update runs.
 */
#include "toolbox/entities/common/ScreenTextMenu.h"

#include "gui/surfaces/widgets/Window.h"

namespace Toolbox::Entities::Common
{

ScreenText::ScreenTextMenu::ScreenTextMenu(Skein::Surfaces::Surface* parent, ScreenTextMailbox mailbox)
    : Menu(parent), mailbox(std::move(mailbox))
{
}

ScreenText::ScreenTextMenu::~ScreenTextMenu() = default;

void ScreenText::ScreenTextMenu::Loaded()
{
    if (window)
    {
        surfaces = std::make_unique<ScreenTextSurfaces>(window);
        // TakeInit deletes the settings, so they are applied once.
        surfaces->Open(mailbox.TakeInit());
    }
    Schedule(0);
}

void ScreenText::ScreenTextMenu::TimedUpdate()
{
    if (surfaces && window)
    {
        surfaces->Apply(mailbox.TakeRequests());
        surfaces->DestroyFadedSurfaces();
    }
    Menu::TimedUpdate();
}

void ScreenText::ScreenTextMenu::Close()
{
    mailbox.Release();
    if (!window)
        surfaces.reset();
    Menu::Close();
}

} // namespace Toolbox::Entities::Common
