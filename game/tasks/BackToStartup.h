#pragma once
// The game's way back to the start screen (change user, change language, delete user):
// the world is unloaded and deleted, the window returns to the start screen's 400 x 500
// without full screen whatever the profile says, and the login menu opens. The next
// StartGame applies the profile's graphics settings again.

#include "toolbox/core/tasks/BackToStartup.h"

namespace Corvel::Tasks
{

class BackToStartup : public Toolbox::Core::Tasks::BackToStartup
{
public:
    static constexpr int StartWidth = 400;
    static constexpr int StartHeight = 500;

    void ReturnToStart() override;
};

} // namespace Corvel::Tasks
