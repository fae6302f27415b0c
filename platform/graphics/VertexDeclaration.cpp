/*
 * Translates the engine's vertex element codes into the device's, and keeps each layout's element
 * list together with the device declaration built from it. AddElement checks the codes, drops the
 * now stale device declaration and appends the element at the current end of stream 0, so offsets
 * add up from element sizes. CreateDeviceDeclaration converts the whole list in order and keeps
 * the device object until the next AddElement or ReleaseDeviceDeclaration.
 */
#include "platform/graphics/VertexDeclaration.h"

#include "core/debug/Exception.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/VertexDeclaration.h"

namespace Korvane::Graphical
{

namespace
{

// The switch has no default, so a value outside the enumerators falls through to the throw.
GPU::DeclarationType ToDeviceType(VertexElementType type)
{
    switch (type)
    {
    case VertexElementType::Float1:
        return GPU::DeclarationType::Float1;
    case VertexElementType::Float2:
        return GPU::DeclarationType::Float2;
    case VertexElementType::Float3:
        return GPU::DeclarationType::Float3;
    case VertexElementType::Colour:
        return GPU::DeclarationType::Colour;
    }
    throw new Debug::Exception(u"Unknown VertexElementType");
}

GPU::DeclarationUsage ToDeviceUsage(VertexElementUsage usage)
{
    switch (usage)
    {
    case VertexElementUsage::Position:
        return GPU::DeclarationUsage::Position;
    case VertexElementUsage::TextureCoordinate:
        return GPU::DeclarationUsage::TextureCoordinate;
    case VertexElementUsage::Normal:
        return GPU::DeclarationUsage::Normal;
    case VertexElementUsage::Colour:
        return GPU::DeclarationUsage::Colour;
    }
    throw new Debug::Exception(u"Unknown VertexElementUsage");
}

} // namespace

VertexDeclaration::VertexDeclaration() = default;

VertexDeclaration::~VertexDeclaration() = default;

// Colour is one packed 32-bit word, so it takes the same 4 bytes as Float1.
std::uint32_t VertexDeclaration::SizeOf(VertexElementType type)
{
    switch (type)
    {
    case VertexElementType::Float1:
    case VertexElementType::Colour:
        return 4;
    case VertexElementType::Float2:
        return 8;
    case VertexElementType::Float3:
        return 12;
    }
    throw new Debug::Exception(u"Unknown VertexElementType");
}

void VertexDeclaration::AddElement(VertexElementType type, VertexElementUsage usage)
{
    // Unknown codes are refused now rather than at the first bind.
    SizeOf(type);
    // Both calls only validate the codes; their results are discarded.
    ToDeviceUsage(usage);
    ReleaseDeviceDeclaration();
    VertexElement element;
    element.type = type;
    element.usage = usage;
    // The new element's offset is the current vertex size. For Position, Texcoord, Normal this
    // gives 0, then 0 + 12 = 12, then 12 + 8 = 20.
    element.offset = static_cast<std::uint16_t>(VertexSize());
    elements.push_back(element);
}

std::uint32_t VertexDeclaration::VertexSize() const
{
    // Searches from the back for the last stream-0 element; since AddElement only adds stream-0
    // elements, that is the last one. An empty list gives 0.
    for (auto element = elements.rbegin(); element != elements.rend(); ++element)
        if (element->stream == 0)
            return element->offset + SizeOf(element->type);
    return 0;
}

void VertexDeclaration::CreateDeviceDeclaration(GPU::Device& device)
{
    std::vector<GPU::VertexElement> deviceElements;
    for (const VertexElement& element : elements)
    {
        GPU::VertexElement deviceElement;
        deviceElement.stream = element.stream;
        deviceElement.offset = element.offset;
        deviceElement.type = ToDeviceType(element.type);
        deviceElement.method = 0;
        deviceElement.usage = ToDeviceUsage(element.usage);
        deviceElement.usageIndex = element.usageIndex;
        deviceElements.push_back(deviceElement);
    }
    std::unique_ptr<GPU::VertexDeclaration> created;
    // On failure the exception leaves any earlier device declaration in place; on success the new
    // one replaces it.
    GPU::Result result = device.CreateVertexDeclaration(deviceElements, created);
    if (GPU::Failed(result))
        throw new Debug::Exception(u"Creating vertex declaration failed.", GraphicalManager::DescribeError(result));
    deviceDeclaration = std::move(created);
}

void VertexDeclaration::ReleaseDeviceDeclaration()
{
    deviceDeclaration.reset();
}

} // namespace Korvane::Graphical
