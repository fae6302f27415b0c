/*
 * Shared fixture for the GPU conformance cases. Each case gets a device on one process-wide
 * window, with a 64 × 64 A8R8G8B8 back buffer, a D24S8 depth-stencil buffer, a vertex declaration
 * matching Vertex and a 64 KiB managed vertex buffer. FillQuad and FillScreen build six vertices
 * with Quad and pass them to Draw, which copies them into that one buffer, binds it and draws
 * inside a scene of its own; pixels come back through Read, PixelAt and Centre. CreateDevice
 * releases the buffer, declaration and device before building new ones, so a case can call it
 * again with changed parameters, and it finishes with UsePlainState, which cases call again after
 * a reset. SolidTexture and PictureTexture fill managed textures through LockRect, row by row at
 * the locked pitch.
 */
#pragma once
// A real device on a small window for the conformance cases: each case draws large
// areas in saturated colours through the device and reads pixels back from the middle
// of them. Vertices are given in back-buffer pixels (the engine's screen-space
// projection: x' = 2x / W − 1, y' = 1 − 2y / H) unless a case sets its own transforms.

#include "platform/gpu/Device.h"
#include "platform/gpu/Direct3D.h"
#include "platform/gpu/IndexBuffer.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/VertexBuffer.h"
#include "platform/gpu/VertexDeclaration.h"
#include "platform/os/Window.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace Korvane::GPU::Testing
{

// Centre reads the pixel at (32, 32).
constexpr std::uint32_t Size = 64; // back buffer and window, in pixels

// The engine's PositionColourTexcoord layout.
struct Vertex
{
    // The offsets 0, 12 and 16 and the 24-byte size must match the declaration built in
    // CreateDevice, which also uses sizeof(Vertex) as the stream stride.
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

inline std::string Hex(std::uint32_t value)
{
    char text[16];
    // "0x", eight hex digits and the terminator take 11 of the 16 bytes.
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Whether two ARGB words differ by at most `tolerance` in every channel.
inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 2)
{
    // Shifts 0, 8, 16 and 24 visit all four bytes, alpha included. 0xFF336699 against 0xFF33669C
    // differs by 3 in the low byte and fails at the default tolerance of 2.
    for (int shift = 0; shift < 32; shift += 8)
    {
        // Channels are widened to int before subtracting, so a smaller actual value gives a
        // negative difference and does not wrap.
        int difference = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (difference > tolerance || difference < -tolerance)
            return false;
    }
    return true;
}

// The lambda fixes the default tolerance and gives EXPECT_PRED2 a two-argument predicate; the
// streamed text prints both words in hex when the check fails.
#define EXPECT_COLOUR(actual, expected)                                                            \
    EXPECT_PRED2([](std::uint32_t a, std::uint32_t e) { return Near(a, e); }, actual, expected)    \
        << "actual " << Hex(actual) << ", expected " << Hex(expected)

// Comparing names means a failed check prints the name of the returned code, not a bare number.
#define ASSERT_OK(call) ASSERT_EQ(ResultName(call), "Ok")
#define EXPECT_OK(call) EXPECT_EQ(ResultName(call), "Ok")

inline OS::Window& SharedWindow()
{
    // A function-local static: the window is created on first use and shared by every case in the
    // process, so each recreated device draws into the same window.
    static OS::Window window(u"GPU conformance", Size, Size);
    return window;
}

// Translation sits in row 3, the row-vector layout. With width and height 64, x = 0 gives −1 and x
// = 64 gives 1, while y = 0 gives 1 at the top and y = 64 gives −1. z passes through unchanged, so
// a vertex's z is its depth.
inline Matrix PixelProjection(float width, float height)
{
    Matrix projection;
    projection.m[0][0] = 2.0f / width;
    projection.m[1][1] = -2.0f / height;
    projection.m[2][2] = 1.0f;
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = 1.0f;
    projection.m[3][3] = 1.0f;
    return projection;
}

class DeviceFixture : public ::testing::Test
{
protected:
    static PresentParameters DefaultParameters()
    {
        PresentParameters parameters;
        parameters.backBufferWidth = Size;
        parameters.backBufferHeight = Size;
        parameters.backBufferFormat = Format::A8R8G8B8;
        parameters.deviceWindow = SharedWindow().NativeHandle();
        parameters.windowed = true;
        parameters.enableAutoDepthStencil = true;
        parameters.autoDepthStencilFormat = Format::D24S8;
        // Immediate presentation keeps Present from waiting for the display.
        parameters.presentationInterval = PresentInterval::Immediate;
        return parameters;
    }

    void SetUp() override { CreateDevice(DefaultParameters()); }

    // Children are released before the device that made them; direct3D stays until the fixture
    // itself is destroyed.
    void TearDown() override
    {
        vertices.reset();
        declaration.reset();
        device.reset();
    }

    // Because the old objects are released first, a case can call this again with changed
    // parameters; direct3D is also created anew on each call.
    void CreateDevice(PresentParameters parameters)
    {
        vertices.reset();
        declaration.reset();
        device.reset();
        std::u16string error;
        direct3D = Direct3D::Create(&error);
        // The UTF-16 message is narrowed one unit at a time for gtest's output.
        ASSERT_TRUE(direct3D) << std::string(error.begin(), error.end());
        ASSERT_OK(direct3D->CreateDevice(
            0, SharedWindow().NativeHandle(),
            CreateFlag::HardwareVertexProcessing | CreateFlag::Multithreaded, parameters, device));
        const VertexElement elements[] = {
            {0, 0, DeclarationType::Float3, 0, DeclarationUsage::Position, 0},
            {0, 12, DeclarationType::Colour, 0, DeclarationUsage::Colour, 0},
            {0, 16, DeclarationType::Float2, 0, DeclarationUsage::TextureCoordinate, 0},
        };
        ASSERT_OK(device->CreateVertexDeclaration(elements, declaration));
        // 64 KiB holds 65536 / 24 = 2730 vertices, the most one Draw can copy.
        ASSERT_OK(device->CreateVertexBuffer(64 * 1024, Usage::WriteOnly, Pool::Managed, vertices));
        UsePlainState();
    }

    // Pixel projection, lighting off, no texture: vertex colours reach the screen as given.
    void UsePlainState()
    {
        ASSERT_OK(device->SetTransform(TransformType::World, Matrix::Identity()));
        ASSERT_OK(device->SetTransform(TransformType::View, Matrix::Identity()));
        ASSERT_OK(device->SetTransform(TransformType::Projection,
                                       PixelProjection(float(Size), float(Size))));
        ASSERT_OK(device->SetRenderState(RenderState::Lighting, 0));
        // With no texture bound, the vertex colour is the pixel colour, which FillQuad and
        // FillScreen rely on.
        ASSERT_OK(device->SetTexture(0, nullptr));
    }

    // Draws the vertices as primitives of `type` inside a scene of its own.
    void Draw(PrimitiveType type, const std::vector<Vertex>& list, std::uint32_t primitiveCount)
    {
        void* data = nullptr;
        std::uint32_t bytes = std::uint32_t(list.size() * sizeof(Vertex));
        // Every Draw overwrites the buffer from offset 0, so only the latest call's vertices are
        // in it; a quad takes 6 × 24 = 144 bytes.
        ASSERT_OK(vertices->Lock(0, bytes, &data, 0));
        std::memcpy(data, list.data(), bytes);
        ASSERT_OK(vertices->Unlock());
        ASSERT_OK(device->SetVertexDeclaration(declaration.get()));
        ASSERT_OK(device->SetStreamSource(0, vertices.get(), 0, sizeof(Vertex)));
        // DrawPrimitive is refused outside a scene (see the Scenes case), so each Draw opens and
        // closes its own.
        ASSERT_OK(device->BeginScene());
        EXPECT_OK(device->DrawPrimitive(type, 0, primitiveCount));
        ASSERT_OK(device->EndScene());
    }

    // Two clockwise triangles covering x0..x1 × y0..y1, texture coordinates u0..u1 ×
    // v0..v1 from the top left corner.
    static std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, std::uint32_t colour,
                                    float z = 0.0f, float u0 = 0.0f, float v0 = 0.0f,
                                    float u1 = 1.0f, float v1 = 1.0f)
    {
        // In y-down pixel space both (x0,y0) → (x1,y0) → (x0,y1) and (x1,y0) → (x1,y1) → (x0,y1)
        // turn clockwise, and the two triangles share the diagonal from (x1,y0) to (x0,y1).
        return {{x0, y0, z, colour, u0, v0}, {x1, y0, z, colour, u1, v0},
                {x0, y1, z, colour, u0, v1}, {x1, y0, z, colour, u1, v0},
                {x1, y1, z, colour, u1, v1}, {x0, y1, z, colour, u0, v1}};
    }

    void FillQuad(float x0, float y0, float x1, float y1, std::uint32_t colour, float z = 0.0f)
    {
        Draw(PrimitiveType::TriangleList, Quad(x0, y0, x1, y1, colour, z), 2);
    }

    // The whole back buffer as one quad (vertices a little outside, so every pixel is in).
    void FillScreen(std::uint32_t colour, float z = 0.0f, float u1 = 1.0f, float v1 = 1.0f)
    {
        // u1 and v1 let a case carry the texture coordinates past 1 across the screen; the
        // defaults map the texture once.
        Draw(PrimitiveType::TriangleList,
             Quad(-0.5f, -0.5f, Size - 0.5f, Size - 0.5f, colour, z, 0.0f, 0.0f, u1, v1), 2);
    }

    void ClearTo(std::uint32_t colour)
    {
        // Clears colour, sets depth to 1.0 and stencil to 0 over the whole target, whatever
        // viewport a case has set.
        ASSERT_OK(device->Clear(ClearFlag::Target | ClearFlag::ZBuffer | ClearFlag::Stencil, colour,
                                1.0f, 0, ClearRegion::WholeTarget));
    }

    Image Read()
    {
        Image image;
        EXPECT_OK(device->ReadBackBuffer(image));
        return image;
    }

    // Each call reads the whole back buffer; a case that checks several pixels calls Read once
    // instead.
    std::uint32_t PixelAt(std::uint32_t x, std::uint32_t y) { return Read().Pixel(x, y); }
    std::uint32_t Centre() { return PixelAt(Size / 2, Size / 2); }

    // A managed texture filled level by level with one colour per level (ARGB words).
    std::unique_ptr<Texture> SolidTexture(std::uint32_t width, std::uint32_t height,
                                          const std::vector<std::uint32_t>& levelColours)
    {
        std::unique_ptr<Texture> texture;
        // One level per listed colour, so {0xFFFF0000} gives a one-level texture.
        EXPECT_OK(device->CreateTexture(width, height, std::uint32_t(levelColours.size()), 0,
                                        Format::A8R8G8B8, Pool::Managed, texture));
        // EXPECT_OK has already recorded a failed creation; callers check for the empty pointer.
        if (!texture)
            return texture;
        for (std::uint32_t level = 0; level < levelColours.size(); ++level)
        {
            LockedRectangle locked;
            EXPECT_OK(texture->LockRect(level, &locked, nullptr, 0));
            // Each level is filled at its own size, and each row starts pitch bytes after the one
            // before, since the pitch may exceed width × 4.
            for (std::uint32_t y = 0; y < texture->Height(level); ++y)
            {
                auto* row = reinterpret_cast<std::uint32_t*>(
                    static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch);
                for (std::uint32_t x = 0; x < texture->Width(level); ++x)
                    row[x] = levelColours[level];
            }
            EXPECT_OK(texture->UnlockRect(level));
        }
        return texture;
    }

    // A managed single-level texture from rows of ARGB words.
    std::unique_ptr<Texture> PictureTexture(std::uint32_t width,
                                            const std::vector<std::uint32_t>& texels)
    {
        // Integer division: 8 texels at width 4 give 2 rows, and the texels of an incomplete last
        // row are not used.
        std::uint32_t height = std::uint32_t(texels.size()) / width;
        std::unique_ptr<Texture> texture;
        EXPECT_OK(
            device->CreateTexture(width, height, 1, 0, Format::A8R8G8B8, Pool::Managed, texture));
        if (!texture)
            return texture;
        LockedRectangle locked;
        EXPECT_OK(texture->LockRect(0, &locked, nullptr, 0));
        for (std::uint32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch,
                        texels.data() + y * width, width * 4);
        EXPECT_OK(texture->UnlockRect(0));
        return texture;
    }

    // Members are destroyed in reverse order, so direct3D outlives the device and the device
    // outlives the declaration and the buffer.
    std::unique_ptr<Direct3D> direct3D;
    std::unique_ptr<Device> device;
    std::unique_ptr<VertexDeclaration> declaration;
    std::unique_ptr<VertexBuffer> vertices;
};

} // namespace Korvane::GPU::Testing
