#pragma once
// The editor's start menu ("./data/ui/Editor Opening Menu.xml", node "OpeningMenu"):
// "Play" starts a world, "ModelManager" opens the model viewer, "Quit" asks first and
// then ends the program. "BuildTime" shows when the program was built and "GameName"
// the launch setting "Game/Name" ("Nightfold" without one).
//
// The model viewer is a separate developer tool (tools/nfview) with no window inside the
// running program, so the framework's menu shows "ModelManager" disabled; a program that
// has one overrides HasModelViewer and OpenModelViewer (the window is hidden until the
// viewer's window closes: call ModelViewerClosed then).

#include "toolbox/entities/base/world/SharedKeyValues.h"
#include "toolbox/ui/Menu.h"

namespace Toolbox::UI
{

class OpeningMenu : public Menu
{
public:
    explicit OpeningMenu(Skein::Surfaces::Surface* parent,
                         std::u16string_view layoutPath = u"./data/ui/Editor Opening Menu.xml",
                         std::u16string_view nodeName = u"OpeningMenu");

    void Loaded() override;
    void HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                     Korvane::Collections::KeyValues* values) override;
    // Reads the quit question's answer while it is open.
    void TimedUpdate() override;

    // Closes the common menus, starts a new world and closes this menu.
    virtual void Play();
    // Opens the model viewer; false when there is none.
    virtual bool OpenModelViewer() { return false; }
    virtual bool HasModelViewer() const { return false; }
    void ModelViewerClosed();

    // "Built " and the build date.
    static std::u16string BuildText();

protected:
    // The world "Play" starts (the framework's plain world), on a task of its own.
    virtual void StartWorld();
    virtual void AskToQuit();

    Skein::Surfaces::Surface* play = nullptr;
    Skein::Surfaces::Surface* modelManager = nullptr;
    Skein::Surfaces::Surface* quit = nullptr;
    Entities::Base::SharedKeyValues::Handle quitAnswer;
};

} // namespace Toolbox::UI
