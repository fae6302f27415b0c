/*
 * Implements a movable, resizable window surface and the carrier that holds windows. The
 * constructor builds the frame, the title bar with its label, drag strip and minimize and close
 * buttons, the content area and a resize handle. It registers the window as callback for those
 * parts and for its own "OnClose". Arrange lays out the parts from the current place and the
 * appearance flags. Every size change goes through SetWindowSize, which applies the minimum size,
 * or the title-bar height while minimized. OnGuiEvent turns strip drags into moves, handle drags
 * into resizes and button presses into close or minimize.
 */
#include "gui/surfaces/widgets/Window.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "gui/layouts/LayoutLoader.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/InputState.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/TitleButton.h"
#include "io/XmlNode.h"
#include "platform/input/KeyRecord.h"

#include <algorithm>

namespace Skein::Surfaces
{

namespace
{

constexpr std::int32_t ResizeHandleSize = 10;

// The title bar passes its rules on, so "Window #Titlebar:Hover #Close" styles reach.
class TitleBar : public Surface
{
public:
    using Surface::Surface;
    bool PassesRulesOn() const override { return true; }
};

// "auto" and negative numbers both give 0, so the minimum on that axis does not hold the window
// above 0.
std::int32_t ReadDimension(std::u16string_view token)
{
    if (token == u"auto")
        return 0;
    return std::int32_t(std::max<std::int64_t>(0, Korvane::Strings::ParseNumeral(token)));
}

} // namespace

Window::Window(Surface* parent, std::u16string_view name, std::u16string_view className)
    : Surface(parent, name, className), frame(new Surface(this, u"Surface")),
      titlebar(new TitleBar(frame, u"Titlebar")), content(new Surface(frame, u"Content")),
      title(new Label(titlebar, u"Label")), drag(new Active(titlebar, u"Drag")),
      minimizeButton(new TitleButton(titlebar, TitleButton::Sign::Minimize, u"Minimize",
                                     u"Button MinimizeButton")),
      closeButton(
          new TitleButton(titlebar, TitleButton::Sign::Close, u"Close", u"Button CloseButton")),
      resizeHandle(new Active(frame, u"Resize", u"Button MoveButton"))
{
    resizeHandle->SetCapture(true);
    drag->SetCapture(true);
    // Every window starts with "Maximized" and "NoTitle". SetAppearance removes "NoTitle" once a
    // title bar is turned on.
    AddAdjective(u"Maximized");
    AddAdjective(u"NoTitle");
    if (Desktop* desktop = GetDesktop())
    {
        desktop->AddCallback(this, drag, u"", this);
        desktop->AddCallback(this, resizeHandle, u"", this);
        desktop->AddCallback(this, closeButton, u"OnPressed", this);
        desktop->AddCallback(this, minimizeButton, u"OnPressed", this);
        desktop->AddCallback(this, this, u"OnClose", this);
    }
    Arrange();
}

Window::~Window()
{
    if (Desktop* desktop = GetDesktop())
        desktop->RemoveCallback(this, nullptr, u"");
}

// Each "Window" element among the node's children becomes one window; text nodes and other
// elements are skipped. Option children are loaded first, then "Surface" children are loaded as
// layouts into the content area. Returns the first window made, or nullptr when there is none.
Window* Window::Load(const Korvane::IO::XmlNode& node, Surface* parent)
{
    Window* first = nullptr;
    try
    {
        for (const Korvane::IO::XmlNode* element = node.GetFirstChild(); element;
             element = element->GetNext())
        {
            if (element->GetTextView() || element->GetName() != u"Window")
                continue;
            const auto* id = element->GetAttributeView(u"ID");
            const auto* className = element->GetAttributeView(u"Class");
            // If an exception escapes before release, the unique_ptr deletes the half-built
            // window.
            std::unique_ptr<Window> window(
                new Window(parent, id ? id->View() : std::u16string_view(),
                           className ? className->View() : std::u16string_view()));
            window->Restyle();
            for (const Korvane::IO::XmlNode* child = element->GetFirstChild(); child;
                 child = child->GetNext())
                if (!child->GetTextView() && child->GetName() != u"Surface")
                    window->LoadOption(*child);
            for (const Korvane::IO::XmlNode* child = element->GetFirstChild(); child;
                 child = child->GetNext())
                if (!child->GetTextView() && child->GetName() == u"Surface")
                    Layouts::LayoutLoader::Load(child, window->content);
            Window* made = window.release();
            if (!first)
                first = made;
        }
    }
    catch (Korvane::Debug::Exception* cause)
    {
        // Only exceptions thrown as Korvane::Debug::Exception pointers are caught; they are
        // wrapped with this message as their cause.
        throw new Korvane::Debug::Exception(u"Cannot load Window from XML Nodes", cause);
    }
    return first;
}

Active* Window::GetPart(std::u16string_view name) const
{
    for (Active* part : {drag, minimizeButton, closeButton, resizeHandle})
        if (part->GetName() == name)
            return part;
    return nullptr;
}

bool Window::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                         const Korvane::Collections::KeyValues* transition)
{
    if (propertyName == u"titlebar-height")
    {
        SetTitlebarHeight(
            std::int32_t(std::max<std::int64_t>(0, Korvane::Strings::ParseNumeral(value))));
        return true;
    }
    return Surface::SetProperty(propertyName, value, transition);
}

void Window::LoadOption(const Korvane::IO::XmlNode& option)
{
    if (option.GetName() != u"Window")
    {
        Surface::LoadOption(option);
        return;
    }
    // Without an "Appearance" element every part is on. For "Titlebar" and "CloseButton" only
    // "true" keeps the part on, so "yes" turns it off. For "ResizeButton" and "MinimizeButton"
    // only "false" turns the part off. A missing attribute leaves the part on.
    bool titleBarOn = true, closeOn = true, resizeOn = true, minimizeOn = true;
    if (const Korvane::IO::XmlNode* appearance = option.Find(u"Appearance"))
    {
        auto flag = [&](std::u16string_view name, bool onlyTrue)
        {
            const auto* value = appearance->GetAttributeView(name);
            if (!value)
                return true;
            return onlyTrue ? *value == u"true" : !(*value == u"false");
        };
        titleBarOn = flag(u"Titlebar", true);
        closeOn = flag(u"CloseButton", true);
        resizeOn = flag(u"ResizeButton", false);
        minimizeOn = flag(u"MinimizeButton", false);
        if (const auto* text = appearance->GetAttributeView(u"Title"))
            SetTitle(*text);
        // Example: "300 auto" sets a minimum of 300×0. A value without a space is ignored.
        if (const auto* dimensions = appearance->GetAttributeView(u"minDimensions"))
        {
            std::u16string_view view = *dimensions;
            std::size_t space = view.find(u' ');
            if (space != std::u16string_view::npos)
                SetMinimumSize(ReadDimension(view.substr(0, space)),
                               ReadDimension(view.substr(space + 1)));
        }
    }
    // Applied even without "Appearance", so loading a "Window" option resets all four flags.
    SetAppearance(titleBarOn, closeOn, resizeOn, minimizeOn);
}

void Window::SetTitle(std::u16string_view text)
{
    title->SetText(text);
}

void Window::SetAppearance(bool titleBar, bool close, bool resize, bool minimize)
{
    hasTitlebar = titleBar;
    hasClose = close;
    hasResize = resize;
    hasMinimize = minimize;
    if (hasTitlebar)
        RemoveAdjective(u"NoTitle");
    else
        AddAdjective(u"NoTitle");
    Arrange();
}

void Window::SetMinimumSize(std::int32_t width, std::int32_t height)
{
    minimumWidth = width;
    minimumHeight = height;
    Drawing::Rect place = GetPlace();
    // The current size is re-applied only to a placed window, so that it grows to the new minimum.
    if (IsPlaced())
        SetWindowSize(place.width, place.height);
}

void Window::SetTitlebarHeight(std::int32_t height)
{
    titlebarHeight = height;
    // While minimized, the height follows the new title-bar height.
    if (minimized && IsPlaced())
        SetWindowSize(GetPlace().width, titlebarHeight);
    Arrange();
}

void Window::SetWindowSize(std::int32_t width, std::int32_t height)
{
    // While minimized, the height is the title-bar height and the minimum height is not applied.
    width = std::max(width, minimumWidth);
    height = minimized ? titlebarHeight : std::max(height, minimumHeight);
    Drawing::Rect place = GetPlace();
    // Returns early only when the window is placed, keeps its size and already has a width in
    // pixels. Otherwise it is re-placed even at the same size, with a negative x or y moved to 0.
    if (IsPlaced() && place.width == width && place.height == height &&
        GetLayout().width.kind == LayoutKind::Pixels)
        return;
    SetPixelPlace(std::max(place.x, 0), std::max(place.y, 0), width, height);
}

void Window::Minimize()
{
    if (minimized)
        return;
    // The height is saved before minimized is set, because SetWindowSize then forces the title-bar
    // height.
    restoreHeight = GetPlace().height;
    minimized = true;
    SetWindowSize(GetPlace().width, titlebarHeight);
    RemoveAdjective(u"Maximized");
    AddAdjective(u"Minimized");
}

void Window::Restore()
{
    if (!minimized)
        return;
    minimized = false;
    // Restores the saved height, still subject to the minimum height.
    SetWindowSize(GetPlace().width, restoreHeight);
    RemoveAdjective(u"Minimized");
    AddAdjective(u"Maximized");
}

void Window::Resized()
{
    Arrange();
}

// Example: width 200, bar 20, both buttons on. The close button goes at x 180 and minimize at 160.
// The title runs from x 2 with width 158, and the drag strip covers 0..160 so it does not overlap
// the buttons.
void Window::Arrange()
{
    Drawing::Rect place = GetPlace();
    std::int32_t width = std::max(place.width, 0), height = std::max(place.height, 0);
    frame->SetPixelPlace(0, 0, width, height);
    std::int32_t bar = hasTitlebar ? titlebarHeight : 0;
    if (hasTitlebar)
    {
        titlebar->SetPixelPlace(0, 0, width, bar);
        titlebar->Show();
        std::int32_t buttonsLeft = width;
        if (hasClose)
        {
            buttonsLeft -= bar;
            closeButton->SetPixelPlace(buttonsLeft, 0, bar, bar);
            closeButton->Show();
        }
        else
            closeButton->Hide();
        if (hasMinimize)
        {
            buttonsLeft -= bar;
            minimizeButton->SetPixelPlace(buttonsLeft, 0, bar, bar);
            minimizeButton->Show();
        }
        else
            minimizeButton->Hide();
        std::int32_t stretch = std::max(buttonsLeft - 2, 0);
        title->SetPixelPlace(2, 0, stretch, bar);
        drag->SetPixelPlace(0, 0, std::max(buttonsLeft, 0), bar);
    }
    else
        titlebar->Hide();
    // The content starts below the title bar, or at the top when the title bar is off.
    content->SetPixelPlace(0, bar, width, std::max(height - bar, 0));
    // The handle sits in the frame's bottom-right corner and is hidden while minimized.
    if (hasResize && !minimized)
    {
        resizeHandle->SetPixelPlace(width - ResizeHandleSize, height - ResizeHandleSize,
                                    ResizeHandleSize, ResizeHandleSize);
        resizeHandle->Show();
    }
    else
        resizeHandle->Hide();
}

// Among the parent's children that are windows, only the last child gets "Front". If the last
// child is not a window, no window gets "Front".
void Window::MarkFront()
{
    Surface* above = GetParent();
    if (!above)
        return;
    for (Surface* sibling : above->GetChildren())
        if (auto* window = dynamic_cast<Window*>(sibling))
        {
            if (sibling == above->GetChildren().back())
                window->AddAdjective(u"Front");
            else
                window->RemoveAdjective(u"Front");
        }
}

void Window::HandleInput(InputState& input)
{
    // Only a shown, placed window that allows bringing to front reacts, and only to a first-button
    // press or click inside its desktop rectangle that no surface has taken yet.
    if (IsShown() && IsPlaced() && bringToFront && !input.taken &&
        input.CursorInside(GetDesktopRect()))
    {
        std::int8_t first = input.buttons[0];
        if (first == Korvane::Input::KeyState::Clicked ||
            first == Korvane::Input::KeyState::Pressed ||
            first == Korvane::Input::KeyState::ChangedDown)
            BringToFront();
    }
    // Runs on every pass, so the "Front" marks follow any change in the order of the children.
    MarkFront();
    Surface::HandleInput(input);
}

void Window::OnGuiEvent(Surface* sender, std::u16string_view type,
                        Korvane::Collections::KeyValues* values)
{
    std::int32_t button = values ? values->GetInt("Button", 0) : 0;
    if (sender == this)
    {
        // The window either closes or only hides itself, as destroyOnClose decides.
        if (type == u"OnClose")
        {
            if (destroyOnClose)
                Close();
            else
                Hide();
        }
        return;
    }
    // Hover events are ignored so that they cannot end a drag or a resize.
    if (type == u"MouseEnter" || type == u"MouseLeave")
        return;
    bool first = button == 0;
    if (sender == drag)
    {
        // Moves the window by the relative motion of each first-button drag. Any other event from
        // the strip ends "Dragged".
        if (type == u"MouseDrag" && first && values)
        {
            AddAdjective(u"Dragged");
            Drawing::Rect place = GetPlace();
            SetPixelPlace(place.x + values->GetIntAt("Relative", 0, 0),
                          place.y + values->GetIntAt("Relative", 1, 0), place.width, place.height);
        }
        else
            RemoveAdjective(u"Dragged");
        return;
    }
    if (sender == resizeHandle)
    {
        if (type == u"MousePress" && first)
        {
            // The press records the start size. Later drags accumulate into that size rather than
            // into the window's place.
            resizeWidth = GetPlace().width;
            resizeHeight = GetPlace().height;
            AddAdjective(u"Resized");
        }
        else if (type == u"MouseDrag" && first && values && HasAdjective(u"Resized"))
        {
            // The accumulated size can fall below the minimum while SetWindowSize clamps the
            // window. Example: minimum 100, width 120, drag -50 gives 70 and a window of 100; a
            // further drag of +20 gives 90 and the window stays at 100.
            resizeWidth += values->GetIntAt("Relative", 0, 0);
            resizeHeight += values->GetIntAt("Relative", 1, 0);
            SetWindowSize(resizeWidth, resizeHeight);
        }
        else
            RemoveAdjective(u"Resized");
        return;
    }
    // The title buttons react only to "OnPressed" with the first button.
    if (type != u"OnPressed" || !first)
        return;
    // The close button only fires "OnClose"; the window's own callback for that event then closes
    // or hides it.
    if (sender == closeButton)
        Fire(u"OnClose", nullptr);
    else if (sender == minimizeButton)
    {
        // The minimize button toggles between the minimized and the restored state.
        if (minimized)
            Restore();
        else
            Minimize();
    }
}

WindowCarrier::WindowCarrier(Surface* parent, std::u16string_view name,
                             std::u16string_view className)
    : Surface(parent, name, className)
{
    // Sets all four edge entries to 0 pixels and width and height to auto.
    LayoutSpecification filling;
    filling.left = filling.top = filling.right = filling.bottom = LayoutEntry::Pixel(0);
    filling.width = filling.height = LayoutEntry::Auto();
    SetLayout(filling);
    SetProperty(u"mouse-accept", u"fallthrough");
}

} // namespace Skein::Surfaces
