/*
 * Turns each frame's button states for one cursor into mouse events on a surface, and tracks which
 * presses the surface holds and which cursors hover over it. ActiveStep runs three stages in
 * order: it updates the presses this cursor already holds, then updates hovering, then starts new
 * presses. Held presses put the mix-in on the desktop's drag list through Dragging, and the
 * desktop then calls DragStep, which fires "MouseDrag" with the relative movement. The press
 * records, the hover list and the capture flag are shared by these steps. The "Dragged" adjective
 * is set while a press lasts. FireMouse always calls MouseEvent first, and it builds values only
 * when a listener exists.
 */
#include "gui/surfaces/functionality/FuncActive.h"

#include "core/collections/KeyValues.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/InputState.h"
#include "gui/surfaces/Surface.h"
#include "platform/input/KeyRecord.h"

#include <algorithm>

namespace Skein::Surfaces::Functionality
{

namespace KeyState = Korvane::Input::KeyState;

// The disabled state lives on the surface as the "Disabled" adjective, which IsDisabled reads
// back.
void FuncActive::SetDisabled(bool disabled)
{
    if (disabled)
        GetSurface().AddAdjective(u"Disabled");
    else
        GetSurface().RemoveAdjective(u"Disabled");
}

bool FuncActive::IsDisabled() const
{
    return GetSurface().HasAdjective(u"Disabled");
}

bool FuncActive::IsHovered(std::int32_t cursor) const
{
    // hovering holds one entry per cursor over the surface; ActiveStep adds and removes them.
    return std::find(hovering.begin(), hovering.end(), cursor) != hovering.end();
}

void FuncActive::FireMouse(std::u16string_view type, const InputState& input, std::int32_t button,
                           bool withRelative)
{
    // MouseEvent runs before the listener check, so a widget that follows presses itself still
    // sees them when nobody listens.
    MouseEvent(type, input, button);
    Surface& surface = GetSurface();
    // A disabled surface fires, for example, "DisabledMousePress" instead of "MousePress".
    std::u16string name = IsDisabled() ? u"Disabled" + std::u16string(type) : std::u16string(type);
    if (!surface.HasListener(name))
        return;
    auto* values = new Korvane::Collections::KeyValues("Info");
    values->SetIntAt("Mouse", 0, input.x);
    values->SetIntAt("Mouse", 1, input.y);
    // Enter and leave pass -1, so their values carry no "Button".
    if (button >= 0)
        values->SetInt("Button", button);
    if (withRelative)
    {
        // Relative is the movement since the previous frame: x 120 after 115 gives 5.
        values->SetIntAt("Relative", 0, input.x - input.previousX);
        values->SetIntAt("Relative", 1, input.y - input.previousY);
    }
    surface.Fire(name, values);
}

void FuncActive::Pressed(const InputState& input, std::int32_t button)
{
    FireMouse(u"OnPressed", input, button);
}

void FuncActive::ReleaseAll(const InputState& input)
{
    // Each press of this cursor fires its own release but no click. "Dragged" is then cleared even
    // if other cursors still hold presses.
    for (const PressRecord& record : presses)
        if (record.cursor == input.cursor)
            FireMouse(u"MouseRelease", input, record.button);
    presses.erase(std::remove_if(presses.begin(), presses.end(),
                                 [&](const PressRecord& record)
                                 { return record.cursor == input.cursor; }),
                  presses.end());
    GetSurface().RemoveAdjective(u"Dragged");
}

void FuncActive::ActiveStep(InputState& input)
{
    Surface& surface = GetSurface();
    bool inside = input.CursorInside(surface.GetDesktopRect());
    // The input is taken by a surface other than this one.
    bool takenByOther = input.taken && input.taken != &surface;

    // 1. The presses this cursor holds.
    for (std::size_t index = 0; index < presses.size();)
    {
        PressRecord& record = presses[index];
        // Presses of other cursors are left for their own step.
        if (record.cursor != input.cursor)
        {
            ++index;
            continue;
        }
        // A press that leaves the surface is kept only while capturing and while no other surface
        // took the input. It is then marked left so this check passes on later frames outside.
        // Otherwise every press of this cursor ends without a click, and the loop stops because
        // ReleaseAll removed them all.
        if ((!inside && !record.left) || takenByOther)
        {
            if (!capturing || takenByOther)
            {
                ReleaseAll(input);
                break;
            }
            record.left = true;
        }
        std::int32_t button = record.button;
        std::int8_t state = input.buttons[std::size_t(button)];
        // The button went down again while its press is still recorded: the old press ends with a
        // release and a click, a new one begins with a press, and the record stays.
        if (state == KeyState::Repressed || state == KeyState::ChangedDown)
        {
            FireMouse(u"MouseRelease", input, button);
            Pressed(input, button);
            FireMouse(u"MousePress", input, button);
            presses[index].left = false;
            ++index;
        }
        else if (state == KeyState::Released || state == KeyState::ChangedUp || state == ButtonUp)
        {
            // The record is erased before firing, so index already points at the next record and
            // is not advanced.
            presses.erase(presses.begin() + std::ptrdiff_t(index));
            FireMouse(u"MouseRelease", input, button);
            // A button that was up all frame ended its press unseen: no click.
            if (state != ButtonUp)
                Pressed(input, button);
            if (presses.empty())
                surface.RemoveAdjective(u"Dragged");
        }
        else
        {
            // A button that is still held stays on the drag list, so DragStep fires "MouseDrag"
            // next frame.
            Dragging();
            ++index;
        }
    }

    // 2. Hovering.
    bool wasHovering = IsHovered(input.cursor);
    // "MouseLeave" fires once when the cursor leaves, even while captured presses are kept above.
    if (wasHovering && !inside)
    {
        hovering.erase(std::remove(hovering.begin(), hovering.end(), input.cursor), hovering.end());
        FireMouse(u"MouseLeave", input, -1);
    }
    // Taken input, even when taken by this surface, blocks entering and new presses.
    if (!inside || input.taken)
        return;
    if (!IsHovered(input.cursor))
    {
        hovering.push_back(input.cursor);
        FireMouse(u"MouseEnter", input, -1);
    }

    // 3. Buttons that go down on the surface.
    for (std::int32_t button = 0; button < 8; ++button)
    {
        bool held = std::any_of(presses.begin(), presses.end(),
                                [&](const PressRecord& record) {
                                    return record.cursor == input.cursor && record.button == button;
                                });
        if (held)
            continue;
        std::int8_t state = input.buttons[std::size_t(button)];
        // A press and a release in the same frame fire press, release and click together, with
        // "Dragged" set only around the first two and no record kept.
        if (state == KeyState::Clicked)
        {
            surface.AddAdjective(u"Dragged");
            FireMouse(u"MousePress", input, button);
            FireMouse(u"MouseRelease", input, button);
            surface.RemoveAdjective(u"Dragged");
            Pressed(input, button);
        }
        else if (state == KeyState::Pressed || state == KeyState::ChangedDown)
        {
            surface.AddAdjective(u"Dragged");
            FireMouse(u"MousePress", input, button);
            presses.push_back({input.cursor, button, false});
            // The surface holds a pressed button from now on: the next frame's drag step
            // reports the first movement (without this, a drag started right after the
            // press lost its first frame).
            Dragging();
        }
    }
}

void FuncActive::Dragging()
{
    if (Desktop* desktop = GetSurface().GetDesktop())
        desktop->AddToDragList(this);
}

void FuncActive::DragStep(const InputState& input)
{
    // Nothing is dragged while the cursor is outside the desktop.
    if (!input.insideDesktop)
        return;
    // The loop iterates a copy, so changes to presses made while an event fires do not disturb it.
    for (const PressRecord& record : std::vector<PressRecord>(presses))
        if (record.cursor == input.cursor)
            FireMouse(u"MouseDrag", input, record.button, true);
}

} // namespace Skein::Surfaces::Functionality
