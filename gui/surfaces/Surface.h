#pragma once
// The surface: a rectangle in the GUI's tree, with the desktop at the root. Everything on
// screen is a surface; widgets derive from this class (and from the functionality
// mix-ins they need) and extend it at these points:
//
//   TypeName             the layout "Type" the class answers to
//   SetProperty          own property names first, then Surface::SetProperty
//   SetInheritedProperty the widget's own properties only (inherited style declarations
//                        never reach the base properties)
//   LoadOption           own layout option elements first, then Surface::LoadOption
//   DrawContent          the surface's own content, between background and children
//   GetInnerRect         where children are laid out (default: the whole surface)
//   GetChildHolder       where the layout loader puts the surfaces a layout nests inside
//                        this one (a window's, box's or scroll box's content part)
//   Resized              after the size changed (children are already laid out)
//   PassesRulesOn        true for parts whose style rules their children inherit
//                        (a window's title bar, a box's header)
//   AcceptStep           the mouse step after the children's (FuncActive's active step)
//   TypeText             typed text, for surfaces on the desktop's focus list
//   TransitionStep       a value of this surface moved by a transition
//
// Ownership: a surface owns its children (deleted with it), its background and border.
// Deleting a surface detaches it from its parent, takes it off every list of its desktop
// (events, deferred calls, transitions, the drag and focus lists, listener entries naming
// it) so nothing is used after it is freed, marks its place for redrawing, then deletes
// its children and its methods.
//
// Surfaces are used on the desktop's update thread only (the desktop's lock guards what
// other threads may touch: the cursor, listeners, deferred calls).
//
// Create<T>(parent, ...) makes a surface and styles it: construction cannot reach a
// derived class's SetProperty, so styling follows construction.

#include "gui/drawing/Rect.h"
#include "gui/surfaces/Layout.h"
#include "gui/surfaces/Transition.h"
#include "gui/surfaces/functionality/FuncSurface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::IO
{
class XmlNode;
}

namespace Skein::Drawing
{
class DrawContext;
}

namespace Skein::Methods
{
class SurfaceObject;
}

namespace Skein::Surfaces
{

class Desktop;
struct InputState;

class Surface : public Functionality::FuncSurface
{
public:
    // Links the surface into `parent`'s children (last, so drawn above its siblings),
    // sets the name and class and computes the layout. Unstyled: see Create.
    explicit Surface(Surface* parent, std::u16string_view name = {},
                     std::u16string_view className = {});
    ~Surface() override;

    template <typename T, typename... Arguments>
    static T* Create(Surface* parent, Arguments&&... arguments)
    {
        T* made = new T(parent, std::forward<Arguments>(arguments)...);
        made->Restyle();
        return made;
    }

    virtual std::u16string_view TypeName() const { return u"Surface"; }

    // Names, classes and adjectives.
    const std::u16string& GetName() const { return name; }
    virtual void SetName(std::u16string_view newName);
    const std::u16string& GetClass() const { return className; }
    // Restyles the surface (and its subtree) when the class changed.
    virtual void SetClass(std::u16string_view newClass);
    // True when `word` is one of the space-separated words of the class.
    bool HasClassWord(std::u16string_view word) const;
    const std::u16string& GetAdjectives() const { return adjectives; }
    // Adjectives are kept as "Word," entries; adding or removing one that changes the
    // list restyles the surface and invalidates it.
    virtual void AddAdjective(std::u16string_view word);
    virtual void RemoveAdjective(std::u16string_view word);
    bool HasAdjective(std::u16string_view word) const;
    // The first descendant (depth first, in child order) with that name; null if none.
    Surface* FindByName(std::u16string_view wanted) const;

    // The tree.
    Surface* GetParent() const { return parent; }
    const std::vector<Surface*>& GetChildren() const { return children; }
    // Takes ownership: `child` leaves its old parent and becomes the last child here.
    virtual void AddChild(Surface* child);
    // Unlinks `child`; the caller owns it afterwards (it has no parent or desktop).
    virtual void RemoveChild(Surface* child);
    // Moves the surface to the end of its parent's children (drawn last, in front).
    void BringToFront();
    // Moves the surface to the start of its parent's children (drawn first, behind).
    void SendToBack();
    Desktop* GetDesktop() const { return desktop; }

    // Visibility. Show and Hide run the fade-in and fade-out when they are set: the
    // appearance opacity moves to 255 or to 0 (and the surface is hidden when it lands).
    virtual void Show();
    virtual void Hide();
    bool IsShown() const { return !hidden; }
    // The base close: the surface goes away after its fade-out (at once without one), at
    // the start of a later GUI frame. A closing surface never takes the cursor.
    virtual void Close();
    bool IsClosing() const { return closing; }
    std::uint8_t GetOpacity() const { return opacity; }
    std::uint8_t GetAppearance() const { return appearance; }
    // (appearance × opacity + 255) / 256.
    std::uint8_t GetEffectiveOpacity() const;
    std::uint16_t GetFadeIn() const { return fadeIn; }
    std::uint16_t GetFadeOut() const { return fadeOut; }
    std::uint16_t GetFadeHidden() const { return fadeHidden; }

    // Layout.
    const LayoutSpecification& GetLayout() const { return layout; }
    virtual void SetLayout(const LayoutSpecification& specification);
    // Left, top, width and height in pixels; right and bottom automatic.
    void SetPixelPlace(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    virtual void RecomputeLayout();
    // Position (relative to the parent's inner rectangle) and size; all −1 when the
    // specification cannot be placed.
    Drawing::Rect GetPlace() const { return {x, y, width, height}; }
    bool IsPlaced() const { return placed; }
    // Where children go, relative to the surface's own top-left corner.
    virtual Drawing::Rect GetInnerRect() const
    {
        return {0, 0, std::max(width, 0), std::max(height, 0)};
    }
    // The surface's rectangle in desktop coordinates.
    Drawing::Rect GetDesktopRect() const;
    // The surface that takes the children a layout nests in this one.
    virtual Surface* GetChildHolder() { return this; }
    // Called after the size changed, once the children are laid out again.
    virtual void Resized() {}
    bool GetResizeHorizontal() const { return resizeHorizontal; }
    bool GetResizeVertical() const { return resizeVertical; }

    // Drawing.
    // Records the surface's current place in the desktop's dirty list.
    virtual void Invalidate();
    // The whole surface: background, content, children, border (layered when the
    // effective opacity is below 255).
    virtual void Draw(Drawing::DrawContext& context);
    virtual void DrawContent(Drawing::DrawContext&) {}
    Methods::SurfaceObject* GetBackground() const { return background.get(); }
    Methods::SurfaceObject* GetBorder() const { return border.get(); }

    // Properties. True when the name was handled; `transition` may hold "Fade"
    // (milliseconds over which a numeric value moves).
    virtual bool SetProperty(std::u16string_view propertyName, std::u16string_view value,
                             const Korvane::Collections::KeyValues* transition = nullptr);
    virtual bool SetInheritedProperty(std::u16string_view, std::u16string_view,
                                      const Korvane::Collections::KeyValues*)
    {
        return false;
    }
    // One option element of a layout ("Alignment", "Input" here).
    virtual void LoadOption(const Korvane::IO::XmlNode& option);
    virtual bool PassesRulesOn() const { return false; }
    // Collects the desktop's style rules for this surface and its subtree and applies
    // them (rules may name ancestors).
    virtual void Restyle();
    // The surface alone, and its descendants only when `descendants` is set or the
    // surface passes its rules on.
    void RestyleSelf(bool descendants);
    // Hands the direct declarations of a style to the background and border.
    void SetMethodProperty(std::u16string_view propertyName, std::u16string_view value,
                           const Korvane::Collections::KeyValues* transition);

    // Mouse routing (see Desktop): hover update, children topmost first, accept step.
    virtual void HandleInput(InputState& input);
    virtual void AcceptStep(InputState& input);
    virtual void TypeText(std::u16string_view) {}
    bool AcceptsMouse() const { return acceptMouse; }
    bool IsFallthrough() const { return fallthrough; }

    // Events go to the desktop's queue; values (owned from here on) may be null.
    void Fire(std::u16string_view type, Korvane::Collections::KeyValues* values);
    bool HasListener(std::u16string_view type) const;

    // Moves `value` (a field of this surface or of its methods) to `target`: over the
    // transition's "Fade" milliseconds through the desktop, or at once.
    void MoveValue(void* value, TransitionKind kind, const TransitionTarget& target,
                   const Korvane::Collections::KeyValues* transition);
    // Called by the desktop after a transition moved one of this surface's values.
    virtual void TransitionStep(void* value);

private:
    friend class Desktop;
    void SetDesktopOfTree(Desktop* newDesktop);
    void Detach();
    // Runs the tree's layout inside `parentInner`.
    void Place(std::int32_t parentWidth, std::int32_t parentHeight);
    bool SetAlignmentTokens(std::u16string_view value, int first, int count);

    Surface* parent = nullptr;
    // Owned (deleted in the destructor), in drawing order.
    std::vector<Surface*> children;
    Desktop* desktop = nullptr;
    std::u16string name;
    std::u16string className;
    std::u16string adjectives;
    std::unique_ptr<Methods::SurfaceObject> background;
    std::unique_ptr<Methods::SurfaceObject> border;
    LayoutSpecification layout;
    std::int32_t x = -1;
    std::int32_t y = -1;
    std::int32_t width = -1;
    std::int32_t height = -1;
    bool placed = false;
    bool hidden = false;
    bool hiding = false;
    bool closing = false;
    std::uint8_t opacity = 255;
    std::uint8_t appearance = 255;
    std::uint16_t fadeIn = 0;
    std::uint16_t fadeOut = 0;
    std::uint16_t fadeHidden = 0;
    bool acceptMouse = true;
    bool fallthrough = false;
    bool resizeHorizontal = false;
    bool resizeVertical = false;

protected:
    // Only the desktop makes itself its own desktop.
    void BecomeDesktop(Desktop* self) { desktop = self; }
};

} // namespace Skein::Surfaces
