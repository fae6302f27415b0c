/*
 * Implements a node of the surface tree: parent/child links, layout, visibility with fades,
 * styling through adjectives and classes, drawing, and mouse routing. Every change that affects
 * pixels ends in Invalidate, which reports to the desktop only while the surface is attached and
 * placed. Fades go through MoveValue, which either hands a transition to the desktop or lands the
 * value at once; TransitionStep then finishes hiding and closing. Deletion on Close is posted as a
 * deferred desktop call owned by the surface, so Forget drops it if the surface dies first.
 */
#include "gui/surfaces/Surface.h"

#include "core/collections/KeyValues.h"
#include "core/strings/Numerals.h"
#include "gui/drawing/DrawContext.h"
#include "gui/methods/SurfaceObject.h"
#include "gui/methods/backgrounds/Square.h"
#include "gui/methods/borders/Outline.h"
#include "gui/styles/StyleSheet.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/InputState.h"
#include "io/XmlNode.h"

#include <algorithm>
#include <cmath>

namespace Skein::Surfaces
{

using Korvane::Collections::KeyValues;

namespace
{

// Splits on single spaces and drops empty pieces, so "a  b " gives "a" and "b". When no space is
// left, the end of the text stands in as one, and stepping past it ends the loop.
std::vector<std::u16string_view> SplitOnSpaces(std::u16string_view text)
{
    std::vector<std::u16string_view> tokens;
    std::size_t at = 0;
    while (at <= text.size())
    {
        std::size_t space = text.find(u' ', at);
        if (space == std::u16string_view::npos)
            space = text.size();
        if (space > at)
            tokens.push_back(text.substr(at, space - at));
        at = space + 1;
    }
    return tokens;
}

std::uint16_t SecondsToMilliseconds(std::u16string_view value)
{
    float seconds = Korvane::Strings::ParseFloat(value);
    // The negated test also sends NaN to 0. For example, "0.25" gives 250, and "100" is capped at
    // 65535.
    if (!(seconds > 0))
        return 0;
    return std::uint16_t(std::min(seconds * 1000.0f, 65535.0f));
}

// The position of `word` as a whole entry ("Word,") of the adjective list, or npos.
std::size_t FindAdjective(const std::u16string& list, std::u16string_view word)
{
    if (word.empty())
        return std::u16string::npos;
    std::size_t at = 0;
    // Skips matches inside longer entries. In "Hovering,Hover," the word "Hover" at 0 is followed
    // by 'i' and is rejected. The match at 9 has a comma on both sides and is returned.
    while ((at = list.find(word, at)) != std::u16string::npos)
    {
        bool starts = at == 0 || list[at - 1] == u',';
        bool ends = at + word.size() < list.size() && list[at + word.size()] == u',';
        if (starts && ends)
            return at;
        ++at;
    }
    return std::u16string::npos;
}

} // namespace

// The new surface joins the end of its parent's children (topmost) and inherits the parent's
// desktop. It is then placed against the parent's inner rectangle, or against 0×0 without a
// parent.
Surface::Surface(Surface* parent, std::u16string_view name, std::u16string_view className)
    : FuncSurface(*this), name(name), className(className)
{
    if (parent)
    {
        this->parent = parent;
        desktop = parent->desktop;
        parent->children.push_back(this);
    }
    RecomputeLayout();
}

Surface::~Surface()
{
    // The old area is invalidated so whatever lies beneath is redrawn. Forget also drops the
    // surface's deferred calls, including a pending delete posted by Close.
    if (desktop)
    {
        if (placed)
            desktop->InvalidateArea(GetDesktopRect());
        desktop->Forget(this);
    }
    // Children go last-first while this surface still hangs in the tree (so their places
    // are still known); each one's destructor unlinks it from this list.
    while (!children.empty())
        delete children.back();
    Detach();
    border.reset();
    background.reset();
}

void Surface::Detach()
{
    // Only unlinks from the parent. Desktop, layout and dirty state are left to the callers.
    if (!parent)
        return;
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent = nullptr;
}

void Surface::SetDesktopOfTree(Desktop* newDesktop)
{
    // Every surface in the subtree leaves the old desktop's lists. Passing null, as RemoveChild
    // does, detaches the subtree from any desktop.
    if (desktop && desktop != newDesktop)
        desktop->Forget(this);
    desktop = newDesktop;
    for (Surface* child : children)
        child->SetDesktopOfTree(newDesktop);
}

void Surface::SetName(std::u16string_view newName)
{
    name = newName;
}

void Surface::SetClass(std::u16string_view newClass)
{
    if (className == newClass)
        return;
    className = newClass;
    // Whether the whole subtree is restyled, or only this surface, is up to the style sheet's
    // answer for class changes.
    if (desktop)
        RestyleSelf(desktop->GetStyle().ClassesReachDescendants());
    Invalidate();
}

bool Surface::HasClassWord(std::u16string_view word) const
{
    for (std::u16string_view part : SplitOnSpaces(className))
        if (part == word)
            return true;
    return false;
}

void Surface::AddAdjective(std::u16string_view word)
{
    // Adjectives are stored as "Word," entries, e.g. "Hover,Pressed,". Empty words and duplicates
    // change nothing and trigger no restyle.
    if (word.empty() || FindAdjective(adjectives, word) != std::u16string::npos)
        return;
    adjectives.append(word);
    adjectives.push_back(u',');
    if (desktop)
        RestyleSelf(desktop->GetStyle().AdjectiveReachesDescendants(word));
    Invalidate();
}

void Surface::RemoveAdjective(std::u16string_view word)
{
    std::size_t at = FindAdjective(adjectives, word);
    if (at == std::u16string::npos)
        return;
    // Removes the word and its trailing comma, which keeps the list well formed.
    adjectives.erase(at, word.size() + 1);
    if (desktop)
        RestyleSelf(desktop->GetStyle().AdjectiveReachesDescendants(word));
    Invalidate();
}

bool Surface::HasAdjective(std::u16string_view word) const
{
    return FindAdjective(adjectives, word) != std::u16string::npos;
}

// The search is preorder and skips the surface itself. Children are pushed in reverse so the first
// child is searched first, which means the first match in tree order wins.
Surface* Surface::FindByName(std::u16string_view wanted) const
{
    // Depth first without recursion, so a deep tree cannot exhaust the stack.
    std::vector<const Surface*> pending{this};
    while (!pending.empty())
    {
        const Surface* surface = pending.back();
        pending.pop_back();
        if (surface != this && surface->name == wanted)
            return const_cast<Surface*>(surface);
        for (auto child = surface->children.rbegin(); child != surface->children.rend(); ++child)
            pending.push_back(*child);
    }
    return nullptr;
}

void Surface::AddChild(Surface* child)
{
    // A surface cannot become its own child.
    if (!child || child == this)
        return;
    // The child's old place is invalidated on its old desktop before it moves; the Invalidate at
    // the end covers the new place.
    if (child->placed && child->desktop)
        child->desktop->InvalidateArea(child->GetDesktopRect());
    if (child->parent)
        child->parent->RemoveChild(child);
    child->parent = this;
    children.push_back(child);
    child->SetDesktopOfTree(desktop);
    child->RecomputeLayout();
    child->Invalidate();
}

void Surface::RemoveChild(Surface* child)
{
    // Only this surface's own children can be removed here. Afterwards the child has no desktop,
    // so its later invalidations do nothing.
    if (!child || child->parent != this)
        return;
    if (child->placed && desktop)
        desktop->InvalidateArea(child->GetDesktopRect());
    child->Detach();
    child->SetDesktopOfTree(nullptr);
}

void Surface::BringToFront()
{
    // The last child is drawn last and routed first, so moving to the back of the list puts the
    // surface on top for both.
    if (!parent || parent->children.back() == this)
        return;
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    siblings.push_back(this);
    Invalidate();
}

void Surface::SendToBack()
{
    if (!parent || parent->children.front() == this)
        return;
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // The first child is drawn first and routed last.
    siblings.insert(siblings.begin(), this);
    Invalidate();
}

void Surface::Show()
{
    // Show does nothing unless the surface is hidden or in the middle of a fade-out.
    if (!hidden && !hiding)
        return;
    hidden = false;
    hiding = false;
    TransitionTarget target;
    target.number = 255;
    if (fadeIn > 0 && desktop)
    {
        // A fully visible appearance is reset to 0 so the fade-in starts from transparent. An
        // interrupted fade-out instead continues upward from its current level. Without a fade,
        // MoveValue lands at 255 at once and stops any fade still running.
        if (appearance == 255)
            appearance = 0;
        KeyValues fade("Transition");
        fade.SetInt("Fade", fadeIn);
        MoveValue(&appearance, TransitionKind::Byte, target, &fade);
    }
    else
    {
        MoveValue(&appearance, TransitionKind::Byte, target, nullptr);
    }
    Invalidate();
}

void Surface::Hide()
{
    if (hidden || hiding)
        return;
    // The invalidation happens while the surface still counts as visible, so the area it covers
    // gets redrawn.
    Invalidate();
    if (fadeOut > 0 && desktop)
    {
        // During a fade-out the surface stays drawn. TransitionStep sets `hidden` once appearance
        // reaches 0.
        hiding = true;
        KeyValues fade("Transition");
        fade.SetInt("Fade", fadeOut);
        MoveValue(&appearance, TransitionKind::Byte, TransitionTarget{}, &fade);
        return;
    }
    hidden = true;
}

void Surface::Close()
{
    // A repeated Close is ignored.
    if (closing)
        return;
    closing = true;
    // With a fade-out the deletion waits for the fade. If a fade-out is already running, Hide
    // returns at once and TransitionStep posts the delete when appearance reaches 0.
    if (!hidden && fadeOut > 0 && desktop)
    {
        Hide();
        return;
    }
    hidden = true;
    Invalidate();
    // The delete is owned by the surface itself, so it is dropped if something else destroys the
    // surface first.
    if (desktop)
        desktop->PostDeferred([](void* argument) { delete static_cast<Surface*>(argument); }, this,
                              this);
}

std::uint8_t Surface::GetEffectiveOpacity() const
{
    // Multiplies appearance by opacity and rounds up. For example, 255·255 gives (65025 + 255) /
    // 256 = 255, 128·255 gives 128, and 1·1 gives 1. The result is 0 only when one factor is 0.
    return std::uint8_t((std::uint32_t(appearance) * opacity + 255) / 256);
}

void Surface::SetLayout(const LayoutSpecification& specification)
{
    layout = specification;
    RecomputeLayout();
}

void Surface::SetPixelPlace(std::int32_t left, std::int32_t top, std::int32_t newWidth,
                            std::int32_t newHeight)
{
    LayoutSpecification specification;
    specification.left = LayoutEntry::Pixel(left);
    specification.top = LayoutEntry::Pixel(top);
    specification.width = LayoutEntry::Pixel(newWidth);
    specification.height = LayoutEntry::Pixel(newHeight);
    // With right and bottom automatic, the left/top offsets and the sizes alone decide the place.
    specification.right = LayoutEntry::Auto();
    specification.bottom = LayoutEntry::Auto();
    SetLayout(specification);
}

void Surface::RecomputeLayout()
{
    // Without a parent the inner size is 0, so only pixel entries give a usable place.
    Drawing::Rect inner = parent ? parent->GetInnerRect() : Drawing::Rect{};
    Place(inner.width, inner.height);
}

void Surface::Place(std::int32_t parentWidth, std::int32_t parentHeight)
{
    std::int32_t newX = -1, newY = -1, newWidth = -1, newHeight = -1;
    bool fits = PlaceAxis(layout.left, layout.right, layout.width, parentWidth, newX, newWidth) &&
                PlaceAxis(layout.top, layout.bottom, layout.height, parentHeight, newY, newHeight);
    // Failing on either axis leaves every value at −1 and makes the surface unplaced.
    if (!fits)
        newX = newY = newWidth = newHeight = -1;
    // An unchanged result is a no-op, so there is no invalidation, child relayout or Resized call.
    if (fits == placed && newX == x && newY == y && newWidth == width && newHeight == height)
        return;
    // The old place goes to the dirty list first; drawing adds the new one.
    Invalidate();
    // A pure move keeps the children's layout, because their offsets are relative to this surface
    // and GetDesktopRect adds the parents' positions. A change of size or placement relays out
    // every child and calls Resized.
    bool resized = newWidth != width || newHeight != height || fits != placed;
    x = newX;
    y = newY;
    placed = fits;
    if (!resized)
        return;
    width = newWidth;
    height = newHeight;
    for (Surface* child : children)
        child->RecomputeLayout();
    Resized();
}

Drawing::Rect Surface::GetDesktopRect() const
{
    // Adds each ancestor's position plus its inner-rectangle offset. For example, x 5 inside a
    // parent at x 10 whose inner rectangle starts at 2 gives 17, before the parent's own ancestors
    // are added.
    Drawing::Rect rect{x, y, width, height};
    for (const Surface* above = parent; above; above = above->parent)
    {
        Drawing::Rect inner = above->GetInnerRect();
        rect = rect.Moved(above->x + inner.x, above->y + inner.y);
    }
    return rect;
}

void Surface::Invalidate()
{
    if (desktop && placed)
        desktop->InvalidateSurface(this);
}

void Surface::Draw(Drawing::DrawContext& context)
{
    // A surface in the middle of a fade-out is still drawn here; only `hidden` stops it.
    if (hidden || !placed || opacity == 0)
        return;
    std::uint8_t effective = GetEffectiveOpacity();
    if (effective == 0)
        return;
    Drawing::Rect area = GetDesktopRect();
    // When PushClip reports false, neither the surface nor its children are drawn.
    if (!context.PushClip(area))
        return;
    context.PushOffset(area.x, area.y);
    bool layered = effective < 255;
    // A partly transparent surface is drawn into a layer with its children, and the layer is
    // blended once at the effective opacity.
    if (layered)
        context.BeginLayer();
    if (background)
        background->Draw(context);
    DrawContent(context);
    // Children are drawn in list order, so later ones cover earlier ones. The border is drawn
    // after the children, on top of them.
    for (std::size_t index = 0; index < children.size(); ++index)
        children[index]->Draw(context);
    if (border)
        border->Draw(context);
    if (layered)
        context.EndLayer(effective);
    context.PopOffset();
    context.PopClip();
}

// `first` and `count` select a slice of the six entries. For example, position "10 20 auto auto"
// sets left 10, top 20, and right and bottom automatic. Extra tokens are ignored. Too few tokens
// leave the layout unchanged.
bool Surface::SetAlignmentTokens(std::u16string_view value, int first, int count)
{
    std::vector<std::u16string_view> tokens = SplitOnSpaces(value);
    if (int(tokens.size()) < count)
        return false;
    // Entries in the order of the "area" property: left, top, right, bottom, width, height.
    LayoutEntry* entries[6] = {&layout.left,   &layout.top,   &layout.right,
                               &layout.bottom, &layout.width, &layout.height};
    for (int index = 0; index < count; ++index)
        *entries[first + index] = LayoutEntry::Parse(tokens[std::size_t(index)]);
    RecomputeLayout();
    return true;
}

bool Surface::SetProperty(std::u16string_view propertyName, std::u16string_view value,
                          const KeyValues* transition)
{
    if (propertyName == u"visibility")
    {
        // Any value other than "hidden" shows the surface.
        if (value == u"hidden")
            Hide();
        else
            Show();
        return true;
    }
    if (propertyName == u"opacity")
    {
        // The level is clamped to 0..1 and scaled with truncation, so 0.5 gives 127. The given
        // transition may fade it.
        float level = std::clamp(Korvane::Strings::ParseFloat(value), 0.0f, 1.0f);
        TransitionTarget target;
        target.number = std::int32_t(level * 255.0f);
        MoveValue(&opacity, TransitionKind::Byte, target, transition);
        Invalidate();
        return true;
    }
    if (propertyName == u"fade-in")
    {
        fadeIn = SecondsToMilliseconds(value);
        return true;
    }
    if (propertyName == u"fade-out")
    {
        fadeOut = SecondsToMilliseconds(value);
        return true;
    }
    if (propertyName == u"fade-hidden")
    {
        fadeHidden = SecondsToMilliseconds(value);
        // The stored duration only takes effect now if the surface is already hidden.
        if (hidden)
        {
            KeyValues fade("Transition");
            fade.SetInt("Fade", fadeHidden);
            MoveValue(&appearance, TransitionKind::Byte, TransitionTarget{}, &fade);
        }
        return true;
    }
    if (propertyName == u"background")
    {
        if (value == u"square")
        {
            // An existing method is kept as it is, so its own properties survive repeated
            // settings.
            if (!background)
                background = std::make_unique<Methods::Backgrounds::Square>(*this);
        }
        else
        {
            background.reset();
        }
        Invalidate();
        return true;
    }
    if (propertyName == u"border")
    {
        if (value == u"outline")
        {
            if (!border)
                border = std::make_unique<Methods::Borders::Outline>(*this);
        }
        else
        {
            border.reset();
        }
        Invalidate();
        return true;
    }
    if (propertyName == u"mouse-accept")
    {
        // "fallthrough" keeps hover and routing to children but never takes the cursor
        // (AcceptStep). Any other value rejects the mouse, which skips routing for the surface and
        // its whole subtree.
        acceptMouse = value == u"accept" || value == u"fallthrough";
        fallthrough = value == u"fallthrough";
        return true;
    }
    if (propertyName == u"resize-to-content")
    {
        resizeHorizontal = value == u"horizontal" || value == u"resize";
        resizeVertical = value == u"vertical" || value == u"resize";
        Invalidate();
        return true;
    }
    // These three report the property as handled even when too few tokens left the layout
    // unchanged.
    if (propertyName == u"position")
        return SetAlignmentTokens(value, 0, 4), true;
    if (propertyName == u"dimensions")
        return SetAlignmentTokens(value, 4, 2), true;
    if (propertyName == u"area")
        return SetAlignmentTokens(value, 0, 6), true;
    // False means the name is not one of the surface's own properties.
    return false;
}

void Surface::SetMethodProperty(std::u16string_view propertyName, std::u16string_view value,
                                const KeyValues* transition)
{
    // Each existing method receives every forwarded property; none is skipped here.
    if (background)
        background->SetProperty(propertyName, value, transition);
    if (border)
        border->SetProperty(propertyName, value, transition);
}

void Surface::LoadOption(const Korvane::IO::XmlNode& option)
{
    std::u16string_view element = option.GetName();
    if (element == u"Alignment")
    {
        // Area is applied first, so Position and Dimensions given alongside it override its
        // entries.
        if (const auto* area = option.GetAttributeView(u"Area"))
            SetProperty(u"area", *area);
        if (const auto* position = option.GetAttributeView(u"Position"))
            SetProperty(u"position", *position);
        if (const auto* dimensions = option.GetAttributeView(u"Dimensions"))
            SetProperty(u"dimensions", *dimensions);
        if (const auto* resize = option.GetAttributeView(u"ResizeToContent"))
            SetProperty(u"resize-to-content", *resize);
    }
    else if (element == u"Input")
    {
        if (const auto* accept = option.GetAttributeView(u"AcceptMouse"))
            SetProperty(u"mouse-accept", *accept);
    }
}

void Surface::Restyle()
{
    if (!desktop)
        return;
    // Iterative over the subtree: a deep tree cannot exhaust the stack.
    std::vector<Surface*> pending{this};
    // Styling is preorder, so a parent is styled before its children.
    while (!pending.empty())
    {
        Surface* surface = pending.back();
        pending.pop_back();
        desktop->GetStyle().Apply(*surface);
        for (auto child = surface->children.rbegin(); child != surface->children.rend(); ++child)
            pending.push_back(*child);
    }
}

void Surface::RestyleSelf(bool descendants)
{
    if (!desktop)
        return;
    // The subtree is restyled when the change reaches descendants or PassesRulesOn() is true;
    // otherwise only this surface is restyled.
    if (descendants || PassesRulesOn())
    {
        Restyle();
        return;
    }
    desktop->GetStyle().Apply(*this);
}

void Surface::HandleInput(InputState& input)
{
    if (hidden || !acceptMouse || !placed)
        return;
    Drawing::Rect area = GetDesktopRect();
    // Hover goes only to surfaces the cursor is over while no surface has taken it yet. That
    // includes the ancestors of the surface that will take it, which are checked before their
    // children.
    bool over = input.CursorInside(area) && !input.taken;
    if (over)
        AddAdjective(u"Hover");
    else
        RemoveAdjective(u"Hover");
    // While the children are routed, this area is on the clip stack, so a child's part outside it
    // does not count as under the cursor.
    input.clipStack.push_back(area);
    // Topmost first; a child may leave the tree while it handles input.
    std::vector<Surface*> order(children.rbegin(), children.rend());
    for (Surface* child : order)
        if (std::find(children.begin(), children.end(), child) != children.end())
            child->HandleInput(input);
    // Taking happens after the children, so the deepest, topmost surface under the cursor gets it
    // first.
    AcceptStep(input);
    input.clipStack.pop_back();
}

void Surface::AcceptStep(InputState& input)
{
    // Closing surfaces, fall-through surfaces, and any surface routed after the cursor was taken
    // never take it.
    if (fallthrough || closing || input.taken)
        return;
    if (input.CursorInside(GetDesktopRect()))
        input.taken = this;
}

void Surface::Fire(std::u16string_view type, KeyValues* values)
{
    // Without a desktop the values are deleted here, so callers hand them over in both cases.
    if (desktop)
        desktop->QueueEvent(this, type, values);
    else
        delete values;
}

bool Surface::HasListener(std::u16string_view type) const
{
    return desktop && desktop->HasListener(this, type);
}

void Surface::MoveValue(void* value, TransitionKind kind, const TransitionTarget& target,
                        const KeyValues* transition)
{
    // The fade length is read from "Fade" in the transition, in milliseconds. 0 or a missing
    // transition means immediate.
    std::int32_t fade = transition ? transition->IntOf("Fade", 0) : 0;
    Transition entry{this, fade, kind, value, target};
    if (fade >= 1 && desktop)
    {
        desktop->StartTransition(entry);
        return;
    }
    // Any transition still running on the value is stopped first, so it cannot overwrite the value
    // just landed. TransitionStep is then run as a fade's end would run it.
    if (desktop)
        desktop->StopTransition(value);
    entry.Land();
    TransitionStep(value);
}

void Surface::TransitionStep(void* value)
{
    // A fade-out finishing at 0 completes Hide. If Close is waiting, the deferred delete is
    // posted, and it is dropped if the surface dies first.
    if (value == &appearance && hiding && appearance == 0)
    {
        hiding = false;
        hidden = true;
        if (closing && desktop)
            desktop->PostDeferred([](void* argument) { delete static_cast<Surface*>(argument); },
                                  this, this);
    }
    Invalidate();
}

} // namespace Skein::Surfaces
