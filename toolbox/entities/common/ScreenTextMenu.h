#pragma once
// The GUI side of a ScreenText: a menu without layout on the world's overlay surface. Its
// window is the root of the screen text's surfaces; every GUI frame it takes the
// entity's requests from their mailbox and carries them out (ScreenTextSurfaces). It
// keeps its own handle on the mailbox, so it outlives its entity safely while it fades
// out.

#include "toolbox/entities/common/ScreenText.h"
#include "toolbox/entities/common/ScreenTextSurfaces.h"
#include "toolbox/ui/Menu.h"

#include <memory>

namespace Toolbox::Entities::Common
{

class ScreenText::ScreenTextMenu : public Toolbox::UI::Menu
{
public:
    ScreenTextMenu(Skein::Surfaces::Surface* parent, ScreenTextMailbox mailbox);
    ~ScreenTextMenu() override;

    // The root placed and named, then updated every GUI frame.
    void Loaded() override;
    // The requests, the faded surfaces, then the base (a closing menu closes).
    void TimedUpdate() override;
    // Lets go of the mailbox, then the base close.
    void Close() override;

    ScreenTextSurfaces* GetSurfaces() const { return surfaces.get(); }

private:
    ScreenTextMailbox mailbox;
    std::unique_ptr<ScreenTextSurfaces> surfaces;
};

} // namespace Toolbox::Entities::Common
