#pragma once
// Mouse interaction of a surface (buttons and every "Active" layout type): press records,
// the cursors hovering over it, capture, and the mouse events it fires to the desktop:
//
//   "MouseEnter", "MouseLeave"      the cursor comes over / leaves the surface
//   "MousePress", "MouseRelease"    a press begins ("Dragged" added) / ends ("Dragged"
//                                   removed)
//   "OnPressed"                     a press ended by releasing the button (a click)
//   "MouseDrag"                     each GUI frame while a button is held
//
// Values (built only when somebody listens): "Info" with "Mouse" (x and y of the
// cursor), "Button" (0 for the first button) and, for drags, "Relative" (x and y moved
// since the previous GUI frame). A disabled surface (adjective "Disabled") fires the same
// events with "Disabled" in front of the name.
//
// A surface with this mix-in calls ActiveStep from its AcceptStep before the base's; the
// desktop calls DragStep for the surfaces on its drag list. Pressed() is the click step:
// a check box overrides it to toggle instead of firing "OnPressed". MouseEvent sees every
// mouse event as it happens (a label field places its caret on presses and drags).

#include "gui/surfaces/functionality/FuncSurface.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Skein::Surfaces
{
struct InputState;
}

namespace Skein::Surfaces::Functionality
{

class FuncActive : public FuncSurface
{
public:
    struct PressRecord
    {
        std::int32_t cursor = 0;
        std::int32_t button = 0;
        bool left = false; // the cursor left the surface while a capture kept the press
    };

    explicit FuncActive(Surface& surface) : FuncSurface(surface) {}

    void ActiveStep(InputState& input);
    void DragStep(const InputState& input);

    // Captured presses survive the cursor leaving the surface (a resize handle, a scroll
    // bar's block), and their release outside still counts as a click.
    void SetCapture(bool capture) { capturing = capture; }
    bool GetCapture() const { return capturing; }
    void SetDisabled(bool disabled);
    bool IsDisabled() const;
    const std::vector<PressRecord>& GetPressRecords() const { return presses; }
    bool IsHovered(std::int32_t cursor) const;

protected:
    virtual void Pressed(const InputState& input, std::int32_t button);
    // Every mouse event of the surface as it happens (before it is fired, and whether or
    // not anybody listens): for widgets that follow presses and drags themselves.
    virtual void MouseEvent(std::u16string_view, const InputState&, std::int32_t) {}
    void FireMouse(std::u16string_view type, const InputState& input, std::int32_t button,
                   bool withRelative = false);

private:
    void ReleaseAll(const InputState& input);
    // Puts the surface on the desktop's drag list for the next frame's drag step.
    void Dragging();

    std::vector<PressRecord> presses;
    std::vector<std::int32_t> hovering;
    bool capturing = false;
};

} // namespace Skein::Surfaces::Functionality
