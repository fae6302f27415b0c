#pragma once
// The frame the environment draws when nothing else is registered: the target and depth
// buffer cleared to one colour. Colour 0 means a slowly changing colour whose red stays
// at AA while green and blue cycle (the framework's start screen); a game gives a fixed
// colour.

#include "toolbox/tools/IRenderInterface.h"

#include <cstdint>

namespace Toolbox::Tools
{

class RenderColours : public IRenderInterface
{
public:
    explicit RenderColours(std::uint32_t colour) : colour(colour) {}

    void Render() override;
    bool ReadyToClose() override { return true; }
    // A fixed colour never changes; the changing colour (0) always does.
    bool IsStill() override { return colour != 0; }

    std::uint32_t GetColour() const { return colour; }
    // The colour a frame drawn at `milliseconds` since the start is cleared to.
    std::uint32_t ColourAt(std::uint32_t milliseconds) const;

private:
    std::uint32_t colour;
};

} // namespace Toolbox::Tools
