#pragma once
// The framework's first task: builds the environment, loads the profiles, prepares what
// the first frames draw and starts the two frame chains (Update -> Render -> ... and
// HandleInput -> ...) as its followers, in the environment's frame group. A game derives
// its own startup task and overrides the steps it changes.
//
// The GUI desktop, its styles and input ports and the GUI renderer are made here, and
// the first menus opened.

#include "core/tasks/Task.h"

namespace Toolbox::Core::Tasks
{

class Startup : public Korvane::Tasks::Task
{
public:
    explicit Startup(bool hideCursor = false) : hideCursor(hideCursor) {}

    // The startup sequence: CreateEnvironment, LoadProfiles, CreateDesktop,
    // CreateRenderColours, OpenFirstMenu, BindInput; the hide-cursor flag goes to the
    // environment and the input manager; QueueFrameTasks.
    void Run() override;

    // The opening menu ("./data/ui/Editor Opening Menu.xml") and the settings menu.
    virtual void OpenFirstMenu();
    // RegisterProfileExtensions, then the "[default]" profile is selected, takes over the
    // graphical manager's settings and is saved, and the common settings remember it.
    virtual void LoadProfiles();
    // The engine's four profile extensions: "Graphical", "Developer", "Audio", "Language".
    virtual void RegisterProfileExtensions();
    // The environment, made current, with its common menu manager.
    virtual void CreateEnvironment();
    // The GUI desktop and its renderer, then LoadStyles.
    virtual void CreateDesktop();
    virtual void LoadStyles();
    // Render colours with the changing colour (0).
    virtual void CreateRenderColours();
    // The desktop's input ports on the input manager's first cursor and key pairs.
    virtual void BindInput();
    // Not called by Run.
    virtual void Hook() {}
    // Update and HandleInput as followers, in the frame group.
    virtual void QueueFrameTasks();

    bool GetHideCursor() const { return hideCursor; }

private:
    bool hideCursor;
};

} // namespace Toolbox::Core::Tasks
