#pragma once
// A vertex layout: the ordered elements of a vertex, and the device declaration made from
// them the first time the layout is bound (GraphicalManager::SetVertexDeclaration).
//
// Layouts live for the whole run (see VertexLayouts.h); their device declarations die
// with the device and are made again on the next bind after a re-creation.

#include <cstdint>
#include <memory>
#include <vector>

namespace Korvane::GPU
{
class Device;
class VertexDeclaration;
} // namespace Korvane::GPU

namespace Korvane::Graphical
{

enum class VertexElementType : std::uint8_t
{
    Float1 = 1, // 4 bytes
    Float2 = 2, // 8 bytes
    Float3 = 3, // 12 bytes
    Colour = 4, // one packed 32-bit ARGB word
};

enum class VertexElementUsage : std::uint8_t
{
    Position = 1,
    TextureCoordinate = 2,
    Normal = 3,
    Colour = 4,
};

struct VertexElement
{
    VertexElementType type = VertexElementType::Float3;
    VertexElementUsage usage = VertexElementUsage::Position;
    std::uint16_t stream = 0;
    std::uint16_t offset = 0;
    std::uint8_t usageIndex = 0;
};

class VertexDeclaration
{
public:
    VertexDeclaration();
    ~VertexDeclaration();

    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;

    // Appends an element in stream 0 right after the last stream-0 element. Releases the
    // device declaration, which no longer matches. Throws "Unknown VertexElementType" /
    // "Unknown VertexElementUsage" for codes outside the lists.
    void AddElement(VertexElementType type, VertexElementUsage usage);

    const std::vector<VertexElement>& Elements() const { return elements; }
    // Bytes from the start of a vertex to the end of its last stream-0 element.
    std::uint32_t VertexSize() const;

    // For the graphical manager (under its device-list lock).
    GPU::VertexDeclaration* GetDeviceDeclaration() const { return deviceDeclaration.get(); }
    // Throws "Creating vertex declaration failed." when the device refuses it.
    void CreateDeviceDeclaration(GPU::Device& device);
    void ReleaseDeviceDeclaration();

    // Bytes an element of the type takes; throws "Unknown VertexElementType".
    static std::uint32_t SizeOf(VertexElementType type);

private:
    std::vector<VertexElement> elements;
    std::unique_ptr<GPU::VertexDeclaration> deviceDeclaration;
};

} // namespace Korvane::Graphical
