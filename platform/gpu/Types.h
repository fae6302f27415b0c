#pragma once
// Value types of the device layer: formats, pools, usages, lock flags, primitive types,
// matrices, colours, materials, viewports and the presentation parameters.
//
// The layer stands in for the Direct3D 9 device the engine was written against, so the
// numbering of every enumeration follows that API: code above the layer that maps its
// own codes onto these names keeps working unchanged when a native back end is added.
// Colours are 32-bit ARGB words (0xAARRGGBB) everywhere, in vertices and in texels.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::GPU
{

enum class Format : std::uint32_t
{
    Unknown = 0,
    R8G8B8 = 20,   // 3 bytes per texel: blue, green, red in memory
    A8R8G8B8 = 21, // one 0xAARRGGBB word per texel
    X8R8G8B8 = 22, // as A8R8G8B8, the alpha byte ignored (reads as 0xFF)
    L8 = 50,       // 1 byte of luminance per texel; samples as (l, l, l, 1)
    D32 = 71,
    D24S8 = 75,
    D16 = 80,
    Index16 = 101,
    Index32 = 102,
};

// Bytes per texel of a texture format, 0 for formats that are not texture formats.
std::uint32_t BytesPerTexel(Format format);

enum class Pool : std::uint32_t
{
    // Lives in device memory only: dies on every Reset, and Reset refuses to run while
    // such an object is alive.
    Default = 0,
    // Kept by the layer as well: survives Reset untouched.
    Managed = 1,
};

// Usage bits given at creation.
namespace Usage
{
constexpr std::uint32_t None = 0;
constexpr std::uint32_t RenderTarget = 0x1;
constexpr std::uint32_t WriteOnly = 0x8;
constexpr std::uint32_t Dynamic = 0x200;
} // namespace Usage

// Lock flags of vertex, index and texture locks.
namespace LockFlag
{
constexpr std::uint32_t None = 0;
constexpr std::uint32_t ReadOnly = 0x10;
constexpr std::uint32_t NoOverwrite = 0x1000;
constexpr std::uint32_t Discard = 0x2000;
} // namespace LockFlag

// Clear flags.
namespace ClearFlag
{
constexpr std::uint32_t Target = 0x1;
constexpr std::uint32_t ZBuffer = 0x2;
constexpr std::uint32_t Stencil = 0x4;
} // namespace ClearFlag

// What a Clear covers: the current viewport (as the original API does) or the whole
// render target regardless of the viewport.
enum class ClearRegion
{
    Viewport,
    WholeTarget,
};

enum class PrimitiveType : std::uint32_t
{
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// Vertices a draw of `primitiveCount` primitives of this type reads; 0 for an unknown type.
std::uint32_t VerticesForPrimitives(PrimitiveType type, std::uint32_t primitiveCount);

enum class TransformType : std::uint32_t
{
    View = 2,
    Projection = 3,
    World = 256,
};

// A 4×4 matrix in the engine's row-vector convention: a point p maps to p × M, and the
// translation sits in the fourth row (m[3][0..2]).
struct Matrix
{
    float m[4][4] = {};

    static Matrix Identity();
    Matrix operator*(const Matrix& other) const;
    bool operator==(const Matrix& other) const;
};

// A colour of four floats, nominally 0..1.
struct ColourValue
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    bool operator==(const ColourValue& other) const = default;
};

// The fixed-function material: the colours lighting uses when the matching material
// source render state names the material.
struct Material
{
    ColourValue diffuse;
    ColourValue ambient;
    ColourValue specular;
    ColourValue emissive;
    float power = 0.0f;

    bool operator==(const Material& other) const = default;
};

// A viewport in back-buffer pixels (origin top left), with its depth range.
struct Viewport
{
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;

    bool operator==(const Viewport& other) const = default;
};

// A rectangle of texels or pixels: left and top inclusive, right and bottom exclusive.
struct Rectangle
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// What a texture lock hands out: the first byte of the locked rectangle and the distance
// in bytes between its rows.
struct LockedRectangle
{
    std::int32_t pitch = 0;
    void* bits = nullptr;
};

struct DisplayMode
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refreshRate = 0; // Hz, 0 when the display does not say
    Format format = Format::X8R8G8B8;
};

enum class MultisampleType : std::uint32_t
{
    None = 0,
    NonMaskable = 1, // never offered by this layer
    // 2 .. 16: that many samples per pixel.
};

enum class SwapEffect : std::uint32_t
{
    Discard = 1,
};

// Presentation intervals.
namespace PresentInterval
{
// Default and One both wait for the display's refresh: frames are paced to its rate.
constexpr std::uint32_t Default = 0;
constexpr std::uint32_t One = 1;
constexpr std::uint32_t Two = 2;
constexpr std::uint32_t Immediate = 0x80000000;
} // namespace PresentInterval

// Behaviour flags of device creation.
namespace CreateFlag
{
constexpr std::uint32_t Multithreaded = 0x4;
constexpr std::uint32_t SoftwareVertexProcessing = 0x20;
constexpr std::uint32_t HardwareVertexProcessing = 0x40;
} // namespace CreateFlag

struct PresentParameters
{
    std::uint32_t backBufferWidth = 0;  // 0: the device window's client width
    std::uint32_t backBufferHeight = 0; // 0: the device window's client height
    Format backBufferFormat = Format::A8R8G8B8;
    std::uint32_t backBufferCount = 1;
    std::uint32_t multisampleType = 0; // 0, or 2 .. 16 samples
    std::uint32_t multisampleQuality = 0;
    SwapEffect swapEffect = SwapEffect::Discard;
    // The window presented into: Korvane::OS::Window::NativeHandle(). Null: the focus
    // window given to CreateDevice.
    void* deviceWindow = nullptr;
    bool windowed = true;
    bool enableAutoDepthStencil = true;
    Format autoDepthStencilFormat = Format::D24S8;
    std::uint32_t flags = 0;
    std::uint32_t fullScreenRefreshRate = 0; // Hz; 0 while windowed
    std::uint32_t presentationInterval = PresentInterval::Default;
};

// Device capability bits.
namespace DeviceCapability
{
constexpr std::uint32_t HardwareTransformAndLight = 0x10000;
// The driver rasterises on the CPU (Mesa's llvmpipe, softpipe, SwiftShader): it offers no
// anisotropy, whatever its extensions say, since per-pixel anisotropic sampling there
// costs several times a trilinear one.
constexpr std::uint32_t SoftwareRasteriser = 0x40000000;
} // namespace DeviceCapability

struct Capabilities
{
    std::uint32_t deviceCapabilities = 0; // DeviceCapability bits
    std::uint32_t maxTextureWidth = 0;
    std::uint32_t maxTextureHeight = 0;
    std::uint32_t maxAnisotropy = 1;
    std::uint32_t maxPrimitiveCount = 0;
    std::uint32_t maxVertexIndex = 0;
    std::uint32_t maxStreams = 0;
    std::uint32_t maxSimultaneousTextures = 0;
};

struct AdapterIdentifier
{
    std::string driver;      // the GL vendor
    std::string description; // the GL renderer's name
    std::string version;     // the GL version text
};

// Types and usages of vertex elements.
enum class DeclarationType : std::uint8_t
{
    Float1 = 0,
    Float2 = 1,
    Float3 = 2,
    Float4 = 3,
    Colour = 4, // one packed 0xAARRGGBB word
};

// Bytes one element of the type takes in a vertex; 0 for an unknown type.
std::uint32_t DeclarationTypeSize(DeclarationType type);

enum class DeclarationUsage : std::uint8_t
{
    Position = 0,
    Normal = 3,
    TextureCoordinate = 5,
    Colour = 10,
};

struct VertexElement
{
    std::uint16_t stream = 0;
    std::uint16_t offset = 0;
    DeclarationType type = DeclarationType::Float3;
    std::uint8_t method = 0; // only the default method (0) exists
    DeclarationUsage usage = DeclarationUsage::Position;
    std::uint8_t usageIndex = 0;
};

// A picture read back from the device: ARGB words, top row first.
struct Image
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) const { return pixels[y * width + x]; }
};

} // namespace Korvane::GPU
