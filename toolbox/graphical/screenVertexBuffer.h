#pragma once
// The GUI renderer's screen quad: four PositionTexcoord vertices of a unit square, (0, 0),
// (1, 0), (1, 1), (0, 1) with the same texture coordinates, written into the buffer each
// time its device object is made. A static buffer: it survives device resets.

#include "platform/graphics/VertexBuffer.h"

namespace Toolbox::Graphical
{

class screenVertexBuffer : public Korvane::Graphical::VertexBuffer
{
public:
    static constexpr std::uint32_t VertexCount = 4;
    static constexpr std::uint32_t Size = VertexCount * 5 * sizeof(float);

    screenVertexBuffer();

protected:
    ~screenVertexBuffer() override;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "screenVertexBuffer"; }
};

} // namespace Toolbox::Graphical
