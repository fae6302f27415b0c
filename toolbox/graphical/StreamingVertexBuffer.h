#pragma once
// Batches immediate-mode lines and triangles: callers reserve room for a few vertices at
// a time in a 4 KB staging area, and each flush copies the batch into a 16 KB dynamic
// vertex buffer and draws it with one lock and one draw call. The device buffer is used
// as a ring: each batch goes after the previous one (promising not to overwrite what is
// being drawn), and the ring starts over when less than a whole staging area is left.
//
// One batch has one mode (lines or triangles) and one stride; Reserve flushes when the
// mode changes or the staging area would fill, SetStride when the stride changes.
// Callers flush at the end of their drawing. Used by one render thread at a time; there
// is no lock of its own.

#include "platform/graphics/VertexBuffer.h"

#include <cstdint>
#include <vector>

namespace Toolbox::Graphical
{

class StreamingVertexBuffer : public Korvane::Graphical::VertexBuffer
{
public:
    static constexpr std::uint32_t DeviceSize = 16384;
    static constexpr std::uint32_t StagingCapacity = 4096;

    StreamingVertexBuffer();

    // Flushes and starts the ring over when the stride changes; binds the buffer to
    // stream 0 with the stride in every case.
    void SetStride(std::int32_t stride);
    // Room for `count` vertices of the current stride, in the mode given (triangles or
    // lines). A request of the whole staging area or more is refused with an exception.
    void* Reserve(std::uint32_t count, bool triangles);
    // Copies what is staged into the device buffer and draws it.
    void Flush();

    std::int32_t GetStride() const { return stride; }
    std::uint32_t GetStagedBytes() const { return staged; }
    std::uint32_t GetWriteOffset() const { return writeOffset; }

protected:
    ~StreamingVertexBuffer() override;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    std::int32_t UnloadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "StreamingVertexBuffer"; }

private:
    std::vector<std::uint8_t> staging;
    std::uint32_t staged = 0;
    std::uint32_t writeOffset = 0;
    std::int32_t stride = -1; // none yet
    bool triangles = false;
};

} // namespace Toolbox::Graphical
