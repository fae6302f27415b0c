/*
 * Writes the unit quad over the whole buffer each time the base load step returns 0; any other
 * result is passed on without writing.
 */
#include "toolbox/graphical/screenVertexBuffer.h"

#include "platform/graphics/BufferFlags.h"

#include <cstring>

namespace Toolbox::Graphical
{

screenVertexBuffer::screenVertexBuffer() : VertexBuffer(Size, Korvane::Graphical::BufferFlags::Static)
{
}

screenVertexBuffer::~screenVertexBuffer() = default;

std::int32_t screenVertexBuffer::LoadStep(Korvane::Tasks::Task* task)
{
    std::int32_t result = VertexBuffer::LoadStep(task);
    if (result != 0)
        return result;
    // x, y, z, u, v
    static constexpr float quad[VertexCount][5] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {1.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {1.0f, 1.0f, 0.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, 0.0f, 0.0f, 1.0f},
    };
    // The 80 bytes of the quad are exactly Size, so the lock covers the whole buffer.
    void* target = Lock(0, GetSize(), 0);
    std::memcpy(target, quad, sizeof quad);
    Unlock();
    return 0;
}

} // namespace Toolbox::Graphical
