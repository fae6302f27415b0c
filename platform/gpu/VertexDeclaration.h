#pragma once
// A vertex layout: the elements of a vertex, each with its stream, byte offset, type and
// usage. Only usage index 0 of position, normal, texture coordinate and colour reaches
// the pipeline (the layer has one texture stage and no lights); other elements are
// accepted and skipped.

#include "platform/gpu/DeviceObject.h"

#include <span>
#include <vector>

namespace Korvane::GPU
{

class VertexDeclaration : public DeviceObject
{
public:
    ~VertexDeclaration() override;

    const std::vector<VertexElement>& Elements() const { return elements; }
    bool HasColour() const { return hasColour; }

    // Whether elements form a valid declaration: known types and usages, the default
    // method, a stream below `maxStreams`, no usage and index given twice.
    static bool IsValid(std::span<const VertexElement> elements, std::uint32_t maxStreams);

private:
    friend class Device;
    VertexDeclaration(std::shared_ptr<DeviceLink> link, std::span<const VertexElement> elements);

    // Declarations are applied at draw time and own no GL objects.
    Result CreateDeviceObjects() override { return Result::Ok; }
    void DeleteDeviceObjects() override {}

    std::vector<VertexElement> elements;
    bool hasColour = false;
};

} // namespace Korvane::GPU
