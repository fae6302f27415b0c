/*
 * Serves the model resources' GPU work. The two Fill overloads copy CPU bytes into a vertex or
 * index buffer while holding a device use. Draw and DrawCulled bind the vertex stream, layout,
 * indices and cull mode once, then issue one indexed triangle-list draw for each material entry.
 * Every path gets the graphical manager through Manager(), which throws when the root has none.
 */
#include "toolbox/entities/base/ModelDrawing.h"

#include "core/Root.h"
#include "platform/graphics/BufferFlags.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/IndexBuffer.h"
#include "platform/graphics/VertexBuffer.h"
#include "platform/graphics/VertexDeclaration.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/IndexBuffer.h"
#include "toolbox/entities/base/Material.h"

#include <cstring>

namespace Toolbox::Entities::Base
{

namespace Graphics = Korvane::Graphical;

namespace
{
Graphics::GraphicalManager& Manager()
{
    Graphics::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics();
    // The exception is thrown as a pointer, so callers must catch Exception*.
    if (!graphics)
        throw new Korvane::Debug::Exception(u"There is no graphical manager to draw models with.");
    return *graphics;
}
} // namespace

void ModelDrawing::Fill(Graphics::VertexBuffer& buffer, const std::vector<std::uint8_t>& bytes)
{
    // Empty data leaves the buffer untouched and is never locked.
    if (bytes.empty())
        return;
    Graphics::DeviceUse use(Manager());
    void* target = buffer.Lock(0, 0, Graphics::LockFlags::Write);
    // The copy is limited to the buffer's size, so data longer than the buffer is cut off rather
    // than written past the lock.
    std::memcpy(target, bytes.data(), std::min<std::size_t>(bytes.size(), buffer.GetSize()));
    buffer.Unlock();
}

void ModelDrawing::Fill(Graphics::IndexBuffer& buffer, const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return;
    Graphics::DeviceUse use(Manager());
    // Index bytes are the count times the bytes per index: 300 indices of 16 bits give 300 * 2 =
    // 600 bytes. The copy takes the smaller of that and the data size.
    std::size_t size = std::min<std::size_t>(bytes.size(), std::size_t(buffer.GetCount()) * (buffer.GetWidth() / 8));
    void* target = buffer.Lock(static_cast<std::uint32_t>(size));
    std::memcpy(target, bytes.data(), size);
    buffer.Unlock();
}

void ModelDrawing::Draw(RenderContext* context, Graphics::VertexBuffer* vertices, std::uint32_t stride,
                        const Graphics::VertexDeclaration& declaration, Graphics::IndexBuffer* indices,
                        std::uint32_t vertexCount, bool twoSided, const IMaterialModel::Alternative& alternative)
{
    DrawCulled(context, vertices, stride, declaration, indices, vertexCount, twoSided ? NoCulling : DefaultCulling,
               alternative);
}

void ModelDrawing::DrawCulled(RenderContext* context, Graphics::VertexBuffer* vertices, std::uint32_t stride,
                              const Graphics::VertexDeclaration& declaration, Graphics::IndexBuffer* indices,
                              std::uint32_t vertexCount, std::uint32_t culling,
                              const IMaterialModel::Alternative& alternative)
{
    Graphics::GraphicalManager& graphics = Manager();
    graphics.SetStreamSource(vertices, stride);
    // The layouts are the program's shared ones; binding makes their device declaration.
    graphics.SetVertexDeclaration(const_cast<Graphics::VertexDeclaration&>(declaration));
    Korvane::GPU::Device* device = graphics.GetDevice();
    // Without a device, the stream and layout are already set but nothing is drawn.
    if (!device)
        return;
    device->SetIndices(indices ? indices->GetDeviceObject() : nullptr);
    graphics.SetState(Graphics::ClientState::CullMode, culling);
    for (const IMaterialModel::Entry& entry : alternative)
    {
        // Empty entries are skipped before their material is bound, so they change no state.
        if (entry.faceCount == 0)
            continue;
        entry.material->Bind(context);
        // Each face is three indices, so the first index is startFace * 3: face 10 starts at index
        // 30.
        device->DrawIndexedPrimitive(Korvane::GPU::PrimitiveType::TriangleList, 0, 0, vertexCount,
                                     entry.startFace * 3, entry.faceCount);
    }
}

} // namespace Toolbox::Entities::Base
