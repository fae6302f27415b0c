/*
 * Clears target and depth each frame, to the fixed colour or, for colour 0, to one that follows
 * the time since start.
 */
#include "toolbox/tools/RenderColours.h"

#include "core/Clock.h"
#include "core/Root.h"
#include "platform/graphics/GraphicalManager.h"

namespace Toolbox::Tools
{

std::uint32_t RenderColours::ColourAt(std::uint32_t milliseconds) const
{
    if (colour != 0)
        return colour;
    // At 12345 ms: 1234 % 65535 = 0x4D2, giving 0xAA04D2; the modulo keeps the sum below 0xAB0000.
    return (milliseconds / 10) % 65535 + 0xAA0000;
}

void RenderColours::Render()
{
    using namespace Korvane::Graphical;
    Korvane::Core::Root::Get()->GetGraphics()->Clear(ClearFlags::Target | ClearFlags::Depth,
                                                     ColourAt(Korvane::Core::MillisecondsSinceStart()), 1.0f);
}

} // namespace Toolbox::Tools
