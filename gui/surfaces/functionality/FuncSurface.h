#pragma once
// The root of the functionality mix-ins. A surface class gains behaviour (mouse
// interaction, text, images, ...) by deriving from Surface and from the mix-ins it
// needs; each mix-in keeps a reference back to the surface it belongs to, so its code can
// fire events, invalidate and reach the desktop without knowing the concrete class.

namespace Skein::Surfaces
{
class Surface;
}

namespace Skein::Surfaces::Functionality
{

class FuncSurface
{
public:
    explicit FuncSurface(Surface& surface) : surface(surface) {}
    virtual ~FuncSurface() = default;
    FuncSurface(const FuncSurface&) = delete;
    FuncSurface& operator=(const FuncSurface&) = delete;

    Surface& GetSurface() const { return surface; }

private:
    Surface& surface;
};

} // namespace Skein::Surfaces::Functionality
