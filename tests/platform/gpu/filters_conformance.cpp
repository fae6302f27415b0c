// Texture filtering chosen per what the device offers: a software rasteriser is known by
// its renderer's name and reports no anisotropy, so anisotropic filtering there is
// trilinear; a device that offers anisotropy gets the requested amount, clamped.

#include "DeviceFixture.h"

#include "platform/gpu/StateApplier.h"

namespace Korvane::GPU::Testing
{
namespace
{

TEST(SoftwareRenderers, AreKnownByTheRendererName)
{
    struct Case
    {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Mesa X11 swrast", true},
        {"AMD Radeon RX 6800 (navi21, LLVM 15.0.7, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(Direct3D::IsSoftwareRenderer(test.renderer), test.software) << test.renderer;
        Capabilities capabilities = Direct3D::CapabilitiesFor(test.renderer, 8192, 16);
        EXPECT_EQ(bool(capabilities.deviceCapabilities & DeviceCapability::SoftwareRasteriser), test.software)
            << test.renderer;
        EXPECT_EQ(capabilities.maxAnisotropy, test.software ? 1u : 16u) << test.renderer;
        EXPECT_TRUE(capabilities.deviceCapabilities & DeviceCapability::HardwareTransformAndLight);
        EXPECT_EQ(capabilities.maxTextureWidth, 8192u);
    }
    // A driver without the anisotropy extension reports 0: no anisotropy either.
    EXPECT_EQ(Direct3D::CapabilitiesFor("NVIDIA GeForce", 8192, 0).maxAnisotropy, 1u);
}

TEST(SamplerFilters, ChosenFromTheStatesAndWhatTheDeviceOffers)
{
    using F = TextureFilter;
    struct Case
    {
        F minify, magnify, mip;
        std::uint32_t requested, deviceMaximum;
        SamplerFilters expected;
    };
    const Case cases[] = {
        // Anisotropic on a software rasteriser: trilinear, no anisotropy.
        {F::Anisotropic, F::Anisotropic, F::Linear, 4, 1, {true, true, F::Linear, 1}},
        {F::Anisotropic, F::Anisotropic, F::Linear, 255, 1, {true, true, F::Linear, 1}},
        // On a device that offers it: the request, clamped to the device's largest.
        {F::Anisotropic, F::Anisotropic, F::Linear, 4, 16, {true, true, F::Linear, 4}},
        {F::Anisotropic, F::Anisotropic, F::Linear, 255, 16, {true, true, F::Linear, 16}},
        {F::Anisotropic, F::Anisotropic, F::Linear, 0, 16, {true, true, F::Linear, 1}},
        // Linear and point filters never ask for anisotropy.
        {F::Linear, F::Linear, F::Linear, 8, 16, {true, true, F::Linear, 1}},
        {F::Point, F::Point, F::Point, 8, 16, {false, false, F::Point, 1}},
        {F::Linear, F::Point, F::None, 8, 16, {true, false, F::None, 1}},
        // The pyramidal filter's code (the quality levels -1 and -2) filters linearly.
        {F(6), F(6), F::Linear, 255, 16, {true, true, F::Linear, 1}},
        // A mip filter other than point or linear: no mip maps.
        {F::Linear, F::Linear, F::Anisotropic, 1, 16, {true, true, F::None, 1}},
    };
    for (const Case& test : cases)
    {
        SamplerFilters chosen =
            StateApplier::ChooseFilters(test.minify, test.magnify, test.mip, test.requested, test.deviceMaximum);
        EXPECT_EQ(chosen, test.expected) << int(test.minify) << " " << int(test.mip) << " asked "
                                         << test.requested << " of " << test.deviceMaximum << ": "
                                         << chosen.minifyLinear << chosen.magnifyLinear << int(chosen.mip) << " "
                                         << chosen.anisotropy;
    }
}

class Filters : public DeviceFixture
{
};

TEST_F(Filters, TheDeviceOffersNoAnisotropyOnASoftwareRasteriser)
{
    AdapterIdentifier identifier;
    ASSERT_OK(direct3D->GetAdapterIdentifier(0, identifier));
    Capabilities adapter;
    ASSERT_OK(direct3D->GetDeviceCaps(0, adapter));
    bool software = Direct3D::IsSoftwareRenderer(identifier.description);
    EXPECT_EQ(bool(adapter.deviceCapabilities & DeviceCapability::SoftwareRasteriser), software)
        << identifier.description;
    if (software)
    {
        EXPECT_EQ(adapter.maxAnisotropy, 1u) << identifier.description;
    }
    EXPECT_EQ(device->GetCapabilities().maxAnisotropy, adapter.maxAnisotropy);
}

} // namespace
} // namespace Korvane::GPU::Testing
