#pragma once
// The base of a surface's background and border ("methods"). A surface owns at most one
// of each; the base properties "background" and "border" make and remove them, and style
// sheets hand them the direct declarations of their surface (after the surface's own
// properties), so a method answers the property names it knows and ignores the rest.
// Every change a method makes invalidates its surface.
//
// To add a kind of background or border: derive from SurfaceObject, answer TypeName with
// the value the "background"/"border" property names it by, handle SetProperty and Draw
// (the context's offset is the surface's desktop position; draw in 0..width × 0..height),
// and teach Surface::SetProperty the new value.

#include <string_view>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Skein::Drawing
{
class DrawContext;
}

namespace Skein::Surfaces
{
class Surface;
}

namespace Skein::Methods
{

class SurfaceObject
{
public:
    explicit SurfaceObject(Surfaces::Surface& surface) : surface(surface) {}
    virtual ~SurfaceObject() = default;
    SurfaceObject(const SurfaceObject&) = delete;
    SurfaceObject& operator=(const SurfaceObject&) = delete;

    virtual std::u16string_view TypeName() const = 0;
    // True when the name was handled. `transition` may hold "Fade" (milliseconds).
    virtual bool SetProperty(std::u16string_view name, std::u16string_view value,
                             const Korvane::Collections::KeyValues* transition) = 0;
    virtual void Draw(Drawing::DrawContext& context) = 0;

    Surfaces::Surface& GetSurface() const { return surface; }

private:
    Surfaces::Surface& surface;
};

} // namespace Skein::Methods
