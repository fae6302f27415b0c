/*
 * Carries out a screen text's requests on its root window. Opening sets up the root from the
 * mailbox's settings. Additions are built inside the root's content and faded in, while removals
 * fade out a named surface and list it. DestroyFadedSurfaces later deletes the listed surfaces
 * that have landed. The list never gains a surface that lies inside one already listed, and it is
 * pruned of everything inside a surface before that surface is deleted.
 */
#include "toolbox/entities/common/ScreenTextSurfaces.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/Layout.h"
#include "gui/surfaces/widgets/Window.h"
#include "toolbox/entities/common/SurfaceDescription.h"
#include "toolbox/ui/Menu.h"

#include <algorithm>

namespace Toolbox::Entities::Common
{

using Korvane::Collections::KeyValues;
using Skein::Surfaces::LayoutEntry;
using Skein::Surfaces::LayoutSpecification;
using Skein::Surfaces::Surface;

namespace
{

// True when `surface` is `ancestor` or lies inside it.
bool IsWithin(const Surface* surface, const Surface* ancestor)
{
    // Walks up the parents, counting the surface itself.
    for (; surface; surface = surface->GetParent())
        if (surface == ancestor)
            return true;
    return false;
}

} // namespace

ScreenTextSurfaces::ScreenTextSurfaces(Skein::Surfaces::Window* root) : root(root) {}

void ScreenTextSurfaces::Open(const std::optional<ScreenMailbox::InitValues>& init)
{
    root->SendToBack();
    root->SetPixelPlace(0, 0, OpeningSize, OpeningSize);
    root->Show();
    root->SetProperty(u"mouse-accept", u"none");
    // The carrier class is set before the settings check, so a root without "Init" still gets it.
    // With a style, the class becomes the carrier class, a space, then the style.
    root->SetClass(Toolbox::UI::Menu::CarrierClass);
    if (!init)
        return;
    root->SetName(init->id);
    if (!init->style.empty())
        root->SetClass(std::u16string(Toolbox::UI::Menu::CarrierClass) + u" " + init->style);
    if (!init->styleSheet.empty() && root->GetDesktop())
        root->GetDesktop()->LoadStyle(init->styleSheet);
}

void ScreenTextSurfaces::Apply(const ScreenTextMailbox::Requests& requests)
{
    if (!requests.updated)
        return;
    // Additions come before removals, so a surface added and removed in the same take is built and
    // then faded out. The area is applied last.
    for (const auto& request : requests.added)
        Add(*request);
    for (const auto& request : requests.removed)
        Remove(*request);
    if (requests.area)
        Place(*requests.area);
}

void ScreenTextSurfaces::Add(const KeyValues& request)
{
    std::optional<SurfaceDescription::Addition> addition = SurfaceDescription::ReadAddition(request);
    if (!addition)
        return;
    Surface* made = nullptr;
    try
    {
        made = SurfaceDescription::Build(*addition->surface, root->GetContent());
    }
    catch (Korvane::Debug::Exception* cause)
    {
        // The new error carries the loader's error as its cause and the root's name. It leaves
        // Apply, so the rest of this take's requests are not carried out.
        throw new Korvane::Debug::Exception(u"Cannot add the surface of a screen text «" + root->GetName() + u"».",
                                            cause);
    }
    SurfaceDescription::FadeIn(*made, addition->fade);
}

void ScreenTextSurfaces::Remove(const KeyValues& request)
{
    std::optional<SurfaceDescription::Removal> removal = SurfaceDescription::ReadRemoval(request);
    if (!removal)
        return;
    Surface* found = root->GetContent()->FindByName(removal->id);
    // A name not found under the root's content is ignored.
    if (!found)
        return;
    // Fading already, by itself or with a surface around it.
    for (const Surface* listed : fading)
        if (IsWithin(found, listed))
            return;
    fading.push_back(found);
    SurfaceDescription::FadeOut(*found, removal->fade);
}

void ScreenTextSurfaces::DestroyFadedSurfaces()
{
    for (std::size_t index = 0; index < fading.size();)
    {
        Surface* surface = fading[index];
        if (!SurfaceDescription::HasFadedOut(*surface))
        {
            ++index;
            continue;
        }
        // The surfaces inside it go with it.
        fading.erase(std::remove_if(fading.begin(), fading.end(),
                                    [surface](const Surface* listed) { return IsWithin(listed, surface); }),
                     fading.end());
        delete surface;
        // Erasing shifts the entries, so the scan starts again from the front.
        index = 0;
    }
}

void ScreenTextSurfaces::Place(const ScreenTextMailbox::Area& area)
{
    if (area.Fills())
    {
        // Filling anchors all four edges at 0 pixels with auto width and height.
        LayoutSpecification fill;
        fill.left = LayoutEntry::Pixel(0);
        fill.right = LayoutEntry::Pixel(0);
        fill.width = LayoutEntry::Auto();
        fill.top = LayoutEntry::Pixel(0);
        fill.bottom = LayoutEntry::Pixel(0);
        fill.height = LayoutEntry::Auto();
        // The layout is changed only when it differs, so the repeated area of each take has no
        // effect.
        if (!(root->GetLayout() == fill))
            root->SetLayout(fill);
        return;
    }
    Skein::Drawing::Rect place = root->GetPlace();
    // The root is placed in pixels only when its current place differs from the posted area.
    if (place.x != area.left || place.y != area.top || place.width != area.width || place.height != area.height)
        root->SetPixelPlace(area.left, area.top, area.width, area.height);
}

} // namespace Toolbox::Entities::Common
