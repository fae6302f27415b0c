#pragma once
// A popup (layout type "Popup"): a surface with mouse events that goes away when the
// first button is pressed outside it: it fires "OnClose" and is then deleted when it was
// opened to close that way (SetDestroyOnClose, as the drop-down list opens it), otherwise
// hidden. OpenBelow places it under an owner surface, moved left or up as far as needed
// to stay inside its parent, never to negative coordinates. With "resize-to-content" it
// fits itself around its children.

#include "gui/surfaces/Surface.h"
#include "gui/surfaces/functionality/FuncActive.h"

namespace Skein::Surfaces
{

class Popup : public Surface, public Functionality::FuncActive
{
public:
    explicit Popup(Surface* parent, std::u16string_view name = {},
                   std::u16string_view className = {});

    std::u16string_view TypeName() const override { return u"Popup"; }
    void HandleInput(InputState& input) override;
    void AcceptStep(InputState& input) override;

    // Places the popup's top-left corner at the owner's bottom-left corner, kept inside
    // the parent; its size stays as it is.
    void OpenBelow(const Surface& owner);
    void SetDestroyOnClose(bool destroy) { destroyOnClose = destroy; }
    // Fits the size to the children (on the axes resize-to-content names).
    void FitToContent();
    // Fires "OnClose", then hides or closes the popup.
    void Dismiss();

private:
    bool destroyOnClose = false;
};

} // namespace Skein::Surfaces
