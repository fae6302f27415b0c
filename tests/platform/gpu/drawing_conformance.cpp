// Drawing: every primitive type, indexed drawing with 16 and 32-bit indices, vertex
// layouts with and without colour, buffer locks, and the draws the device refuses.

#include "DeviceFixture.h"

namespace Korvane::GPU::Testing
{
namespace
{

// Adds no members of its own; each test below runs on a fresh DeviceFixture under this name.
class Drawing : public DeviceFixture
{
};

// Each primitive type draws the same 48-pixel square, with corners at 8 and 56 on both axes, or a
// few lines and points. Lit pixels must come out exactly in the vertex colour and dark ones must
// keep the black clear colour, so both missing coverage and spill past an edge fail.
TEST_F(Drawing, EveryPrimitiveTypeCoversWhatItShould)
{
    // EXPECT_COLOUR compares lit pixels with this exact opaque white, so the vertex colour must
    // reach the target unchanged.
    const std::uint32_t c = 0xFFFFFFFF;
    const Vertex topLeft{8, 8, 0, c, 0, 0};
    const Vertex topRight{56, 8, 0, c, 0, 0};
    const Vertex bottomLeft{8, 56, 0, c, 0, 0};
    const Vertex bottomRight{56, 56, 0, c, 0, 0};
    // One primitive type with its vertices, the primitive count handed to Draw, and the pixel
    // coordinates that must be lit (white) or stay dark (black).
    struct Case
    {
        const char* what;
        PrimitiveType type;
        std::vector<Vertex> vertices;
        std::uint32_t primitives;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> lit;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> dark;
    };
    // The strip's triangles are (TL, TR, BL) and (TR, BL, BR), and the fan's are (TL, TR, BR) and
    // (TL, BR, BL); both cover the square just as the list does. With a count of 1 the list draws
    // only its upper-left triangle, so (50, 50) stays dark. The line list is y = 32 across the
    // width plus x = 32 from y 0 to 10; (32, 20) lies past that second line's end and (5, 31) is
    // one row above the first.
    const Case cases[] = {
        {"triangle list",
         PrimitiveType::TriangleList,
         {topLeft, topRight, bottomLeft, topRight, bottomRight, bottomLeft},
         2,
         {{12, 12}, {50, 50}},
         {{4, 4}, {60, 60}}},
        {"triangle strip",
         PrimitiveType::TriangleStrip,
         {topLeft, topRight, bottomLeft, bottomRight},
         2,
         {{12, 12}, {50, 50}},
         {{4, 4}}},
        {"triangle fan",
         PrimitiveType::TriangleFan,
         {topLeft, topRight, bottomRight, bottomLeft},
         2,
         {{12, 12}, {50, 50}},
         {{4, 4}}},
        {"one triangle of a list",
         PrimitiveType::TriangleList,
         {topLeft, topRight, bottomLeft, topRight, bottomRight, bottomLeft},
         1,
         {{12, 12}},
         {{50, 50}}},
        {"line list",
         PrimitiveType::LineList,
         {{0, 32, 0, c, 0, 0}, {64, 32, 0, c, 0, 0}, {32, 0, 0, c, 0, 0}, {32, 10, 0, c, 0, 0}},
         2,
         {{5, 32}, {60, 32}, {32, 5}},
         {{5, 31}, {32, 20}}},
        {"line strip",
         PrimitiveType::LineStrip,
         {{0, 32, 0, c, 0, 0}, {32, 32, 0, c, 0, 0}, {32, 0, 0, c, 0, 0}},
         2,
         {{10, 32}, {32, 10}},
         {{50, 32}, {10, 10}}},
        {"point list",
         PrimitiveType::PointList,
         {{10, 10, 0, c, 0, 0}, {40, 20, 0, c, 0, 0}},
         2,
         {{10, 10}, {40, 20}},
         {{11, 10}, {10, 11}, {40, 21}}},
    };
    // Set once before the loop and kept for every case, so coverage does not depend on the order
    // in which a case lists its vertices.
    ASSERT_OK(device->SetRenderState(RenderState::CullMode, std::uint32_t(CullMode::None)));
    for (const Case& test : cases)
    {
        // Cleared for every case so that pixels lit by the previous primitive type cannot pass as
        // lit here.
        ClearTo(0xFF000000);
        Draw(test.type, test.vertices, test.primitives);
        Image image = Read();
        for (auto [x, y] : test.lit)
            EXPECT_COLOUR(image.Pixel(x, y), c) << test.what << " at " << x << ", " << y;
        for (auto [x, y] : test.dark)
            EXPECT_COLOUR(image.Pixel(x, y), 0xFF000000) << test.what << " at " << x << ", " << y;
    }
}

// Both index widths must read the same eight indices and honour the start index and base vertex.
// Draws whose indices or index range fall outside either buffer must return InvalidCall.
TEST_F(Drawing, IndexedDrawingReadsSixteenAndThirtyTwoBitIndices)
{
    // Four corners of the left and four of the right half, each half its own colour.
    std::vector<Vertex> corners = {
        {-0.5f, -0.5f, 0, 0xFFFF0000, 0, 0}, {31.5f, -0.5f, 0, 0xFFFF0000, 0, 0},
        {-0.5f, 63.5f, 0, 0xFFFF0000, 0, 0}, {31.5f, 63.5f, 0, 0xFFFF0000, 0, 0},
        {31.5f, -0.5f, 0, 0xFF0000FF, 0, 0}, {63.5f, -0.5f, 0, 0xFF0000FF, 0, 0},
        {31.5f, 63.5f, 0, 0xFF0000FF, 0, 0}, {63.5f, 63.5f, 0, 0xFF0000FF, 0, 0},
    };
    // Vertices 0..3 are the red left quad and 4..7 the blue right quad. Their edges at −0.5, 31.5
    // and 63.5 split the target at pixel column 32.
    void* data = nullptr;
    ASSERT_OK(vertices->Lock(0, 0, &data, 0));
    std::memcpy(data, corners.data(), corners.size() * sizeof(Vertex));
    ASSERT_OK(vertices->Unlock());
    ASSERT_OK(device->SetVertexDeclaration(declaration.get()));
    ASSERT_OK(device->SetStreamSource(0, vertices.get(), 0, sizeof(Vertex)));

    // Two clockwise triangles of a half, starting at index 2 after two unused entries.
    const std::uint32_t quad[] = {65000, 65000, 0, 1, 2, 1, 3, 2};
    for (Format format : {Format::Index16, Format::Index32})
    {
        // Bytes per index, so the buffer below is 16 bytes for Index16 and 32 for Index32.
        std::uint32_t size = format == Format::Index16 ? 2 : 4;
        std::unique_ptr<IndexBuffer> indices;
        ASSERT_OK(
            device->CreateIndexBuffer(8 * size, Usage::WriteOnly, format, Pool::Managed, indices));
        ASSERT_OK(indices->Lock(0, 0, &data, 0));
        // 65000 fits in 16 bits, so the two unused entries hold the same value in both widths, and
        // in both it lies far past the eight vertices.
        for (int i = 0; i < 8; ++i)
        {
            if (size == 2)
                static_cast<std::uint16_t*>(data)[i] = std::uint16_t(quad[i]);
            else
                static_cast<std::uint32_t*>(data)[i] = quad[i];
        }
        ASSERT_OK(indices->Unlock());
        ASSERT_OK(device->SetIndices(indices.get()));

        ClearTo(0xFF000000);
        ASSERT_OK(device->BeginScene());
        // Base vertex 4 moves the same indices onto the right half.
        EXPECT_OK(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 4, 0, 4, 2, 2));
        // Read before the left half is drawn. Start index 2 with two triangles reads 0, 1, 2, 1,
        // 3, 2, and base 4 turns these into vertices 4..7, so column 48 is blue while column 16 is
        // still black.
        Image right = Read();
        EXPECT_OK(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 2, 2));
        ASSERT_OK(device->EndScene());
        Image both = Read();
        EXPECT_COLOUR(right.Pixel(16, 32), 0xFF000000) << int(format);
        EXPECT_COLOUR(right.Pixel(48, 32), 0xFF0000FF) << int(format);
        EXPECT_COLOUR(both.Pixel(16, 32), 0xFFFF0000) << int(format);

        // Indices that reach past the vertex buffer, or a range past the index buffer,
        // are refused instead of being sent to the driver.
        ASSERT_OK(device->BeginScene());
        // Start index 0 with one triangle reads 65000, 65000, 0, and two of those vertices lie far
        // past the buffer.
        EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 1),
                  Result::InvalidCall);
        // Start index 4 with two triangles needs indices 4..9, but the buffer holds only eight.
        EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 4, 2),
                  Result::InvalidCall);
        // A base of −1 maps index 0 to vertex −1, before the start of the buffer.
        EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, -1, 0, 4, 2, 2),
                  Result::InvalidCall);
        // A base vertex this large moves even index 0 beyond the end of the fixture's vertex
        // buffer.
        EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList,
                                               64 * 1024 / sizeof(Vertex), 0, 4, 2, 2),
                  Result::InvalidCall);
        ASSERT_OK(device->EndScene());
        // Unbound before `indices` is destroyed at the end of the iteration, so the next width
        // starts with no index buffer bound.
        ASSERT_OK(device->SetIndices(nullptr));
    }
}

// A declaration with only position and texture coordinate must still draw, with the missing colour
// taken as opaque white.
TEST_F(Drawing, LayoutWithoutColourDrawsOpaqueWhite)
{
    // The engine's PositionTexcoord layout (20 bytes), as the GUI quad uses it.
    const VertexElement elements[] = {
        {0, 0, DeclarationType::Float3, 0, DeclarationUsage::Position, 0},
        {0, 12, DeclarationType::Float2, 0, DeclarationUsage::TextureCoordinate, 0},
    };
    std::unique_ptr<VertexDeclaration> positionTexcoord;
    ASSERT_OK(device->CreateVertexDeclaration(elements, positionTexcoord));
    // Four vertices of five floats each (x, y, z, u, v). Corners at −0.5 and 63.5 let the fan of
    // two triangles cover the whole target.
    const float quad[] = {-0.5f, -0.5f, 0, 0, 0, 63.5f, -0.5f, 0, 1, 0,
                          63.5f, 63.5f, 0, 1, 1, -0.5f, 63.5f, 0, 0, 1};
    void* data = nullptr;
    ASSERT_OK(vertices->Lock(0, sizeof quad, &data, 0));
    std::memcpy(data, quad, sizeof quad);
    ASSERT_OK(vertices->Unlock());
    ASSERT_OK(device->SetVertexDeclaration(positionTexcoord.get()));
    // A stride of 20 matches the declaration: Float3 at offset 0 followed by Float2 at offset 12.
    ASSERT_OK(device->SetStreamSource(0, vertices.get(), 0, 20));
    ClearTo(0xFF000000);
    ASSERT_OK(device->BeginScene());
    EXPECT_OK(device->DrawPrimitive(PrimitiveType::TriangleFan, 0, 2));
    ASSERT_OK(device->EndScene());
    EXPECT_COLOUR(Centre(), 0xFFFFFFFF);
}

// Every draw's vertex range is checked against the bound buffer. Three vertices allow exactly one
// triangle starting at vertex 0.
TEST_F(Drawing, DrawsPastTheVertexBufferAreRefused)
{
    std::unique_ptr<VertexBuffer> small;
    ASSERT_OK(device->CreateVertexBuffer(3 * sizeof(Vertex), 0, Pool::Managed, small));
    ASSERT_OK(device->SetVertexDeclaration(declaration.get()));
    ASSERT_OK(device->SetStreamSource(0, small.get(), 0, sizeof(Vertex)));
    ASSERT_OK(device->BeginScene());
    EXPECT_OK(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1));
    // Starting at vertex 1, the triangle needs vertices 1..3, one past the end.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 1, 1), Result::InvalidCall);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), Result::InvalidCall);
    // Zero primitives is refused too, rather than being treated as a no-op.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 0), Result::InvalidCall);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType(9), 0, 1), Result::InvalidCall);
    // A stride that moves the last vertex's colour past the end.
    ASSERT_OK(device->SetStreamSource(0, small.get(), 4, sizeof(Vertex)));
    // With offset 4, vertex 2 ends 4 bytes past the buffer, so even the triangle that fitted at
    // vertex 0 is now refused.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::InvalidCall);
    // Without a stream the declaration cannot be fed.
    ASSERT_OK(device->SetStreamSource(0, nullptr, 0, 0));
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::InvalidCall);
    ASSERT_OK(device->EndScene());
    // Destroying a bound buffer unbinds it.
    ASSERT_OK(device->SetStreamSource(0, small.get(), 0, sizeof(Vertex)));
    // Destroyed while still bound; the next draw must be refused as if no stream were bound.
    small.reset();
    ASSERT_OK(device->BeginScene());
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::InvalidCall);
    ASSERT_OK(device->EndScene());
}

// Four one-quad batches are locked, written and drawn in turn inside one scene. Every column must
// still show its own colour at the end, so a later lock must not disturb the vertices of earlier
// batches.
TEST_F(Drawing, StreamingLocksUploadOnlyTheirBatch)
{
    // The streaming vertex buffer's pattern: a dynamic buffer filled in batches, the first
    // batch with Discard, later ones with Discard and NoOverwrite, each drawn at once.
    std::unique_ptr<VertexBuffer> stream;
    // Dynamic usage is accepted here in the Default pool; the creation test refuses the same usage
    // in the Managed pool.
    ASSERT_OK(
        device->CreateVertexBuffer(4096, Usage::Dynamic | Usage::WriteOnly, Pool::Default, stream));
    ASSERT_OK(device->SetVertexDeclaration(declaration.get()));
    ASSERT_OK(device->SetStreamSource(0, stream.get(), 0, sizeof(Vertex)));
    const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    ClearTo(0xFF000000);
    ASSERT_OK(device->BeginScene());
    for (std::uint32_t batch = 0; batch < 4; ++batch)
    {
        // Batch n spans x0 .. x0 + 16. For example, batch 2 spans 31.5 .. 47.5 and covers pixel
        // columns 32..47.
        float x0 = batch * 16.0f - 0.5f;
        std::vector<Vertex> quad = Quad(x0, -0.5f, x0 + 16.0f, 63.5f, colours[batch]);
        // Quad gives six vertices, so each batch is 6 × sizeof(Vertex) bytes and batch n starts at
        // vertex 6n, as the draw below assumes.
        std::uint32_t bytes = std::uint32_t(quad.size() * sizeof(Vertex));
        std::uint32_t flags =
            batch == 0 ? LockFlag::Discard : LockFlag::Discard | LockFlag::NoOverwrite;
        void* data = nullptr;
        // Locks only this batch's byte range, so the earlier batches stay outside the lock.
        ASSERT_OK(stream->Lock(batch * bytes, bytes, &data, flags));
        std::memcpy(data, quad.data(), bytes);
        ASSERT_OK(stream->Unlock());
        EXPECT_OK(device->DrawPrimitive(PrimitiveType::TriangleList, batch * 6, 2));
    }
    ASSERT_OK(device->EndScene());
    Image image = Read();
    for (std::uint32_t batch = 0; batch < 4; ++batch)
        EXPECT_COLOUR(image.Pixel(batch * 16 + 8, 32), colours[batch]) << batch;
}

// Creation refuses a zero length, Dynamic usage in the Managed pool, a non-index format and
// malformed declarations.
TEST_F(Drawing, CreationChecksLengthsUsagesAndDeclarations)
{
    std::unique_ptr<VertexBuffer> buffer;
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, Pool::Managed, buffer), Result::InvalidCall);
    EXPECT_EQ(device->CreateVertexBuffer(64, Usage::Dynamic, Pool::Managed, buffer),
              Result::InvalidCall);
    std::unique_ptr<IndexBuffer> indices;
    EXPECT_EQ(device->CreateIndexBuffer(64, 0, Format::A8R8G8B8, Pool::Managed, indices),
              Result::InvalidCall);

    using T = DeclarationType;
    using U = DeclarationUsage;
    std::unique_ptr<VertexDeclaration> layout;
    // Refused in turn: no elements, type value 7, usage value 1, a nonzero fourth field, a first
    // field of 9, and Position declared twice with the same index.
    const std::vector<std::vector<VertexElement>> refused = {
        {},
        {{0, 0, T(7), 0, U::Position, 0}},
        {{0, 0, T::Float3, 0, U(1), 0}},
        {{0, 0, T::Float3, 1, U::Position, 0}},
        {{9, 0, T::Float3, 0, U::Position, 0}},
        {{0, 0, T::Float3, 0, U::Position, 0}, {0, 12, T::Float3, 0, U::Position, 0}},
    };
    for (const auto& elements : refused)
        EXPECT_EQ(device->CreateVertexDeclaration(elements, layout), Result::InvalidCall)
            << elements.size() << " elements";
    // No refused call may leave a declaration behind in `layout`.
    EXPECT_FALSE(layout);
}

} // namespace
} // namespace Korvane::GPU::Testing
