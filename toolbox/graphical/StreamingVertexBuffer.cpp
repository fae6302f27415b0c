/*
 * Stages vertex bytes in a vector and moves each batch into the device buffer with a lock, a copy
 * and a draw call. LoadStep sizes the staging area and UnloadStep frees it. Reserve checks that
 * size to refuse use before loading, hands out room, and flushes first when the mode changes or
 * the room runs out. SetStride flushes before a stride change because Flush divides offsets by the
 * current stride.
 */
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "platform/graphics/BufferFlags.h"
#include "platform/graphics/GraphicalManager.h"

#include <cstring>

namespace Toolbox::Graphical
{

using namespace Korvane::Graphical;

StreamingVertexBuffer::StreamingVertexBuffer() : VertexBuffer(DeviceSize, BufferFlags::Dynamic)
{
}

StreamingVertexBuffer::~StreamingVertexBuffer() = default;

std::int32_t StreamingVertexBuffer::LoadStep(Korvane::Tasks::Task* task)
{
    std::int32_t result = VertexBuffer::LoadStep(task);
    if (result == 0)
    {
        // A new device buffer: the ring starts at its beginning.
        staging.assign(StagingCapacity, 0);
        staged = 0;
        writeOffset = 0;
    }
    return result;
}

std::int32_t StreamingVertexBuffer::UnloadStep(Korvane::Tasks::Task* task)
{
    staging.clear();
    // Freeing the memory also makes Reserve throw until the next load, because Reserve checks the
    // staging size.
    staging.shrink_to_fit();
    staged = 0;
    return VertexBuffer::UnloadStep(task);
}

void StreamingVertexBuffer::SetStride(std::int32_t newStride)
{
    if (newStride != stride)
    {
        // The old batch is drawn with the old stride. Restarting the ring at 0 keeps every write
        // offset a multiple of the new stride, which the firstVertex division relies on.
        Flush();
        writeOffset = 0;
        staged = 0;
        stride = newStride;
    }
    Korvane::Core::Root::Get()->GetGraphics()->SetStreamSource(this, std::uint32_t(stride));
}

void* StreamingVertexBuffer::Reserve(std::uint32_t count, bool forTriangles)
{
    using Korvane::Debug::Exception;
    using Korvane::Strings::FormatIntWide;
    if (staging.size() < StagingCapacity)
        throw new Exception(u"StreamingVertexBuffer::Reserve before the buffer was loaded.");
    if (stride <= 0)
        throw new Exception(u"StreamingVertexBuffer::Reserve without a stride.");
    // A full staging area is flushed before anything is added to it, so one batch must
    // stay below its size: a larger request would write past it.
    std::uint64_t bytes = std::uint64_t(count) * std::uint64_t(stride);
    // Counted in 64 bits, so count × stride cannot wrap. With stride 24, 170 vertices (4080 bytes)
    // pass and 171 vertices (4104 bytes) throw.
    if (bytes >= StagingCapacity)
        throw new Exception(u"StreamingVertexBuffer::Reserve of «" + FormatIntWide(bytes) +
                            u"» bytes does not fit the staging area of «" + FormatIntWide(StagingCapacity) +
                            u"» bytes.");
    // A batch never fills the area to its last byte. Flushing before `triangles` is updated draws
    // the old batch in its own mode.
    if (staged + bytes >= StagingCapacity || forTriangles != triangles)
        Flush();
    // The caller fills this room before the next flush copies the staging area out.
    void* room = staging.data() + staged;
    staged += std::uint32_t(bytes);
    triangles = forTriangles;
    return room;
}

void StreamingVertexBuffer::Flush()
{
    if (staged == 0)
        return;
    std::uint32_t lockFlags = writeOffset == 0 ? LockFlags::Discard : LockFlags::Discard | LockFlags::NoOverwrite;
    void* target = Lock(writeOffset, staged, lockFlags);
    std::memcpy(target, staging.data(), staged);
    Unlock();

    std::uint32_t firstVertex = writeOffset / std::uint32_t(stride);
    std::uint32_t vertexCount = staged / std::uint32_t(stride);
    writeOffset += staged;
    // The ring restarts once the offset reaches 12288, so any batch starting below that (under
    // 4096 bytes) still ends inside the 16384 bytes; an offset of 12000 takes one more batch.
    if (writeOffset + StagingCapacity >= DeviceSize)
        writeOffset = 0;
    staged = 0;
    GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics();
    // Integer division: 10 staged vertices in triangle mode draw 3 triangles, and the tenth vertex
    // is not drawn.
    if (triangles)
        graphics->DrawPrimitive(PrimitiveType::TriangleList, firstVertex, vertexCount / 3);
    else
        graphics->DrawPrimitive(PrimitiveType::LineList, firstVertex, vertexCount / 2);
}

} // namespace Toolbox::Graphical
