/*
 * Defines the four shared vertex layouts and fills each one during static initialisation.
 * File-local Builder objects do the filling, and their constructors call AddElement in list order,
 * so offsets follow that order.
 */
#include "platform/graphics/VertexLayouts.h"

#include <initializer_list>
#include <utility>

namespace Korvane::Graphical::Layouts
{

namespace
{

using Element = std::pair<VertexElementType, VertexElementUsage>;

// Builds a layout while static objects are constructed.
struct Builder
{
    Builder(VertexDeclaration& layout, std::initializer_list<Element> elements)
    {
        for (const Element& element : elements)
            layout.AddElement(element.first, element.second);
    }
};

constexpr Element Position{VertexElementType::Float3, VertexElementUsage::Position};
constexpr Element Texcoord{VertexElementType::Float2, VertexElementUsage::TextureCoordinate};
constexpr Element Normal{VertexElementType::Float3, VertexElementUsage::Normal};
constexpr Element Colour{VertexElementType::Colour, VertexElementUsage::Colour};

} // namespace

// These definitions come before the builders in this file, so each layout is constructed before
// its builder fills it.
VertexDeclaration PositionTexcoordNormal;
VertexDeclaration PositionTexcoord;
VertexDeclaration PositionColourTexcoord;
VertexDeclaration PositionColour;

namespace
{
const Builder positionTexcoordNormal(PositionTexcoordNormal, {Position, Texcoord, Normal});
const Builder positionTexcoord(PositionTexcoord, {Position, Texcoord});
// Colour sits between position and texture coordinate, at offsets 0, 12 and 16, giving 24 bytes a
// vertex.
const Builder positionColourTexcoord(PositionColourTexcoord, {Position, Colour, Texcoord});
const Builder positionColour(PositionColour, {Position, Colour});
} // namespace

} // namespace Korvane::Graphical::Layouts
