#pragma once
// The texture shown wherever a material's own texture is not available: 512 × 512 with
// 9 mip levels, each level filled when the texture is made with a test pattern that is
// plain to see: a grid line every 16 texels over a checker of two greys, fully opaque.

#include "platform/graphics/TextureBuffer.h"

#include <cstdint>

namespace Toolbox::Entities::Base
{

class DefaultTexture : public Korvane::Graphical::TextureBuffer
{
public:
    static constexpr std::uint32_t Size = 512;
    static constexpr std::uint32_t Levels = 9;
    static constexpr std::uint32_t LineSpacing = 16;
    static constexpr std::uint32_t LineColour = 0xFFFFFFFFu;
    static constexpr std::uint32_t LightColour = 0xFFC0C0C0u;
    static constexpr std::uint32_t DarkColour = 0xFF404040u;

    DefaultTexture();

    // The pattern's texel (A8R8G8B8) at x, y of a level `size` texels wide.
    static std::uint32_t PatternTexel(std::uint32_t x, std::uint32_t y, std::uint32_t size);

protected:
    ~DefaultTexture() override = default;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "DefaultTexture"; }

private:
    void Fill();
};

} // namespace Toolbox::Entities::Base
