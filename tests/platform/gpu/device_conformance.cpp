// Adapters, device creation, clears and viewports, the scene rules, and the lost →
// not reset → reset path.

#include "DeviceFixture.h"

#include <set>

namespace Korvane::GPU::Testing
{
namespace
{

// The empty subclasses only give each group of cases its own suite name over the same fixture.
class Adapters : public DeviceFixture
{
};

TEST_F(Adapters, NameTheRendererAndReportWhatItOffers)
{
    // An index equal to the count is one past the last adapter and must be refused.
    ASSERT_GE(direct3D->GetAdapterCount(), 1u);
    AdapterIdentifier identifier;
    ASSERT_OK(direct3D->GetAdapterIdentifier(0, identifier));
    EXPECT_FALSE(identifier.description.empty());
    EXPECT_EQ(direct3D->GetAdapterIdentifier(direct3D->GetAdapterCount(), identifier),
              Result::InvalidCall);

    // Every listed X8R8G8B8 mode must be at least 500 × 500; if no modes are listed, the loop
    // checks nothing.
    for (std::uint32_t i = 0; i < direct3D->GetAdapterModeCount(0, Format::X8R8G8B8); ++i)
    {
        DisplayMode mode;
        ASSERT_OK(direct3D->EnumAdapterModes(0, Format::X8R8G8B8, i, mode));
        EXPECT_GE(mode.width, 500u);
        EXPECT_GE(mode.height, 500u);
    }

    Capabilities capabilities;
    ASSERT_OK(direct3D->GetDeviceCaps(0, capabilities));
    EXPECT_TRUE(capabilities.deviceCapabilities & DeviceCapability::HardwareTransformAndLight);
    EXPECT_GE(capabilities.maxTextureWidth, 2048u);
    EXPECT_GE(capabilities.maxAnisotropy, 1u);

    // Type 0 is accepted. Types 1 and 17, and any type on L8, are reported as not available.
    EXPECT_OK(direct3D->CheckDeviceMultiSampleType(0, Format::A8R8G8B8, false, 0));
    EXPECT_EQ(direct3D->CheckDeviceMultiSampleType(0, Format::A8R8G8B8, false, 1),
              Result::NotAvailable);
    EXPECT_EQ(direct3D->CheckDeviceMultiSampleType(0, Format::A8R8G8B8, false, 17),
              Result::NotAvailable);
    EXPECT_EQ(direct3D->CheckDeviceMultiSampleType(0, Format::L8, false, 0), Result::NotAvailable);
}

TEST_F(Adapters, MultisampledBackBufferResolvesForReading)
{
    std::uint32_t samples = 0;
    // Tries types from 16 down to 2 and keeps the first one supported; samples stays 0 when none
    // is, and the case is skipped.
    for (std::uint32_t type = 16; type >= 2 && samples == 0; --type)
        if (Succeeded(direct3D->CheckDeviceMultiSampleType(0, Format::A8R8G8B8, true, type)))
            samples = type;
    if (samples == 0)
        GTEST_SKIP() << "the driver offers no multisampling";
    PresentParameters parameters = DefaultParameters();
    parameters.multisampleType = samples;
    CreateDevice(parameters);
    ClearTo(0xFF000000);
    // The quad spans 8..56, so the centre (32, 32) is inside it and (2, 2) is outside; reading
    // both back shows that the multisampled image was resolved with the quad in place.
    FillQuad(8, 8, 56, 56, 0xFF00FF00);
    EXPECT_COLOUR(Centre(), 0xFF00FF00);
    EXPECT_COLOUR(PixelAt(2, 2), 0xFF000000);
    EXPECT_OK(device->Present());
}

class DeviceCreation : public DeviceFixture
{
};

TEST_F(DeviceCreation, RefusesParametersItCannotHonour)
{
    // Each case changes one field of otherwise valid defaults, so a refusal can only come from
    // that field.
    struct Case
    {
        const char* what;
        void (*change)(PresentParameters&);
    };
    const Case cases[] = {
        {"luminance back buffer", [](PresentParameters& p) { p.backBufferFormat = Format::L8; }},
        {"multisample type 1", [](PresentParameters& p) { p.multisampleType = 1; }},
        {"multisample type 17", [](PresentParameters& p) { p.multisampleType = 17; }},
        {"colour depth format",
         [](PresentParameters& p) { p.autoDepthStencilFormat = Format::A8R8G8B8; }},
        {"unknown interval", [](PresentParameters& p) { p.presentationInterval = 3; }},
        {"refresh rate while windowed", [](PresentParameters& p) { p.fullScreenRefreshRate = 60; }},
        {"four back buffers", [](PresentParameters& p) { p.backBufferCount = 4; }},
    };
    device.reset();
    for (const Case& c : cases)
    {
        PresentParameters parameters = DefaultParameters();
        c.change(parameters);
        std::unique_ptr<Device> refused;
        // A refusal must return InvalidCall and leave the output pointer empty; the case's name is
        // printed if either check fails.
        EXPECT_EQ(direct3D->CreateDevice(0, nullptr, 0, parameters, refused), Result::InvalidCall)
            << c.what;
        EXPECT_FALSE(refused) << c.what;
    }
    // Parameters that are otherwise valid are refused when no window is given at all.
    PresentParameters noWindow = DefaultParameters();
    noWindow.deviceWindow = nullptr;
    std::unique_ptr<Device> refused;
    EXPECT_EQ(direct3D->CreateDevice(0, nullptr, 0, noWindow, refused), Result::InvalidCall);
}

TEST_F(DeviceCreation, TakesTheWindowSizeForAZeroBackBuffer)
{
    PresentParameters parameters = DefaultParameters();
    parameters.backBufferWidth = 0;
    // A zero width and height ask for the window's size; the case compares with the client area,
    // not with Size.
    parameters.backBufferHeight = 0;
    CreateDevice(parameters);
    PresentParameters used = device->GetPresentParameters();
    EXPECT_EQ(used.backBufferWidth, std::uint32_t(SharedWindow().ClientWidth()));
    EXPECT_EQ(used.backBufferHeight, std::uint32_t(SharedWindow().ClientHeight()));
    // Reading the back buffer confirms the size actually used, not only the reported parameters.
    EXPECT_EQ(Read().width, used.backBufferWidth);
}

TEST_F(DeviceCreation, FullScreenIsEnteredAndLeftAgainByReset)
{
    DisplayMode desktop;
    ASSERT_OK(direct3D->GetAdapterDisplayMode(0, desktop));
    // A display under 64 pixels in either direction is treated as having no usable mode.
    if (desktop.width < 64 || desktop.height < 64)
        GTEST_SKIP() << "the display reports no mode to fill";
    PresentParameters parameters = DefaultParameters();
    parameters.windowed = false;
    parameters.backBufferWidth = desktop.width;
    parameters.backBufferHeight = desktop.height;
    // Full screen takes the desktop's own mode and refresh rate; the refused cases show a refresh
    // rate is rejected while windowed.
    parameters.fullScreenRefreshRate = desktop.refreshRate;
    CreateDevice(parameters);
    EXPECT_TRUE(SharedWindow().IsFullScreen());
    ClearTo(0xFFFF0000);
    EXPECT_EQ(Read().width, desktop.width);
    EXPECT_OK(device->Present());

    PresentParameters windowed = DefaultParameters();
    // Resetting with the windowed defaults must leave full screen and bring the back buffer back
    // to 64 pixels wide.
    ASSERT_OK(device->Reset(windowed));
    EXPECT_FALSE(SharedWindow().IsFullScreen());
    EXPECT_EQ(Read().width, Size);
}

TEST_F(DeviceCreation, BackBufferWithoutAlphaReadsOpaque)
{
    PresentParameters parameters = DefaultParameters();
    parameters.backBufferFormat = Format::X8R8G8B8;
    CreateDevice(parameters);
    // An X8 buffer does not keep the cleared alpha of 0, so the pixel reads back with alpha FF.
    ClearTo(0x00336699);
    EXPECT_COLOUR(Centre(), 0xFF336699);
    // Destination alpha of such a buffer is 1: "inverse destination alpha" adds nothing.
    ASSERT_OK(device->SetRenderState(RenderState::AlphaBlendEnable, 1));
    ASSERT_OK(device->SetRenderState(RenderState::SourceBlend,
                                     std::uint32_t(BlendFactor::InverseDestinationAlpha)));
    ASSERT_OK(
        device->SetRenderState(RenderState::DestinationBlend, std::uint32_t(BlendFactor::One)));
    // White at alpha 0 is weighted by 1 − 1 = 0 and the destination by 1, so the pixel stays
    // 0xFF336699.
    FillScreen(0x00FFFFFF);
    EXPECT_COLOUR(Centre(), 0xFF336699);

    // With the default A8R8G8B8 buffer, the cleared alpha of 0 is kept.
    CreateDevice(DefaultParameters());
    ClearTo(0x00336699);
    EXPECT_COLOUR(Centre(), 0x00336699);
}

TEST(Results, HaveDistinctDescriptions)
{
    // If two codes shared a description, the set would hold fewer texts than there are codes.
    const Result codes[] = {Result::Ok,
                            Result::DeviceLost,
                            Result::DeviceNotReset,
                            Result::NotAvailable,
                            Result::InvalidCall,
                            Result::DriverInternalError,
                            Result::OutOfVideoMemory,
                            Result::OutOfMemory};
    std::set<std::u16string> texts;
    for (Result code : codes)
    {
        std::u16string text = DescribeResult(code);
        EXPECT_FALSE(text.empty());
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(codes));
    // A code that is not in the list is described with its value in hex.
    EXPECT_NE(DescribeResult(Result(0x88761234)).find(u"0x88761234"), std::u16string::npos);
}

class Clearing : public DeviceFixture
{
};

TEST_F(Clearing, CoversTheViewportOrTheWholeTarget)
{
    ClearTo(0xFFFF0000);
    // The viewport covers x 16..47 and y 8..47. Clear without a region fills only that area, so
    // the checks take its corners and the first pixel past each edge.
    ASSERT_OK(device->SetViewport(Viewport{16, 8, 32, 40, 0.0f, 1.0f}));
    ASSERT_OK(device->Clear(ClearFlag::Target, 0xFF0000FF, 1.0f, 0));
    Image image = Read();
    EXPECT_COLOUR(image.Pixel(16, 8), 0xFF0000FF);
    EXPECT_COLOUR(image.Pixel(47, 47), 0xFF0000FF);
    EXPECT_COLOUR(image.Pixel(15, 20), 0xFFFF0000);
    EXPECT_COLOUR(image.Pixel(48, 20), 0xFFFF0000);
    EXPECT_COLOUR(image.Pixel(30, 7), 0xFFFF0000);
    EXPECT_COLOUR(image.Pixel(30, 48), 0xFFFF0000);

    // WholeTarget ignores the viewport, so (1, 1), which lies outside it, turns green too.
    ASSERT_OK(device->Clear(ClearFlag::Target, 0xFF00FF00, 1.0f, 0, ClearRegion::WholeTarget));
    EXPECT_COLOUR(PixelAt(1, 1), 0xFF00FF00);
}

TEST_F(Clearing, DepthClearDecidesWhatPassesTheDepthTest)
{
    // z of the pixel projection is the depth itself.
    ClearTo(0xFF000000);
    ASSERT_OK(device->Clear(ClearFlag::ZBuffer, 0, 0.45f, 0));
    FillScreen(0xFFFFFFFF, 0.5f); // behind the cleared depth: hidden
    EXPECT_COLOUR(Centre(), 0xFF000000);
    // The cleared depth of 0.55 is now behind the quad at 0.5, so the quad draws.
    ASSERT_OK(device->Clear(ClearFlag::ZBuffer, 0, 0.55f, 0));
    FillScreen(0xFFFFFFFF, 0.5f);
    EXPECT_COLOUR(Centre(), 0xFFFFFFFF);
}

TEST_F(Clearing, RefusesWhatTheBackBufferDoesNotHave)
{
    // A clear with no flags is refused, and so is a depth value outside 0..1.
    EXPECT_EQ(device->Clear(0, 0, 1.0f, 0), Result::InvalidCall);
    EXPECT_EQ(device->Clear(ClearFlag::ZBuffer, 0, 1.5f, 0), Result::InvalidCall);
    PresentParameters parameters = DefaultParameters();
    parameters.enableAutoDepthStencil = false;
    CreateDevice(parameters);
    // Without a depth buffer, a depth clear is refused.
    EXPECT_EQ(device->Clear(ClearFlag::ZBuffer, 0, 1.0f, 0), Result::InvalidCall);
    parameters.enableAutoDepthStencil = true;
    // D32 gives depth but no stencil, so a depth clear works and a stencil clear is refused.
    parameters.autoDepthStencilFormat = Format::D32;
    CreateDevice(parameters);
    EXPECT_OK(device->Clear(ClearFlag::ZBuffer, 0, 1.0f, 0));
    EXPECT_EQ(device->Clear(ClearFlag::Stencil, 0, 1.0f, 0), Result::InvalidCall);
}

class Viewports : public DeviceFixture
{
};

TEST_F(Viewports, LimitDrawingAndMapTheScreenIntoThemselves)
{
    ClearTo(0xFF000000);
    // The viewport covers x 32..63 and y 0..31 of the back buffer.
    ASSERT_OK(device->SetViewport(Viewport{32, 0, 32, 32, 0.0f, 1.0f}));
    // The pixel projection still spans 64 × 64: the viewport shows its top left quarter.
    FillQuad(-0.5f, -0.5f, 31.5f, 31.5f, 0xFFFF00FF);
    Image image = Read();
    // The quad fills the projection's top left quarter, which maps to x 32..47 and y 0..15 inside
    // the viewport; (33, 1) and (46, 14) lie in that area.
    EXPECT_COLOUR(image.Pixel(33, 1), 0xFFFF00FF);
    EXPECT_COLOUR(image.Pixel(46, 14), 0xFFFF00FF);
    EXPECT_COLOUR(image.Pixel(52, 8), 0xFF000000);  // right half of the viewport
    EXPECT_COLOUR(image.Pixel(40, 20), 0xFF000000); // lower half of the viewport
    EXPECT_COLOUR(image.Pixel(16, 8), 0xFF000000);  // outside the viewport
    EXPECT_COLOUR(image.Pixel(40, 40), 0xFF000000);
}

TEST_F(Viewports, DepthRangeScalesTheDepthWritten)
{
    ClearTo(0xFF000000);
    // z = 0 lands on depth 0.6 in this viewport...
    ASSERT_OK(device->SetViewport(Viewport{0, 0, Size, Size, 0.6f, 1.0f}));
    FillScreen(0xFFFF0000, 0.0f);
    // ...so a quad at depth 0.5 in the full range is in front of it.
    ASSERT_OK(device->SetViewport(Viewport{0, 0, Size, Size, 0.0f, 1.0f}));
    FillScreen(0xFF00FF00, 0.5f);
    EXPECT_COLOUR(Centre(), 0xFF00FF00);
    // Green's 0.5 is now the nearest depth, so the blue quad at 0.7 stays hidden.
    FillScreen(0xFF0000FF, 0.7f);
    EXPECT_COLOUR(Centre(), 0xFF00FF00);
}

TEST_F(Viewports, OutsideTheBackBufferAreRefused)
{
    // In order: one column too wide, full width shifted right by one, zero width, minZ above maxZ,
    // and maxZ above 1.
    const Viewport refused[] = {
        {0, 0, Size + 1, Size, 0.0f, 1.0f}, {1, 0, Size, Size, 0.0f, 1.0f},
        {0, 0, 0, Size, 0.0f, 1.0f},        {0, 0, Size, Size, 0.5f, 0.4f},
        {0, 0, Size, Size, 0.0f, 1.5f},
    };
    for (const Viewport& viewport : refused)
        EXPECT_EQ(device->SetViewport(viewport), Result::InvalidCall)
            << viewport.x << " " << viewport.width << " " << viewport.minZ << " " << viewport.maxZ;
    // The refused calls leave the default viewport over the whole back buffer.
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, Size, Size, 0.0f, 1.0f}));
}

class Scenes : public DeviceFixture
{
};

TEST_F(Scenes, DrawingNeedsAScenePresentingNeedsItEnded)
{
    ASSERT_OK(device->SetVertexDeclaration(declaration.get()));
    ASSERT_OK(device->SetStreamSource(0, vertices.get(), 0, sizeof(Vertex)));
    // Drawing before BeginScene is refused, and so is ending a scene that was never begun.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::InvalidCall);
    EXPECT_EQ(device->EndScene(), Result::InvalidCall);
    ASSERT_OK(device->BeginScene());
    // Scenes do not nest.
    EXPECT_EQ(device->BeginScene(), Result::InvalidCall);
    EXPECT_OK(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1));
    // Present is refused until the scene has ended.
    EXPECT_EQ(device->Present(), Result::InvalidCall);
    ASSERT_OK(device->EndScene());
    EXPECT_OK(device->Present());
}

class LostDevice : public DeviceFixture
{
};

TEST_F(LostDevice, GoesLostThenNotResetAndResetKeepsManagedObjectsOnly)
{
    // A red texture drawn on white vertices. After the reset the centre must still read red, which
    // shows the managed texture kept its texels.
    auto red = SolidTexture(4, 4, {0xFFFF0000});
    ASSERT_TRUE(red);
    std::vector<Vertex> quad = Quad(-0.5f, -0.5f, Size - 0.5f, Size - 0.5f, 0xFFFFFFFF);
    std::unique_ptr<VertexBuffer> managed;
    // This managed buffer is drawn after the reset without being written again, which shows that
    // its contents survived.
    ASSERT_OK(device->CreateVertexBuffer(std::uint32_t(quad.size() * sizeof(Vertex)), 0,
                                         Pool::Managed, managed));
    void* data = nullptr;
    ASSERT_OK(managed->Lock(0, 0, &data, 0));
    std::memcpy(data, quad.data(), quad.size() * sizeof(Vertex));
    ASSERT_OK(managed->Unlock());
    ASSERT_OK(device->SetTexture(0, red.get()));
    FillScreen(0xFFFFFFFF);
    // The program count before the loss; it is compared after the reset to show that the new
    // context generated its programs again.
    std::uint32_t programs = device->GeneratedProgramCount();
    std::unique_ptr<VertexBuffer> dynamic;
    // A default-pool buffer, which must be released before a reset can succeed.
    ASSERT_OK(device->CreateVertexBuffer(1024, Usage::Dynamic | Usage::WriteOnly, Pool::Default,
                                         dynamic));
    ASSERT_OK(device->TestCooperativeLevel());

    device->ForceDeviceLost(2);
    EXPECT_EQ(device->Present(), Result::DeviceLost);
    // Drawing while lost is accepted and does nothing.
    ASSERT_OK(device->SetTexture(0, red.get()));
    FillScreen(0xFFFFFFFF);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceLost);
    PresentParameters parameters = DefaultParameters();
    // A reset attempted while still lost fails with DeviceLost.
    EXPECT_EQ(device->Reset(parameters), Result::DeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceLost);
    // After the forced loss, the cooperative level moves from DeviceLost to DeviceNotReset and
    // stays there until a reset.
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceNotReset);

    // A default-pool object still alive keeps the reset from happening.
    EXPECT_EQ(device->Reset(parameters), Result::InvalidCall);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceNotReset);
    // Present keeps reporting DeviceLost while the device waits for its reset.
    EXPECT_EQ(device->Present(), Result::DeviceLost);
    // Releasing the last default-pool object lets the reset go through.
    dynamic.reset();
    ASSERT_OK(device->Reset(parameters));
    ASSERT_OK(device->TestCooperativeLevel());

    // Reset returned every state to its default and built a new context (its programs
    // are generated again); the managed buffer and texture kept their contents.
    EXPECT_EQ(device->GetRenderState(RenderState::Lighting), 1u);
    UsePlainState();
    ASSERT_OK(device->SetTexture(0, red.get()));
    ASSERT_OK(device->SetVertexDeclaration(declaration.get()));
    ASSERT_OK(device->SetStreamSource(0, managed.get(), 0, sizeof(Vertex)));
    ClearTo(0xFF000000);
    ASSERT_OK(device->BeginScene());
    ASSERT_OK(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2));
    ASSERT_OK(device->EndScene());
    EXPECT_COLOUR(Centre(), 0xFFFF0000);
    EXPECT_GT(device->GeneratedProgramCount(), programs);
    EXPECT_OK(device->Present());

    // A default-pool object made after the reset works like any other.
    ASSERT_OK(device->CreateVertexBuffer(1024, Usage::Dynamic | Usage::WriteOnly, Pool::Default,
                                         dynamic));
}

TEST_F(LostDevice, ResetChangesTheBackBuffer)
{
    PresentParameters parameters = DefaultParameters();
    // A 32 × 16 back buffer. UsePlainState builds the projection for Size, so the case replaces it
    // with one for the new size.
    parameters.backBufferWidth = 32;
    parameters.backBufferHeight = 16;
    ASSERT_OK(device->Reset(parameters));
    UsePlainState();
    ASSERT_OK(device->SetTransform(TransformType::Projection, PixelProjection(32, 16)));
    ClearTo(0xFF000000);
    // The quad fills x 0..15 of the 32-wide buffer: (8, 8) is inside it, and (24, 8) in the right
    // half is not.
    FillQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFF00FFFF);
    Image image = Read();
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 16u);
    EXPECT_COLOUR(image.Pixel(8, 8), 0xFF00FFFF);
    EXPECT_COLOUR(image.Pixel(24, 8), 0xFF000000);
    // The reset also sizes the default viewport to the new back buffer.
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, 32, 16, 0.0f, 1.0f}));
    EXPECT_OK(device->Present());
}

TEST_F(LostDevice, ObjectsOutlivingTheDeviceRefuseTheirCalls)
{
    auto texture = SolidTexture(2, 2, {0xFF123456});
    ASSERT_TRUE(texture);
    EXPECT_EQ(device->LiveObjectCount(), 3u); // declaration, vertex buffer, texture
    // The device goes first while the texture and the fixture's buffer are still alive; calls on
    // them are then refused with InvalidCall.
    device.reset();
    LockedRectangle locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), Result::InvalidCall);
    void* data = nullptr;
    EXPECT_EQ(vertices->Lock(0, 0, &data, 0), Result::InvalidCall);
}

} // namespace
} // namespace Korvane::GPU::Testing
