/*
 * Creates the default texture as a managed, static A8R8G8B8 texture of 512 texels with 9 levels.
 * Once the base load step succeeds, each mip level is locked, the grid-over-checker pattern is
 * written row by row at the lock's pitch, and the level is unlocked.
 */
#include "toolbox/entities/base/resources/DefaultTexture.h"

#include "core/Root.h"
#include "platform/graphics/GraphicalManager.h"

#include <algorithm>

namespace Toolbox::Entities::Base
{

namespace Graphics = Korvane::Graphical;

DefaultTexture::DefaultTexture()
    : TextureBuffer(static_cast<std::uint8_t>(Levels), Size, Size, Graphics::TextureFormat::A8R8G8B8,
                    Graphics::TexturePool::Managed, Graphics::TextureUsage::Static)
{
}

std::uint32_t DefaultTexture::PatternTexel(std::uint32_t x, std::uint32_t y, std::uint32_t size)
{
    // Lines every 16 texels of each level; on levels smaller than that, the level's own
    // first row and column carry the line.
    std::uint32_t spacing = std::min(LineSpacing, std::max(size, 1u));
    if (x % spacing == 0 || y % spacing == 0)
        return LineColour;
    // Example on level 0, where the spacing is 16: texel (16, 5) lies on a line; (17, 17) falls in
    // blocks 1 + 1 = 2, which is even and gives light; (17, 33) falls in blocks 1 + 2 = 3 and
    // gives dark.
    return ((x / spacing) + (y / spacing)) % 2 == 0 ? LightColour : DarkColour;
}

std::int32_t DefaultTexture::LoadStep(Korvane::Tasks::Task* task)
{
    std::int32_t result = TextureBuffer::LoadStep(task);
    // The pattern is written only when the base load step reports 0.
    if (result == 0)
        Fill();
    return result;
}

void DefaultTexture::Fill()
{
    Graphics::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics();
    Graphics::DeviceUse use(*graphics);
    for (std::uint32_t level = 0; level < Levels; ++level)
    {
        // Each level halves the size from 512, so level 8 is 512 >> 8 = 2 texels wide; the max
        // keeps any level at least 1 texel wide.
        std::uint32_t size = std::max(Size >> level, 1u);
        Korvane::GPU::LockedRectangle locked = Lock(level, 0, 0, 0, 0);
        auto* rows = static_cast<std::uint8_t*>(locked.bits);
        for (std::uint32_t y = 0; y < size; ++y)
        {
            // Rows advance by the pitch the lock reports instead of an assumed size × 4 bytes.
            auto* row = reinterpret_cast<std::uint32_t*>(rows + std::size_t(y) * std::size_t(locked.pitch));
            for (std::uint32_t x = 0; x < size; ++x)
                row[x] = PatternTexel(x, y, size);
        }
        Unlock(level);
    }
}

} // namespace Toolbox::Entities::Base
