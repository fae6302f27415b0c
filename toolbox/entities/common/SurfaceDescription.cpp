/*
 * Turns screen-text requests into additions and removals and applies them to surfaces.
 * ReadAddition and ReadRemoval pick the description, surface name and fade out of a request. Build
 * turns a description into attribute XML and hands it to the layout loader. FadeIn, FadeOut and
 * HasFadedOut set and test the opacity transition.
 */
#include "toolbox/entities/common/SurfaceDescription.h"

#include "core/collections/KeyValues.h"
#include "core/strings/Numerals.h"
#include "gui/layouts/LayoutLoader.h"
#include "gui/surfaces/Surface.h"
#include "io/KeyValuesXml.h"
#include "io/XmlNode.h"
#include "toolbox/entities/common/EntityValues.h"

#include <limits>
#include <memory>

namespace Toolbox::Entities::Common::SurfaceDescription
{

using Korvane::Collections::KeyValues;

namespace
{

// "Fade" under `settings` as a base-10 numeral, DefaultFade when it is missing.
std::int32_t FadeOf(const KeyValues* settings)
{
    if (!settings)
        return DefaultFade;
    std::optional<std::u16string> text = EntityValues::Text(const_cast<KeyValues*>(settings), "Fade");
    if (!text)
        return DefaultFade;
    // The parsed value is clamped into 0 to the int32 maximum: "-20" gives 0 and "5000000000"
    // gives 2147483647.
    std::int64_t fade = Korvane::Strings::ParseNumeral(*text, 10);
    if (fade > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return fade < 0 ? 0 : std::int32_t(fade);
}

void SetOpacity(Skein::Surfaces::Surface& surface, const char16_t* value, std::int32_t milliseconds)
{
    // The "Transition" node carries the duration with which SetProperty moves opacity to the new
    // value.
    KeyValues transition("Transition");
    transition.SetInt("Fade", milliseconds);
    surface.SetProperty(u"opacity", value, &transition);
}

} // namespace

std::optional<Addition> ReadAddition(const KeyValues& request)
{
    // A bare "Surface" node has no "Meta" sibling to read, so it always takes DefaultFade.
    if (request.Name() == "Surface")
        return Addition{&request, DefaultFade};
    const KeyValues* surface = request.Find("Surface");
    if (!surface)
        return std::nullopt;
    return Addition{surface, FadeOf(request.Find("Meta"))};
}

std::optional<Removal> ReadRemoval(const KeyValues& request)
{
    // "ID: name;" arrives as the "ID" node itself.
    if (request.Name() == "ID")
    {
        // A clone wrapped under a new root lets the "ID" lookup below find it as a child. The
        // recursion ends because that root is named "Request".
        auto root = std::make_unique<KeyValues>("Request");
        root->AppendChild(request.Clone());
        return ReadRemoval(*root);
    }
    std::optional<std::u16string> id = EntityValues::Text(const_cast<KeyValues*>(&request), "ID");
    if (!id || id->empty())
        return std::nullopt;
    return Removal{*id, FadeOf(&request)};
}

Skein::Surfaces::Surface* Build(const KeyValues& description, Skein::Surfaces::Surface* parent)
{
    std::unique_ptr<Korvane::IO::XmlNode> element = Korvane::IO::ToAttributeXml(description);
    return Skein::Layouts::LayoutLoader::Load(element.get(), parent);
}

void FadeIn(Skein::Surfaces::Surface& surface, std::int32_t milliseconds)
{
    // Opacity is set to 0 with no transition first, so the fade starts from invisible even on a
    // surface that was showing.
    surface.SetProperty(u"opacity", u"0.0");
    SetOpacity(surface, u"1.0", milliseconds);
}

void FadeOut(Skein::Surfaces::Surface& surface, std::int32_t milliseconds)
{
    SetOpacity(surface, u"0.0", milliseconds);
}

bool HasFadedOut(const Skein::Surfaces::Surface& surface)
{
    // A hidden surface counts as faded out whatever its opacity.
    return !surface.IsShown() || surface.GetOpacity() == 0;
}

} // namespace Toolbox::Entities::Common::SurfaceDescription
