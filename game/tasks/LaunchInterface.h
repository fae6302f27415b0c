#pragma once
// The game's part of the launch: the program window is 400 × 500 and the game's pack
// file is mounted when it exists. The rest of the settings come from the entry point.

#include "core/RootLaunchInterface.h"

namespace Corvel::Tasks
{

class LaunchInterface : public Korvane::Core::RootLaunchInterface
{
public:
    // Replaces the engine's preparation (the launch itself adds "Graphical/Title").
    void PrepareSettings() override;
};

} // namespace Corvel::Tasks
