#pragma once
// The day and night main menus over the kitchen scenes (the day menu offers the start
// and, once "ShowChapters" is set, the chapters; the night menu only "BackToDay"). A
// menu manager opens one and then meets it only through their MainMenuState.

#include <memory>

namespace Corvel::Worlds
{

class MainMenuState;

namespace MainMenu
{

// Opens the day or night main menu on the environment's GUI desktop, sharing `state`;
// nothing without a desktop.
void Open(bool night, const std::shared_ptr<MainMenuState>& state);

} // namespace MainMenu

} // namespace Corvel::Worlds
