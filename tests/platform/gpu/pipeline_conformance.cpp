// The fixed-function pipeline against the rules of the original platform: blending,
// alpha test, culling, depth, vertex colour and lighting, transforms and projections,
// and the generated-program cache.

#include "DeviceFixture.h"

#include <algorithm>
#include <cmath>

namespace Korvane::GPU::Testing
{
namespace
{

// One colour as four floats in 0..1, in the same alpha, red, green, blue order as the packed
// 0xAARRGGBB value.
struct Colour
{
    float a, r, g, b;
};

// Divides each byte of the ARGB value by 255; for example, 0x40 becomes 64 / 255 ≈ 0.251.
Colour Unpack(std::uint32_t argb)
{
    return {float(argb >> 24) / 255.0f, float((argb >> 16) & 0xFF) / 255.0f,
            float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f};
}

// Clamps each channel to 0..1 before scaling and rounding to the nearest integer. Sums above 1 and
// differences below 0 therefore saturate instead of wrapping; for example, 0.5 gives lround(127.5)
// = 128.
std::uint32_t Pack(const Colour& colour)
{
    auto byte = [](float value)
    { return std::uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    return byte(colour.a) << 24 | byte(colour.r) << 16 | byte(colour.g) << 8 | byte(colour.b);
}

// The factor for one channel (index 0 alpha, 1..3 colour) of a blend.
float Factor(BlendFactor factor, const Colour& source, const Colour& destination, int channel)
{
    // Indexed by channel in the same order as Colour. The colour factors pick the matching
    // channel, while the alpha factors return the same value for all four channels.
    const float s[] = {source.a, source.r, source.g, source.b};
    const float d[] = {destination.a, destination.r, destination.g, destination.b};
    switch (factor)
    {
    case BlendFactor::Zero:
        return 0.0f;
    case BlendFactor::One:
        return 1.0f;
    case BlendFactor::SourceColour:
        return s[channel];
    case BlendFactor::InverseSourceColour:
        return 1.0f - s[channel];
    case BlendFactor::SourceAlpha:
        return source.a;
    case BlendFactor::InverseSourceAlpha:
        return 1.0f - source.a;
    case BlendFactor::DestinationAlpha:
        return destination.a;
    case BlendFactor::InverseDestinationAlpha:
        return 1.0f - destination.a;
    case BlendFactor::DestinationColour:
        return d[channel];
    case BlendFactor::InverseDestinationColour:
        return 1.0f - d[channel];
    }
    // Any value outside the ten listed cases gives a factor of 0.
    return 0.0f;
}

// The blending rule of the original platform: result = op(source × Fs, destination × Fd),
// except minimum and maximum, which ignore the factors.
std::uint32_t Blend(BlendOperation operation, BlendFactor sourceFactor,
                    BlendFactor destinationFactor, std::uint32_t sourceArgb,
                    std::uint32_t destinationArgb)
{
    Colour source = Unpack(sourceArgb);
    Colour destination = Unpack(destinationArgb);
    const float s[] = {source.a, source.r, source.g, source.b};
    const float d[] = {destination.a, destination.r, destination.g, destination.b};
    float out[4];
    for (int channel = 0; channel < 4; ++channel)
    {
        // Each side is weighted by its own factor before the operation combines them. With this
        // file's test colours (source 0x40C08020, destination 0xA0306090), Add with SourceAlpha
        // and InverseSourceAlpha gives red 0.753 × 0.251 + 0.188 × 0.749 ≈ 0.330, which packs to
        // 84 = 0x54.
        float x = s[channel] * Factor(sourceFactor, source, destination, channel);
        float y = d[channel] * Factor(destinationFactor, source, destination, channel);
        switch (operation)
        {
        case BlendOperation::Add:
            out[channel] = x + y;
            break;
        case BlendOperation::Subtract:
            out[channel] = x - y;
            break;
        case BlendOperation::ReverseSubtract:
            out[channel] = y - x;
            break;
        case BlendOperation::Minimum:
            out[channel] = std::min(s[channel], d[channel]);
            break;
        case BlendOperation::Maximum:
            out[channel] = std::max(s[channel], d[channel]);
            break;
        }
    }
    // Pack clamps, so Add with One and One saturates bright channels at 255.
    return Pack({out[0], out[1], out[2], out[3]});
}

// Its helper sets all four blend states on every call, so one case's operation and factors never
// carry into the next. States it does not touch, such as SeparateAlphaBlendEnable, keep their
// values.
class Blending : public DeviceFixture
{
protected:
    std::uint32_t DrawBlended(BlendOperation operation, BlendFactor source, BlendFactor destination,
                              std::uint32_t sourceArgb, std::uint32_t destinationArgb)
    {
        // The cleared colour is the framebuffer value that every blend reads as the destination.
        ClearTo(destinationArgb);
        EXPECT_OK(device->SetRenderState(RenderState::AlphaBlendEnable, 1));
        EXPECT_OK(device->SetRenderState(RenderState::BlendOperation, std::uint32_t(operation)));
        EXPECT_OK(device->SetRenderState(RenderState::SourceBlend, std::uint32_t(source)));
        EXPECT_OK(
            device->SetRenderState(RenderState::DestinationBlend, std::uint32_t(destination)));
        // The source colour is drawn over the whole target, so the centre pixel holds the blended
        // result.
        FillScreen(sourceArgb);
        return Centre();
    }
};

// Each case is drawn on the device and compared with Blend, which computes the result on the CPU
// from the same two colours.
TEST_F(Blending, EveryOperationAndFactorFollowsTheFixedFunctionRule)
{
    struct Case
    {
        BlendOperation operation;
        BlendFactor source;
        BlendFactor destination;
    };
    using O = BlendOperation;
    using F = BlendFactor;
    std::vector<Case> cases = {
        // The pairs the engine uses: normal, additive and multiplied materials, the
        // screen effects' layers, the GUI quad.
        {O::Add, F::SourceAlpha, F::InverseSourceAlpha},
        {O::Add, F::SourceAlpha, F::One},
        {O::Add, F::Zero, F::SourceColour},
        {O::Add, F::DestinationColour, F::Zero},
        {O::Add, F::One, F::One},
        {O::ReverseSubtract, F::One, F::One},
        {O::Add, F::One, F::Zero},
        // Every operation.
        {O::Subtract, F::One, F::One},
        {O::Minimum, F::One, F::Zero},
        {O::Maximum, F::Zero, F::One},
        {O::Subtract, F::SourceAlpha, F::InverseSourceAlpha},
    };
    // Every factor, on each side.
    for (std::uint32_t factor = 1; factor <= 10; ++factor)
    {
        // Each factor code 1..10 is tested alone: first as the source factor with Zero for the
        // destination, then as the destination factor with Zero for the source.
        cases.push_back({O::Add, F(factor), F::Zero});
        cases.push_back({O::Add, F::Zero, F(factor)});
    }

    // Channels chosen so that every factor gives a different result.
    const std::uint32_t source = 0x40C08020;
    const std::uint32_t destination = 0xA0306090;
    for (const Case& c : cases)
    {
        std::uint32_t expected = Blend(c.operation, c.source, c.destination, source, destination);
        std::uint32_t actual =
            DrawBlended(c.operation, c.source, c.destination, source, destination);
        EXPECT_TRUE(Near(actual, expected))
            << "operation " << int(c.operation) << ", factors " << int(c.source) << " / "
            << int(c.destination) << ": actual " << Hex(actual) << ", expected " << Hex(expected);
    }
}

TEST_F(Blending, SeparateAlphaOperationAppliesOnlyWhenEnabled)
{
    ASSERT_OK(device->SetRenderState(RenderState::BlendOperationAlpha,
                                     std::uint32_t(BlendOperation::Maximum)));
    // Not enabled: the alpha channel follows the colour operation (add, one, zero).
    std::uint32_t plain = DrawBlended(BlendOperation::Add, BlendFactor::One, BlendFactor::Zero,
                                      0x20FF0000, 0xC00000FF);
    // Add with One and Zero copies the source, including its alpha of 0x20, even though Maximum
    // was set for alpha.
    EXPECT_COLOUR(plain, 0x20FF0000);
    ASSERT_OK(device->SetRenderState(RenderState::SeparateAlphaBlendEnable, 1));
    std::uint32_t separate = DrawBlended(BlendOperation::Add, BlendFactor::One, BlendFactor::Zero,
                                         0x20FF0000, 0xC00000FF);
    // Alpha now uses Maximum, which ignores the factors, so it becomes max(0x20, 0xC0) = 0xC0. The
    // colour channels still copy the source red.
    EXPECT_COLOUR(separate, 0xC0FF0000);
}

TEST_F(Blending, UntexturedVerticesBlendByTheirOwnAlpha)
{
    // The default stage states select the texture's alpha; with no texture bound the
    // vertex alpha is used, as the screen effects rely on.
    std::uint32_t blended = DrawBlended(BlendOperation::Add, BlendFactor::SourceAlpha,
                                        BlendFactor::InverseSourceAlpha, 0x40000000, 0xFFFFFFFF);
    // Colour channels give 0 × 0.251 + 1 × 0.749 = 191 = 0xBF. Alpha gives 0.251 × 0.251 + 1 ×
    // 0.749 ≈ 0.812 = 207 = 0xCF. The expected pixel is therefore 0xCFBFBFBF.
    EXPECT_COLOUR(blended, Blend(BlendOperation::Add, BlendFactor::SourceAlpha,
                                 BlendFactor::InverseSourceAlpha, 0x40000000, 0xFFFFFFFF));
}

class AlphaTest : public DeviceFixture
{
};

// Comparison codes 1..8 are each tried with alphas one below, equal to and one above the
// reference. A fragment that fails the test must leave the blue clear colour in place.
TEST_F(AlphaTest, EveryFunctionComparesWithTheReference)
{
    const std::uint32_t reference = 0x80;
    ASSERT_OK(device->SetRenderState(RenderState::AlphaTestEnable, 1));
    ASSERT_OK(device->SetRenderState(RenderState::AlphaReference, reference));
    for (std::uint32_t function = 1; function <= 8; ++function)
    {
        ASSERT_OK(device->SetRenderState(RenderState::AlphaFunction, function));
        // These three alphas tell every function apart: Less passes only 0x7F, LessEqual passes
        // 0x7F and 0x80, Equal passes only 0x80, and NotEqual passes the other two.
        for (std::uint32_t alpha : {0x7Fu, 0x80u, 0x81u})
        {
            bool passes = false;
            // Computes on the CPU the expected outcome for the same code that was just set on the
            // device.
            switch (Comparison(function))
            {
            case Comparison::Never:
                break;
            case Comparison::Less:
                passes = alpha < reference;
                break;
            case Comparison::Equal:
                passes = alpha == reference;
                break;
            case Comparison::LessEqual:
                passes = alpha <= reference;
                break;
            case Comparison::Greater:
                passes = alpha > reference;
                break;
            case Comparison::NotEqual:
                passes = alpha != reference;
                break;
            case Comparison::GreaterEqual:
                passes = alpha >= reference;
                break;
            case Comparison::Always:
                passes = true;
                break;
            }
            ClearTo(0xFF0000FF);
            FillScreen(alpha << 24 | 0x00FF00);
            // A passing fragment writes the fill exactly, alpha included; the test never enables
            // blending.
            std::uint32_t expected = passes ? (alpha << 24 | 0x00FF00) : 0xFF0000FF;
            EXPECT_TRUE(Near(Centre(), expected))
                << "function " << function << ", alpha " << Hex(alpha) << ": " << Hex(Centre())
                << " instead of " << Hex(expected);
        }
    }
    // Switched off, everything passes whatever the function.
    ASSERT_OK(device->SetRenderState(RenderState::AlphaFunction, std::uint32_t(Comparison::Never)));
    // Never is set first, so only the disabled switch can explain the pixel being written.
    ASSERT_OK(device->SetRenderState(RenderState::AlphaTestEnable, 0));
    ClearTo(0xFF0000FF);
    // Alpha 0 would fail most functions, yet it must still be written here.
    FillScreen(0x0000FF00);
    EXPECT_COLOUR(Centre(), 0x0000FF00);
}

class Culling : public DeviceFixture
{
};

// Two quads of opposite on-screen winding are drawn together under each cull mode. Each mode must
// remove exactly the winding it names.
TEST_F(Culling, RemovesTheWindingItNames)
{
    // Clockwise on screen (y down) in the left half, counter-clockwise in the right half.
    std::vector<Vertex> clockwise = Quad(0, 0, 31, 63, 0xFFFF0000);
    std::vector<Vertex> counter = Quad(33, 0, 63, 63, 0xFF00FF00);
    // Swapping the second and third vertex of each triangle reverses its winding while covering
    // the same area.
    for (std::size_t i = 0; i < counter.size(); i += 3)
        std::swap(counter[i + 1], counter[i + 2]);
    std::vector<Vertex> both = clockwise;
    both.insert(both.end(), counter.begin(), counter.end());

    struct Case
    {
        std::uint32_t mode; // 0: the device's default
        bool clockwiseShown;
        bool counterShown;
    };
    // Mode 0 sets nothing, so the first case sees the device's default, which must cull
    // counter-clockwise triangles. This case must stay first, because later cases leave their mode
    // set.
    const Case cases[] = {
        {0, true, false},
        {std::uint32_t(CullMode::None), true, true},
        {std::uint32_t(CullMode::Clockwise), false, true},
        {std::uint32_t(CullMode::CounterClockwise), true, false},
    };
    for (const Case& c : cases)
    {
        if (c.mode != 0)
        {
            ASSERT_OK(device->SetRenderState(RenderState::CullMode, c.mode));
        }
        ClearTo(0xFF000000);
        Draw(PrimitiveType::TriangleList, both, 4);
        Image image = Read();
        // Columns 16 and 48 lie inside the clockwise and counter-clockwise quads respectively.
        EXPECT_COLOUR(image.Pixel(16, 32), c.clockwiseShown ? 0xFFFF0000 : 0xFF000000)
            << "cull mode " << c.mode;
        EXPECT_COLOUR(image.Pixel(48, 32), c.counterShown ? 0xFF00FF00 : 0xFF000000)
            << "cull mode " << c.mode;
    }
}

class Depth : public DeviceFixture
{
};

// The red quad at depth 0.3 is drawn first under the case's test and write switches, then the
// green quad at 0.7. The centre pixel shows which switch was honoured.
TEST_F(Depth, TestAndWriteSwitchIndependently)
{
    struct Case
    {
        std::uint32_t test;
        std::uint32_t write;
        std::uint32_t expected; // red near quad first, green far quad second
    };
    const Case cases[] = {
        {1, 1, 0xFFFF0000}, // the far quad is hidden
        {0, 1, 0xFF00FF00}, // no test: drawing order decides
        {1, 0, 0xFF00FF00}, // the near quad left no depth behind
    };
    for (const Case& c : cases)
    {
        ClearTo(0xFF000000);
        ASSERT_OK(device->SetRenderState(RenderState::ZEnable, c.test));
        ASSERT_OK(device->SetRenderState(RenderState::ZWriteEnable, c.write));
        FillScreen(0xFFFF0000, 0.3f);
        // Writing is forced on for the green quad, so only the red quad's write state varies
        // between cases.
        ASSERT_OK(device->SetRenderState(RenderState::ZWriteEnable, 1));
        FillScreen(0xFF00FF00, 0.7f);
        EXPECT_COLOUR(Centre(), c.expected) << "test " << c.test << ", write " << c.write;
    }
}

class VertexColour : public DeviceFixture
{
};

// Each case sets every lighting state and the material, then fills the screen with vertex colour
// 0x80C04020. The centre must match the colour these states produce.
TEST_F(VertexColour, WithAndWithoutLightingFollowsTheMaterialSources)
{
    // The material the graphical manager sets: every colour (1, 1, 1, 0), power 1.
    Material white;
    // Material colours are ordered r, g, b, a. The expectations take alpha from the fourth value;
    // for example, coloured.diffuse's 0.5 gives alpha 0x80.
    white.diffuse = white.ambient = white.specular = white.emissive = {1, 1, 1, 0};
    white.power = 1;
    Material coloured;
    coloured.diffuse = {0, 0, 0, 0.5f};
    coloured.ambient = {1, 1, 1, 1};
    coloured.emissive = {0.25f, 0.5f, 0.0f, 1};

    using S = MaterialColourSource;
    struct Case
    {
        const char* what;
        std::uint32_t lighting;
        std::uint32_t colourVertex;
        Material material;
        S diffuseSource;
        S emissiveSource;
        std::uint32_t ambient;
        std::uint32_t expected;
    };
    const std::uint32_t vertex = 0x80C04020;
    // In "emissive plus ambient", emissive (0.25, 0.5, 0) plus an ambient of about 0.25 times the
    // material ambient of 1 gives about (0.5, 0.75, 0.25), or 0x80, 0xC0, 0x40. Alpha 0x80 comes
    // from the material diffuse alpha of 0.5. Without colour vertex, the white material's diffuse
    // alpha of 0 gives alpha 0x00.
    const Case cases[] = {
        {"unlit", 0, 1, white, S::Colour1, S::Material, 0, vertex},
        {"unlit ignores colour vertex", 0, 0, white, S::Colour1, S::Material, 0, vertex},
        {"lit, no lights: emissive, vertex alpha", 1, 1, white, S::Colour1, S::Material, 0,
         0x80FFFFFF},
        {"lit without colour vertex: material alpha", 1, 0, white, S::Colour1, S::Material, 0,
         0x00FFFFFF},
        {"lit, diffuse from the material", 1, 1, coloured, S::Material, S::Material, 0, 0x80408000},
        {"lit, emissive plus ambient", 1, 1, coloured, S::Material, S::Material, 0xFF404040,
         0x8080C040},
        {"lit, emissive from the vertex", 1, 1, coloured, S::Material, S::Colour1, 0, 0x80C04020},
    };
    // Every state is set in every case, so no case depends on the one before it.
    for (const Case& c : cases)
    {
        ASSERT_OK(device->SetRenderState(RenderState::Lighting, c.lighting));
        ASSERT_OK(device->SetRenderState(RenderState::ColourVertex, c.colourVertex));
        ASSERT_OK(device->SetMaterial(c.material));
        ASSERT_OK(device->SetRenderState(RenderState::DiffuseMaterialSource,
                                         std::uint32_t(c.diffuseSource)));
        ASSERT_OK(device->SetRenderState(RenderState::EmissiveMaterialSource,
                                         std::uint32_t(c.emissiveSource)));
        ASSERT_OK(device->SetRenderState(RenderState::Ambient, c.ambient));
        ClearTo(0xFF000000);
        FillScreen(vertex);
        EXPECT_TRUE(Near(Centre(), c.expected))
            << c.what << ": " << Hex(Centre()) << " instead of " << Hex(c.expected);
    }
}

// These matrices use the row-vector layout: translation sits in the bottom row, and m[2][3] copies
// view z into w.
class Transforms : public DeviceFixture
{
protected:
    // The engine's perspective: horizontal field of view f, vertical f / aspect.
    static Matrix Perspective(float fieldOfView, float aspect, float nearPlane, float farPlane)
    {
        Matrix projection;
        // A point at x = z × tan(f / 2) lands exactly on the right edge after the divide by w = z.
        projection.m[0][0] = 1.0f / std::tan(fieldOfView / 2.0f);
        projection.m[1][1] = 1.0f / std::tan(fieldOfView / (2.0f * aspect));
        // With near 1 and far 2500, z' = (z − 1) × 2500 / 2499 before the divide by z. View z 1
        // therefore maps to depth 0 and z 20 to about 0.95.
        projection.m[2][2] = farPlane / (farPlane - nearPlane);
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
        return projection;
    }

    // Left-handed orthographic projection of the box left..right × bottom..top × near..far.
    static Matrix Orthographic(float left, float right, float bottom, float top, float nearPlane,
                               float farPlane)
    {
        // For the box 0..1, 1..0, −1..1 used below, x 0 maps to −1 and x 1 to +1. y 0 maps to +1
        // (the top), because m[1][1] = −2 and m[3][1] = 1. z 0 maps to 0.5.
        Matrix projection;
        projection.m[0][0] = 2.0f / (right - left);
        projection.m[1][1] = 2.0f / (top - bottom);
        projection.m[2][2] = 1.0f / (farPlane - nearPlane);
        projection.m[3][0] = (left + right) / (left - right);
        projection.m[3][1] = (top + bottom) / (bottom - top);
        projection.m[3][2] = nearPlane / (nearPlane - farPlane);
        projection.m[3][3] = 1.0f;
        return projection;
    }

    static Matrix Translation(float x, float y, float z)
    {
        Matrix matrix = Matrix::Identity();
        matrix.m[3][0] = x;
        matrix.m[3][1] = y;
        matrix.m[3][2] = z;
        return matrix;
    }

    static Matrix Scaling(float x, float y, float z)
    {
        Matrix matrix = Matrix::Identity();
        matrix.m[0][0] = x;
        matrix.m[1][1] = y;
        matrix.m[2][2] = z;
        return matrix;
    }

    // A square in the plane z = depth from −half to +half in x and y.
    void Square(float half, float depth, std::uint32_t colour)
    {
        // y is passed as +half first because the projection turns view y up into screen y down.
        // This keeps the triangles clockwise on screen, the winding the default cull mode keeps.
        Draw(PrimitiveType::TriangleList, Quad(-half, half, half, -half, colour, depth), 2);
    }

    // Which columns of the middle row are coloured (not black).
    std::pair<int, int> CoveredColumns()
    {
        // Scans only the middle row and ignores alpha. Returns (−1, −1) when no pixel in that row
        // is coloured.
        Image image = Read();
        int first = -1;
        int last = -1;
        for (std::uint32_t x = 0; x < Size; ++x)
            if ((image.Pixel(x, Size / 2) & 0xFFFFFF) != 0)
            {
                if (first < 0)
                    first = int(x);
                last = int(x);
            }
        return {first, last};
    }
};

// Pixel centres must sit on integer coordinates.
TEST_F(Transforms, PixelProjectionPutsPixelCentresOnIntegers)
{
    ClearTo(0xFF000000);
    FillQuad(10.3f, 10.3f, 20.3f, 20.3f, 0xFFFFFFFF);
    Image image = Read();
    // Centres 11 .. 20 lie inside 10.3 .. 20.3; with GL's half-integer centres it would
    // be 10 .. 19.
    EXPECT_COLOUR(image.Pixel(11, 11), 0xFFFFFFFF);
    EXPECT_COLOUR(image.Pixel(20, 20), 0xFFFFFFFF);
    EXPECT_COLOUR(image.Pixel(10, 15), 0xFF000000);
    EXPECT_COLOUR(image.Pixel(15, 10), 0xFF000000);
    EXPECT_COLOUR(image.Pixel(21, 15), 0xFF000000);

    // The screen effects' rectangle (−0.99 .. W − 0.001) covers every pixel.
    ClearTo(0xFF000000);
    FillQuad(-0.99f, -0.99f, Size - 0.001f, Size - 0.001f, 0xFF00FF00);
    image = Read();
    for (auto [x, y] : {std::pair{0u, 0u}, {Size - 1, 0u}, {0u, Size - 1}, {Size - 1, Size - 1}})
        EXPECT_COLOUR(image.Pixel(x, y), 0xFF00FF00) << x << ", " << y;
}

TEST_F(Transforms, PerspectiveMapsTheFieldOfViewOntoTheScreen)
{
    const float fieldOfView = 2.042035f; // the world's default camera
    ASSERT_OK(device->SetTransform(TransformType::Projection,
                                   Perspective(fieldOfView, 1.0f, 1.0f, 2500.0f)));
    // At distance 10 the screen spans ±10 tan(f / 2); half of that covers the middle half.
    const float half = 10.0f * std::tan(fieldOfView / 2.0f) / 2.0f;
    ClearTo(0xFF000000);
    Square(half, 10.0f, 0xFFFFFFFF);
    // At depth 10, x = half projects to half × m[0][0] / 10 = 0.5 in normalised coordinates. The
    // square therefore spans −0.5..0.5, which is columns 16..47 of the 64-pixel row.
    auto [first, last] = CoveredColumns();
    EXPECT_NEAR(first, 16, 1);
    EXPECT_NEAR(last, 47, 1);

    // World, then view: shifted right by `half` and then halved lands on 0 .. half.
    ASSERT_OK(device->SetTransform(TransformType::World, Translation(half, 0, 0)));
    // A z scale of 1 keeps the depth at 10, so only x and y are halved.
    ASSERT_OK(device->SetTransform(TransformType::View, Scaling(0.5f, 0.5f, 1.0f)));
    ClearTo(0xFF000000);
    Square(half, 10.0f, 0xFFFFFFFF);
    std::tie(first, last) = CoveredColumns();
    // The world shift puts x at 0..2 × half, and the view scaling halves that to 0..half. That is
    // 0..0.5 in normalised coordinates, or columns 32..47.
    EXPECT_NEAR(first, 32, 1);
    EXPECT_NEAR(last, 47, 1);
}

TEST_F(Transforms, PerspectiveDepthClipsAtTheNearPlaneAndOrdersByDistance)
{
    ASSERT_OK(
        device->SetTransform(TransformType::Projection, Perspective(1.5f, 1.0f, 1.0f, 2500.0f)));
    // Closer than the near plane: outside the original platform's 0 .. w depth range.
    ClearTo(0xFF000000);
    // At z 0.7 the depth is (0.7 − 1) × 1.0004 / 0.7 ≈ −0.43, which is below 0, so the square is
    // clipped away.
    Square(5.0f, 0.7f, 0xFFFF0000);
    EXPECT_COLOUR(Centre(), 0xFF000000);
    // Just beyond it: drawn, and in front of something farther drawn later.
    Square(5.0f, 1.5f, 0xFFFF0000);
    // Red at 1.5 has depth ≈ 0.33 and green at 20 ≈ 0.95, so green loses at the centre even though
    // it is drawn later. Half-size 50 at distance 20 spreads the green square past the screen
    // edges.
    Square(50.0f, 20.0f, 0xFF00FF00);
    EXPECT_COLOUR(Centre(), 0xFFFF0000);
}

TEST_F(Transforms, OrthographicBoxMapsOntoTheViewport)
{
    // y runs downwards from 0 at the top to 1 at the bottom; depth −1 .. 1.
    ASSERT_OK(device->SetTransform(TransformType::Projection,
                                   Orthographic(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f)));
    ClearTo(0xFF000000);
    // The quad from 0 to 0.5 on both axes is the top-left quarter: columns and rows 0..31.
    Draw(PrimitiveType::TriangleList, Quad(0.0f, 0.0f, 0.5f, 0.5f, 0xFF0000FF, 0.0f), 2);
    Image image = Read();
    EXPECT_COLOUR(image.Pixel(8, 8), 0xFF0000FF);
    EXPECT_COLOUR(image.Pixel(30, 30), 0xFF0000FF);
    EXPECT_COLOUR(image.Pixel(40, 8), 0xFF000000);
    EXPECT_COLOUR(image.Pixel(8, 40), 0xFF000000);
    // z = 0 is depth 0.5: a quad at depth 0.4 of the pixel projection is in front.
    ASSERT_OK(device->SetTransform(TransformType::Projection, PixelProjection(Size, Size)));
    FillScreen(0xFFFFFFFF, 0.6f);
    EXPECT_COLOUR(PixelAt(8, 8), 0xFF0000FF);
    FillScreen(0xFFFFFFFF, 0.4f);
    EXPECT_COLOUR(PixelAt(8, 8), 0xFFFFFFFF);
}

class Programs : public DeviceFixture
{
};

// GeneratedProgramCount must grow only when a draw needs a state combination not seen before.
// Returning to an earlier combination reuses the program already generated for it.
TEST_F(Programs, OneIsGeneratedPerVisibleCombination)
{
    FillScreen(0xFFFFFFFF);
    std::uint32_t base = device->GeneratedProgramCount();
    EXPECT_GE(base, 1u);
    // Only the vertex colour changed, which needs no new program.
    FillScreen(0xFF00FFFF);
    EXPECT_EQ(device->GeneratedProgramCount(), base);

    // States without effect while the alpha test is off select the same program.
    ASSERT_OK(device->SetRenderState(RenderState::AlphaFunction, std::uint32_t(Comparison::Less)));
    // Enabling blending as well must not move the count either.
    ASSERT_OK(device->SetRenderState(RenderState::AlphaBlendEnable, 1));
    FillScreen(0xFFFFFFFF);
    EXPECT_EQ(device->GeneratedProgramCount(), base);

    ASSERT_OK(device->SetRenderState(RenderState::AlphaTestEnable, 1));
    FillScreen(0xFFFFFFFF);
    // Enabling the alpha test makes a new visible combination, which adds one program.
    EXPECT_EQ(device->GeneratedProgramCount(), base + 1);
    ASSERT_OK(device->SetRenderState(RenderState::Lighting, 1));
    FillScreen(0xFFFFFFFF);
    // Enabling lighting on top of the alpha test adds another.
    EXPECT_EQ(device->GeneratedProgramCount(), base + 2);

    ASSERT_OK(device->SetRenderState(RenderState::Lighting, 0));
    ASSERT_OK(device->SetRenderState(RenderState::AlphaTestEnable, 0));
    FillScreen(0xFFFFFFFF);
    // Back at the first combination, its cached program is reused and the count stays at base + 2.
    EXPECT_EQ(device->GeneratedProgramCount(), base + 2);
}

} // namespace
} // namespace Korvane::GPU::Testing
