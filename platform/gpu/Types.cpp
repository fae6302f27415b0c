/*
 * Helpers for the value types: the byte sizes of texel formats and vertex element types, the
 * vertex count a draw reads, and the identity, product and exact equality of 4×4 matrices.
 */
#include "platform/gpu/Types.h"

namespace Korvane::GPU
{

std::uint32_t BytesPerTexel(Format format)
{
    switch (format)
    {
    case Format::L8:
        return 1;
    case Format::R8G8B8:
        return 3;
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
        return 4;
    default:
        return 0;
    }
}

std::uint32_t VerticesForPrimitives(PrimitiveType type, std::uint32_t primitiveCount)
{
    // Zero primitives read no vertices, whatever the type.
    if (primitiveCount == 0)
        return 0;
    switch (type)
    {
    case PrimitiveType::PointList:
        return primitiveCount;
    case PrimitiveType::LineList:
        return primitiveCount * 2;
    case PrimitiveType::LineStrip:
        // A strip of 3 lines reads 4 vertices.
        return primitiveCount + 1;
    case PrimitiveType::TriangleList:
        return primitiveCount * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan:
        // Each triangle after the first adds one vertex, so 2 triangles in a strip or fan read 4.
        return primitiveCount + 2;
    }
    // Reached for values outside the enumeration.
    return 0;
}

std::uint32_t DeclarationTypeSize(DeclarationType type)
{
    switch (type)
    {
    case DeclarationType::Float1:
    case DeclarationType::Colour:
        return 4;
    case DeclarationType::Float2:
        return 8;
    case DeclarationType::Float3:
        return 12;
    case DeclarationType::Float4:
        return 16;
    }
    return 0;
}

Matrix Matrix::Identity()
{
    Matrix identity;
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    return identity;
}

Matrix Matrix::operator*(const Matrix& other) const
{
    Matrix product;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[row][k] * other.m[k][column];
            product.m[row][column] = sum;
        }
    return product;
}

bool Matrix::operator==(const Matrix& other) const
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (m[row][column] != other.m[row][column])
                return false;
    return true;
}

} // namespace Korvane::GPU
