#pragma once
// Leads from a chosen profile to play: the "Game" texts are loaded and the login menu
// closes; a profile's first start opens the technical settings with a window that fits
// the screen, any later start applies the profile's graphics settings and goes straight
// on to StartMenu.

#include "core/tasks/Task.h"

namespace Corvel::Tasks
{

class StartGame : public Korvane::Tasks::Task
{
public:
    // The window of a first start: the screen less this in each direction.
    static constexpr int FirstStartMargin = 100;

    void Run() override;
};

} // namespace Corvel::Tasks
