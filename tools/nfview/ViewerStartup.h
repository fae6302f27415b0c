#pragma once
// The viewer's first task: the game's startup, with the viewer's world and scene in
// place of the first menu.

#include "game/tasks/Startup.h"
#include "tools/nfview/ViewerOptions.h"

namespace Corvel::Viewer
{

class ViewerStartup : public Corvel::Tasks::Startup
{
public:
    explicit ViewerStartup(ViewerOptions options) : options(std::move(options)) {}
    void OpenFirstMenu() override;

private:
    ViewerOptions options;
};

} // namespace Corvel::Viewer
