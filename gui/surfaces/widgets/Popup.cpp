/*
 * Runs a popup surface that closes itself when the first mouse button goes down outside it.
 * HandleInput checks for that press each frame before fitting the size to the children and passing
 * input on; Dismiss fires "OnClose" and then closes or hides. OpenBelow fits the size first and
 * then places the popup under an owner, clamped inside the parent's inner area.
 */
#include "gui/surfaces/widgets/Popup.h"

#include "gui/surfaces/InputState.h"
#include "platform/input/KeyRecord.h"

#include <algorithm>

namespace Skein::Surfaces
{

Popup::Popup(Surface* parent, std::u16string_view name, std::u16string_view className)
    : Surface(parent, name, className), FuncActive(static_cast<Surface&>(*this))
{
}

void Popup::HandleInput(InputState& input)
{
    if (IsShown() && !IsClosing() && IsPlaced())
    {
        std::int8_t first = input.buttons[0];
        bool pressed = first == Korvane::Input::KeyState::Clicked ||
                       first == Korvane::Input::KeyState::Pressed ||
                       first == Korvane::Input::KeyState::ChangedDown;
        // A press outside dismisses the popup and skips the rest of this frame's input, so the
        // outside click does nothing more here.
        if (pressed && !input.CursorInside(GetDesktopRect()))
        {
            Dismiss();
            return;
        }
    }
    FitToContent();
    Surface::HandleInput(input);
}

void Popup::AcceptStep(InputState& input)
{
    ActiveStep(input);
    Surface::AcceptStep(input);
}

void Popup::Dismiss()
{
    // Fired before closing, so listeners still see the popup alive.
    Fire(u"OnClose", nullptr);
    if (destroyOnClose)
        Close();
    else
        Hide();
}

void Popup::FitToContent()
{
    if (!GetResizeHorizontal() && !GetResizeVertical())
        return;
    // The size is the furthest right and bottom edge of any placed child; with no placed children
    // it becomes 0.
    std::int32_t right = 0, bottom = 0;
    for (const Surface* child : GetChildren())
        if (child->IsPlaced())
        {
            right = std::max(right, child->GetPlace().Right());
            bottom = std::max(bottom, child->GetPlace().Bottom());
        }
    LayoutSpecification fitted = GetLayout();
    if (GetResizeHorizontal())
        fitted.width = LayoutEntry::Pixel(right);
    if (GetResizeVertical())
        fitted.height = LayoutEntry::Pixel(bottom);
    // The layout is set only when it changes, which avoids a new layout on every frame.
    if (!(fitted == GetLayout()))
        SetLayout(fitted);
}

void Popup::OpenBelow(const Surface& owner)
{
    FitToContent();
    Drawing::Rect below = owner.GetDesktopRect();
    Drawing::Rect parentArea = GetParent() ? GetParent()->GetDesktopRect() : Drawing::Rect{};
    Drawing::Rect parentInner = GetParent() ? GetParent()->GetInnerRect() : Drawing::Rect{};
    Drawing::Rect place = GetPlace();
    std::int32_t width = std::max(place.width, 0), height = std::max(place.height, 0);
    // The owner's desktop position is converted into the parent's inner coordinates.
    std::int32_t x = below.x - parentArea.x - parentInner.x;
    std::int32_t y = below.Bottom() - parentArea.y - parentInner.y;
    // Example: parent inner width 100 and popup width 90 turn x 18 into 10; a popup wider than the
    // parent goes to 0.
    x = std::max(std::min(x, parentInner.width - width), 0);
    y = std::max(std::min(y, parentInner.height - height), 0);
    SetPixelPlace(x, y, width, height);
    Show();
    BringToFront();
}

} // namespace Skein::Surfaces
