// Textures: formats, stage-0 combination with the vertex colour, mip selection,
// filtering, addressing, and locking of levels and rectangles.

#include "DeviceFixture.h"

namespace Korvane::GPU::Testing
{
namespace
{

class Textures : public DeviceFixture
{
protected:
    void SelectTexture()
    {
        ASSERT_OK(device->SetTextureStageState(0, TextureStageState::ColourOperation,
                                               std::uint32_t(TextureOperation::SelectArgument1)));
        ASSERT_OK(device->SetTextureStageState(0, TextureStageState::ColourArgument1,
                                               std::uint32_t(TextureArgument::Texture)));
        ASSERT_OK(device->SetTextureStageState(0, TextureStageState::AlphaOperation,
                                               std::uint32_t(TextureOperation::SelectArgument1)));
        ASSERT_OK(device->SetTextureStageState(0, TextureStageState::AlphaArgument1,
                                               std::uint32_t(TextureArgument::Texture)));
    }

    void Filter(TextureFilter minify, TextureFilter magnify, TextureFilter mip)
    {
        ASSERT_OK(device->SetSamplerState(0, SamplerState::MinFilter, std::uint32_t(minify)));
        ASSERT_OK(device->SetSamplerState(0, SamplerState::MagFilter, std::uint32_t(magnify)));
        ASSERT_OK(device->SetSamplerState(0, SamplerState::MipFilter, std::uint32_t(mip)));
    }

    void Address(TextureAddress address)
    {
        ASSERT_OK(device->SetSamplerState(0, SamplerState::AddressU, std::uint32_t(address)));
        ASSERT_OK(device->SetSamplerState(0, SamplerState::AddressV, std::uint32_t(address)));
    }
};

TEST_F(Textures, EachFormatReadsAsArgb)
{
    struct Case
    {
        Format format;
        Pool pool;
        std::uint32_t usage;
        std::vector<std::uint8_t> texel; // bytes in memory
        std::uint32_t expected;
    };
    const Case cases[] = {
        {Format::L8, Pool::Managed, 0, {0x80}, 0xFF808080},
        {Format::R8G8B8, Pool::Managed, 0, {0x20, 0x40, 0xC0}, 0xFFC04020},
        {Format::A8R8G8B8, Pool::Managed, 0, {0x20, 0x40, 0xC0, 0x80}, 0x80C04020},
        {Format::X8R8G8B8, Pool::Managed, 0, {0x20, 0x40, 0xC0, 0x00}, 0xFFC04020},
        {Format::A8R8G8B8, Pool::Default, Usage::Dynamic, {0x10, 0xF0, 0x30, 0xFF}, 0xFF30F010},
    };
    SelectTexture();
    for (const Case& c : cases)
    {
        // An odd size, so rows of 3-byte and 1-byte texels are not 4-byte aligned.
        const std::uint32_t width = 5;
        const std::uint32_t height = 3;
        std::unique_ptr<Texture> texture;
        ASSERT_OK(device->CreateTexture(width, height, 1, c.usage, c.format, c.pool, texture));
        LockedRectangle locked;
        ASSERT_OK(texture->LockRect(0, &locked, nullptr, 0));
        EXPECT_EQ(std::uint32_t(locked.pitch), width * c.texel.size());
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch +
                                x * c.texel.size(),
                            c.texel.data(), c.texel.size());
        ASSERT_OK(texture->UnlockRect(0));
        ASSERT_OK(device->SetTexture(0, texture.get()));
        ClearTo(0xFF000000);
        FillScreen(0xFFFFFFFF);
        EXPECT_TRUE(Near(Centre(), c.expected))
            << "format " << int(c.format) << ": " << Hex(Centre()) << " instead of "
            << Hex(c.expected);
        ASSERT_OK(device->SetTexture(0, nullptr));
    }
}

TEST_F(Textures, StageZeroCombinesTextureAndDiffuse)
{
    auto grey = SolidTexture(4, 4, {0x80808080});
    ASSERT_TRUE(grey);
    const std::uint32_t vertex = 0xFF00FF80;
    using T = TextureOperation;
    using A = TextureArgument;
    struct Case
    {
        const char* what;
        T colourOperation;
        A colourArgument1;
        A colourArgument2;
        T alphaOperation;
        std::uint32_t expected;
    };
    const Case cases[] = {
        // The graphical manager's default stage: modulate texture with diffuse; the alpha
        // comes from the texture.
        {"modulate", T::Modulate, A::Texture, A::Diffuse, T::SelectArgument1, 0x80008040},
        {"modulate, current", T::Modulate, A::Texture, A::Current, T::Modulate, 0x80008040},
        {"select texture", T::SelectArgument1, A::Texture, A::Diffuse, T::SelectArgument1,
         0x80808080},
        {"select diffuse", T::SelectArgument2, A::Texture, A::Diffuse, T::SelectArgument2, vertex},
        {"disabled", T::Disable, A::Texture, A::Diffuse, T::SelectArgument1, vertex},
        {"add", T::Add, A::Texture, A::Diffuse, T::SelectArgument1, 0x8080FFFF},
    };
    ASSERT_OK(device->SetTexture(0, grey.get()));
    for (const Case& c : cases)
    {
        ASSERT_OK(device->SetTextureStageState(0, TextureStageState::ColourOperation,
                                               std::uint32_t(c.colourOperation)));
        ASSERT_OK(device->SetTextureStageState(0, TextureStageState::ColourArgument1,
                                               std::uint32_t(c.colourArgument1)));
        ASSERT_OK(device->SetTextureStageState(0, TextureStageState::ColourArgument2,
                                               std::uint32_t(c.colourArgument2)));
        ASSERT_OK(device->SetTextureStageState(0, TextureStageState::AlphaOperation,
                                               std::uint32_t(c.alphaOperation)));
        ClearTo(0xFF000000);
        FillScreen(vertex);
        EXPECT_TRUE(Near(Centre(), c.expected, 3))
            << c.what << ": " << Hex(Centre()) << " instead of " << Hex(c.expected);
    }
    // With no texture bound, the same modulating stage shows the vertex colour as it is.
    ASSERT_OK(device->SetTextureStageState(0, TextureStageState::ColourOperation,
                                           std::uint32_t(T::Modulate)));
    ASSERT_OK(device->SetTexture(0, nullptr));
    ClearTo(0xFF000000);
    FillScreen(vertex);
    EXPECT_COLOUR(Centre(), vertex);
}

TEST_F(Textures, MipLevelFollowsMinificationAndTheMipFilter)
{
    // 64 × 64 with seven levels, each a colour of its own.
    const std::vector<std::uint32_t> levels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                               0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF};
    auto texture = SolidTexture(64, 64, levels);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->LevelCount(), 7u);
    ASSERT_OK(device->SetTexture(0, texture.get()));
    SelectTexture();

    struct Case
    {
        TextureFilter mip;
        std::uint32_t maxMipLevel;
        float quadSide; // pixels showing the whole texture
        std::uint32_t expected;
    };
    const Case cases[] = {
        {TextureFilter::Point, 0, 64, levels[0]}, // one texel per pixel
        {TextureFilter::Point, 0, 16, levels[2]}, // four texels per pixel
        {TextureFilter::Point, 0, 32, levels[1]},
        {TextureFilter::Linear, 0, 16, levels[2]}, // exactly on a level
        {TextureFilter::None, 0, 16, levels[0]},   // no mips: the top level
        {TextureFilter::Point, 3, 16, levels[3]},  // the most detailed level allowed is 3
    };
    for (const Case& c : cases)
    {
        Filter(TextureFilter::Point, TextureFilter::Point, c.mip);
        ASSERT_OK(device->SetSamplerState(0, SamplerState::MaxMipLevel, c.maxMipLevel));
        ClearTo(0xFF000000);
        Draw(PrimitiveType::TriangleList,
             Quad(-0.5f, -0.5f, c.quadSide - 0.5f, c.quadSide - 0.5f, 0xFFFFFFFF), 2);
        std::uint32_t actual =
            PixelAt(std::uint32_t(c.quadSide / 2), std::uint32_t(c.quadSide / 2));
        EXPECT_TRUE(Near(actual, c.expected))
            << "mip filter " << int(c.mip) << ", quad " << c.quadSide << ": " << Hex(actual)
            << " instead of " << Hex(c.expected);
    }
}

TEST_F(Textures, PointFilteringPicksTexelsLinearBlendsThem)
{
    // Black and white side by side, magnified over the whole screen.
    auto texture = PictureTexture(2, {0xFF000000, 0xFFFFFFFF});
    ASSERT_TRUE(texture);
    ASSERT_OK(device->SetTexture(0, texture.get()));
    SelectTexture();
    Address(TextureAddress::Clamp);

    Filter(TextureFilter::Point, TextureFilter::Point, TextureFilter::None);
    ClearTo(0xFF0000FF);
    FillScreen(0xFFFFFFFF);
    Image point = Read();
    EXPECT_COLOUR(point.Pixel(31, 32), 0xFF000000);
    EXPECT_COLOUR(point.Pixel(32, 32), 0xFFFFFFFF);

    Filter(TextureFilter::Linear, TextureFilter::Linear, TextureFilter::None);
    ClearTo(0xFF0000FF);
    FillScreen(0xFFFFFFFF);
    Image linear = Read();
    EXPECT_COLOUR(linear.Pixel(4, 32), 0xFF000000);
    EXPECT_COLOUR(linear.Pixel(59, 32), 0xFFFFFFFF);
    for (std::uint32_t x : {31u, 32u})
    {
        std::uint32_t red = (linear.Pixel(x, 32) >> 16) & 0xFF;
        EXPECT_GT(red, 0x60u) << x;
        EXPECT_LT(red, 0xA0u) << x;
    }
    // Anisotropic filtering with a larger maximum than the driver offers still draws.
    Filter(TextureFilter::Anisotropic, TextureFilter::Anisotropic, TextureFilter::Linear);
    ASSERT_OK(device->SetSamplerState(0, SamplerState::MaxAnisotropy, 1000));
    ClearTo(0xFF0000FF);
    FillScreen(0xFFFFFFFF);
    EXPECT_COLOUR(PixelAt(59, 32), 0xFFFFFFFF);
}

TEST_F(Textures, AddressingModesRepeatClampMirrorOrBorder)
{
    // Red and green side by side; the quad shows u from 0 to 2.
    auto texture = PictureTexture(2, {0xFFFF0000, 0xFF00FF00});
    ASSERT_TRUE(texture);
    ASSERT_OK(device->SetTexture(0, texture.get()));
    SelectTexture();
    Filter(TextureFilter::Point, TextureFilter::Point, TextureFilter::None);
    ASSERT_OK(device->SetSamplerState(0, SamplerState::BorderColour, 0xFF0000FF));

    struct Case
    {
        TextureAddress address;
        std::uint32_t at40; // u ≈ 1.27
        std::uint32_t at56; // u ≈ 1.77
    };
    const Case cases[] = {
        {TextureAddress::Wrap, 0xFFFF0000, 0xFF00FF00},
        {TextureAddress::Clamp, 0xFF00FF00, 0xFF00FF00},
        {TextureAddress::Mirror, 0xFF00FF00, 0xFFFF0000},
        {TextureAddress::Border, 0xFF0000FF, 0xFF0000FF},
    };
    for (const Case& c : cases)
    {
        Address(c.address);
        ClearTo(0xFF000000);
        FillScreen(0xFFFFFFFF, 0.0f, 2.0f, 1.0f);
        Image image = Read();
        EXPECT_COLOUR(image.Pixel(8, 32), 0xFFFF0000) << "address " << int(c.address);
        EXPECT_COLOUR(image.Pixel(40, 32), c.at40) << "address " << int(c.address);
        EXPECT_COLOUR(image.Pixel(56, 32), c.at56) << "address " << int(c.address);
    }
}

TEST_F(Textures, LockedRectangleUpdatesOnlyItself)
{
    auto texture = SolidTexture(4, 4, {0xFFFF0000});
    ASSERT_TRUE(texture);
    const Rectangle lowerRight{2, 2, 4, 4};
    LockedRectangle locked;
    ASSERT_OK(texture->LockRect(0, &locked, &lowerRight, 0));
    EXPECT_EQ(locked.pitch, 16);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) +
                                             y * locked.pitch)[x] = 0xFF00FF00;
    ASSERT_OK(texture->UnlockRect(0));

    ASSERT_OK(device->SetTexture(0, texture.get()));
    SelectTexture();
    ClearTo(0xFF000000);
    FillScreen(0xFFFFFFFF);
    Image image = Read();
    EXPECT_COLOUR(image.Pixel(8, 8), 0xFFFF0000);
    EXPECT_COLOUR(image.Pixel(56, 8), 0xFFFF0000);
    EXPECT_COLOUR(image.Pixel(8, 56), 0xFFFF0000);
    EXPECT_COLOUR(image.Pixel(56, 56), 0xFF00FF00);

    // A read-only lock reads the texels back.
    ASSERT_OK(texture->LockRect(0, &locked, nullptr, LockFlag::ReadOnly));
    auto* texels = static_cast<std::uint32_t*>(locked.bits);
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[15], 0xFF00FF00u);
    ASSERT_OK(texture->UnlockRect(0));
}

TEST_F(Textures, LocksOutsideTheTextureAreRefused)
{
    std::unique_ptr<Texture> texture;
    ASSERT_OK(device->CreateTexture(8, 4, 2, 0, Format::A8R8G8B8, Pool::Managed, texture));
    LockedRectangle locked;
    const Rectangle refused[] = {
        {0, 0, 9, 4},  // one texel wider than the level
        {0, 0, 8, 5},  // one texel taller
        {-1, 0, 4, 4}, // starts outside
        {2, 2, 2, 4},  // empty
    };
    for (const Rectangle& rectangle : refused)
    {
        EXPECT_EQ(texture->LockRect(0, &locked, &rectangle, 0), Result::InvalidCall)
            << rectangle.left << " " << rectangle.top << " " << rectangle.right << " "
            << rectangle.bottom;
        EXPECT_EQ(locked.bits, nullptr);
    }
    const Rectangle wholeSecondLevel{0, 0, 4, 2};
    EXPECT_OK(texture->LockRect(1, &locked, &wholeSecondLevel, 0));
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), Result::InvalidCall); // locked twice
    EXPECT_OK(texture->UnlockRect(1));
    EXPECT_EQ(texture->UnlockRect(1), Result::InvalidCall);
    EXPECT_EQ(texture->LockRect(2, &locked, nullptr, 0), Result::InvalidCall); // no level 2
}

TEST_F(Textures, CreationChecksSizeLevelsFormatAndPool)
{
    std::unique_ptr<Texture> texture;
    // Any size; levels 0 make the whole chain: 3 × 5, 1 × 2, 1 × 1.
    ASSERT_OK(device->CreateTexture(3, 5, 0, 0, Format::R8G8B8, Pool::Managed, texture));
    EXPECT_EQ(texture->LevelCount(), 3u);
    EXPECT_EQ(texture->Width(1), 1u);
    EXPECT_EQ(texture->Height(1), 2u);

    struct Case
    {
        const char* what;
        std::uint32_t width, height, levels, usage;
        Format format;
        Pool pool;
    };
    const Case refused[] = {
        {"empty", 0, 4, 1, 0, Format::A8R8G8B8, Pool::Managed},
        {"more levels than the chain", 4, 4, 4, 0, Format::A8R8G8B8, Pool::Managed},
        {"depth format", 4, 4, 1, 0, Format::D24S8, Pool::Managed},
        {"dynamic in the managed pool", 4, 4, 1, Usage::Dynamic, Format::A8R8G8B8, Pool::Managed},
        {"larger than the driver's largest", 1u << 20, 4, 1, 0, Format::L8, Pool::Managed},
    };
    for (const Case& c : refused)
        EXPECT_EQ(
            device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, texture),
            Result::InvalidCall)
            << c.what;
    EXPECT_FALSE(texture);
}

} // namespace
} // namespace Korvane::GPU::Testing
