/*
 * Holds one image from the desktop's image cache for a surface, handles the "image" and
 * "image-colour" properties and the "Graphical" option, and draws the image stretched over the
 * surface. SetImage is the only path that changes the image: it swaps the held image, releases the
 * previous one and invalidates the surface. The destructor releases whatever is still held.
 */
#include "gui/surfaces/functionality/FuncGraphical.h"

#include "gui/drawing/DrawContext.h"
#include "gui/drawing/Image.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/Surface.h"
#include "io/XmlNode.h"

namespace Skein::Surfaces::Functionality
{

FuncGraphical::~FuncGraphical()
{
    if (image)
        image->Release();
}

void FuncGraphical::SetImage(std::u16string_view name)
{
    // A quoted name loses its quotes, so "\"panel\"" becomes panel; a lone leading quote is
    // removed too.
    if (!name.empty() && name.front() == u'"')
    {
        name.remove_prefix(1);
        if (!name.empty() && name.back() == u'"')
            name.remove_suffix(1);
    }
    // The same name returns before any release or invalidation.
    if (image && image->GetName() == name)
        return;
    Drawing::Image* previous = image;
    image = nullptr;
    Desktop* desktop = GetSurface().GetDesktop();
    // Without a desktop, or for an empty name or "none", the image stays cleared.
    if (desktop && !name.empty() && name != u"none")
        image = desktop->GetImage(name);
    // The previous image is released only after the new one is looked up.
    if (previous)
        previous->Release();
    GetSurface().Invalidate();
}

bool FuncGraphical::SetGraphicalProperty(std::u16string_view name, std::u16string_view value,
                                         const Korvane::Collections::KeyValues* transition)
{
    if (name == u"image")
    {
        SetImage(value);
        return true;
    }
    if (name == u"image-colour")
    {
        TransitionTarget target;
        target.colour = Drawing::ParseColour(value);
        // The parsed colour goes to the surface's MoveValue together with the transition values.
        GetSurface().MoveValue(&imageColour, TransitionKind::Colour, target, transition);
        GetSurface().Invalidate();
        return true;
    }
    return false;
}

bool FuncGraphical::LoadGraphicalOption(const Korvane::IO::XmlNode& option)
{
    if (option.GetName() != u"Graphical")
        return false;
    // The attribute goes through SetProperty, so it takes the same path as the "image" property.
    if (const auto* name = option.GetAttributeView(u"Image"))
        GetSurface().SetProperty(u"image", *name);
    return true;
}

void FuncGraphical::DrawGraphical(Drawing::DrawContext& context)
{
    if (!image)
        return;
    Drawing::Rect place = GetSurface().GetPlace();
    // The unset marker draws with a white tint, keeping the image's own colours, while
    // imageColour's blend alpha still applies.
    bool unset = imageColour.value == UnsetColour;
    context.SetColour({unset ? 0xFFFFFFFFu : imageColour.value, imageColour.blend});
    // The destination is surface-local and runs from the corner to the place size, which stretches
    // the image over the whole surface.
    context.DrawImage(image->GetPicture(), {0, 0, place.width, place.height},
                      unset ? 0xFFFFFFFFu : imageColour.value);
}

} // namespace Skein::Surfaces::Functionality
