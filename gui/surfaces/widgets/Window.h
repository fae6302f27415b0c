#pragma once
// A window: a frame named "Surface" holding the title bar "Titlebar", the content part
// "Content" (where layout children go) and the resize handle "Resize" ("Button
// MoveButton"); the title bar holds the title "Label", the move handle "Drag" and the
// buttons "Minimize" ("Button MinimizeButton") and "Close" ("Button CloseButton"), which
// draw their signs in their "glyph-colour" (TitleButton). The title bar passes its style
// rules on to its parts.
//
// Geometry (ours, as desktop toolkits do it): the frame fills the window; the title bar
// runs along the top, "titlebar-height" high (10 by default); the close button is a square
// of that height at its right end with the minimize button left of it; the title label
// starts 2 pixels in from the left and ends at the buttons, and the move handle covers the
// same stretch above it. The content fills the window below the title bar (the whole
// window without one); the resize handle is a 10-pixel square in the bottom-right corner,
// above the content.
//
// Built by code or by a layout without the "Window" option element, a window has neither
// title bar nor resize handle. The option "Window" with its "Appearance" child turns the
// parts on: "Titlebar" and "CloseButton" when "true", "ResizeButton" and "MinimizeButton"
// unless "false"; an absent attribute counts as on. "Title" sets the title text,
// "minDimensions" the minimum size ("width height", "auto" for none; 20 × 40 by default).
//
// Behaviour (first mouse button only): dragging "Drag" moves the window ("Dragged" while
// it does); dragging "Resize" resizes it ("Resized"), never below the minimum; "Close"
// fires "OnClose", after which the window hides (or is closed and deleted when
// SetDestroyOnClose was set); "Minimize" toggles between open ("Maximized") and minimized
// ("Minimized", exactly as high as the title bar). A press on the window brings it to the
// front of its siblings; the front window has "Front". A window without title bar has
// "NoTitle".

#include "gui/surfaces/IEventCallback.h"
#include "gui/surfaces/Surface.h"

namespace Skein::Surfaces
{

class Active;
class Label;

class Window : public Surface, public IEventCallback
{
public:
    explicit Window(Surface* parent, std::u16string_view name = {},
                    std::u16string_view className = {});
    ~Window() override;

    // Creates a window for every "Window" element among the children of `node` under
    // `parent`; returns the first. Errors: "Cannot load Window from XML Nodes" around the
    // cause (the windows made so far stay).
    static Window* Load(const Korvane::IO::XmlNode& node, Surface* parent);

    std::u16string_view TypeName() const override { return u"Window"; }
    bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition = nullptr) override;
    void LoadOption(const Korvane::IO::XmlNode& option) override;
    Surface* GetChildHolder() override { return content; }
    void Resized() override;
    void HandleInput(InputState& input) override;
    void OnGuiEvent(Surface* sender, std::u16string_view type,
                    Korvane::Collections::KeyValues* values) override;

    void SetTitle(std::u16string_view title);
    void SetAppearance(bool titleBar, bool closeButton, bool resizeButton, bool minimizeButton);
    void SetMinimumSize(std::int32_t width, std::int32_t height);
    void SetTitlebarHeight(std::int32_t height);
    // Sets the size, clamped to the minimum (and to the title bar height when minimized).
    void SetWindowSize(std::int32_t width, std::int32_t height);
    void Minimize();
    void Restore();
    bool IsMinimized() const { return minimized; }
    void SetDestroyOnClose(bool destroy) { destroyOnClose = destroy; }
    void SetBringToFrontOnPress(bool bring) { bringToFront = bring; }

    std::int32_t GetTitlebarHeight() const { return titlebarHeight; }
    Surface* GetFrame() const { return frame; }
    Surface* GetTitlebar() const { return titlebar; }
    Surface* GetContent() const { return content; }
    Label* GetTitleLabel() const { return title; }
    Active* GetPart(std::u16string_view name) const;

private:
    void Arrange();
    void MarkFront();

    Surface* frame;
    Surface* titlebar;
    Surface* content;
    Label* title;
    Active* drag;
    Active* minimizeButton;
    Active* closeButton;
    Active* resizeHandle;
    std::int32_t titlebarHeight = 10;
    std::int32_t minimumWidth = 20;
    std::int32_t minimumHeight = 40;
    bool hasTitlebar = false;
    bool hasClose = false;
    bool hasResize = false;
    bool hasMinimize = false;
    bool minimized = false;
    bool destroyOnClose = false;
    bool bringToFront = true;
    std::int32_t restoreHeight = 0;
    std::int32_t resizeWidth = 0;
    std::int32_t resizeHeight = 0;
};

// The surface that holds a desktop's windows: it fills its parent and lets the mouse fall
// through where no window is.
class WindowCarrier : public Surface
{
public:
    explicit WindowCarrier(Surface* parent, std::u16string_view name = {},
                           std::u16string_view className = {});
    std::u16string_view TypeName() const override { return u"WindowCarrier"; }
};

} // namespace Skein::Surfaces
