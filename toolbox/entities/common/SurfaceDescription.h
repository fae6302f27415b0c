#pragma once
// What a screen-text menu does with one "AddSurface" or "RemoveSurface" request.
//
// An "AddSurface" request holds a surface description: a KeyValues tree in the shape of
// a layout element, whose leaves become the element's attributes ("Type", "ID",
// "Class") and whose groups become child elements (options such as "Alignment", and
// child surfaces named "Surface"):
//
//   Surface { Type: Label; ID: Title; Label { Text: #Menu/Title }; Alignment { ... } }
//   Meta { Fade: 400 }
//
// The request is either a root holding "Surface" (and the optional "Meta") or the
// "Surface" node itself. The new surface fades in from opacity 0 over "Meta/Fade"
// milliseconds (150 without one); a "RemoveSurface" names the surface by "ID" and fades
// it out over its "Fade" (150 without one). A fade of 0 or less shows or hides at once.

#include <cstdint>
#include <optional>
#include <string>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Skein::Surfaces
{
class Surface;
}

namespace Toolbox::Entities::Common::SurfaceDescription
{

constexpr std::int32_t DefaultFade = 150;

struct Addition
{
    const Korvane::Collections::KeyValues* surface = nullptr;
    std::int32_t fade = DefaultFade;
};

struct Removal
{
    std::u16string id;
    std::int32_t fade = DefaultFade;
};

// The description and fade of an "AddSurface" request; nothing when it holds no
// description.
std::optional<Addition> ReadAddition(const Korvane::Collections::KeyValues& request);
// The name and fade of a "RemoveSurface" request; nothing when it names no surface.
std::optional<Removal> ReadRemoval(const Korvane::Collections::KeyValues& request);

// Builds the described surface (and its subtree) inside `parent`. A description the
// layout loader refuses raises its error and adds nothing.
Skein::Surfaces::Surface* Build(const Korvane::Collections::KeyValues& description,
                                Skein::Surfaces::Surface* parent);

// Opacity 0 at once, then 1 over `milliseconds`.
void FadeIn(Skein::Surfaces::Surface& surface, std::int32_t milliseconds);
// Opacity 0 over `milliseconds`.
void FadeOut(Skein::Surfaces::Surface& surface, std::int32_t milliseconds);
// Hidden, or at opacity 0: a fading surface that has landed.
bool HasFadedOut(const Skein::Surfaces::Surface& surface);

} // namespace Toolbox::Entities::Common::SurfaceDescription
