// Presenting: a frame that shows what the window already shows is not swapped again,
// and everything that changes the picture or the window presents again.

#include "DeviceFixture.h"

#include <functional>

namespace Korvane::GPU::Testing
{
namespace
{

class Presenting : public DeviceFixture
{
protected:
    // One frame: `body` inside a scene, then Present; the swaps it took (0 or 1).
    std::uint64_t Frame(const std::function<void()>& body)
    {
        std::uint64_t before = device->SwapCount();
        EXPECT_OK(device->BeginScene());
        body();
        EXPECT_OK(device->EndScene());
        EXPECT_OK(device->Present());
        return device->SwapCount() - before;
    }

    std::uint64_t ClearedFrame(std::uint32_t colour)
    {
        return Frame([&] { ClearTo(colour); });
    }

    // A quad drawn inside the frame's own scene (Draw opens a scene of its own).
    std::uint64_t DrawnFrame(std::uint32_t clearColour, std::uint32_t quadColour)
    {
        std::uint64_t before = device->SwapCount();
        ClearTo(clearColour);
        FillQuad(8, 8, 24, 24, quadColour);
        EXPECT_OK(device->Present());
        return device->SwapCount() - before;
    }
};

TEST_F(Presenting, AnUnchangedClearedFrameIsNotSwappedAgain)
{
    constexpr std::uint32_t Dark = 0xFF211917;
    EXPECT_EQ(ClearedFrame(Dark), 1u) << "the first frame";
    // Drivers may take in a window's size at the swap after it: the first two frames at
    // a size are both swapped.
    EXPECT_EQ(ClearedFrame(Dark), 1u) << "the second frame at the window's size";
    EXPECT_EQ(ClearedFrame(Dark), 0u) << "the same colour again";
    EXPECT_EQ(ClearedFrame(Dark), 0u);
    EXPECT_EQ(Frame([] {}), 0u) << "nothing drawn over an unchanged back buffer";
    // Alpha is part of the colour of an A8R8G8B8 back buffer.
    EXPECT_EQ(ClearedFrame(0x80211917), 1u);
    EXPECT_EQ(ClearedFrame(Dark), 1u);
    EXPECT_EQ(ClearedFrame(0xFF000000), 1u) << "another colour";
    EXPECT_EQ(ClearedFrame(Dark), 1u) << "and back";
}

TEST_F(Presenting, WhatChangesThePictureOrTheWindowPresentsAgain)
{
    constexpr std::uint32_t Dark = 0xFF211917;
    struct Case
    {
        const char* name;
        std::function<std::uint64_t()> frame; // swaps of the changed frame
    };
    const Case cases[] = {
        {"a draw over the same clear", [&] { return DrawnFrame(Dark, 0xFFFF0000); }},
        {"a clear of part of the target", [&] {
             return Frame([&] {
                 ClearTo(Dark);
                 ASSERT_OK(device->SetViewport({4, 4, 8, 8, 0.0f, 1.0f}));
                 ASSERT_OK(device->Clear(ClearFlag::Target, 0xFF00FF00, 1.0f, 0, ClearRegion::Viewport));
                 ASSERT_OK(device->SetViewport({0, 0, Size, Size, 0.0f, 1.0f}));
             });
         }},
        {"the window invalidated", [&] {
             device->InvalidateWindow();
             return ClearedFrame(Dark);
         }},
        {"a reset", [&] {
             PresentParameters parameters = DefaultParameters();
             vertices.reset(); // nothing of the default pool is alive; managed may stay
             EXPECT_OK(device->Reset(parameters));
             EXPECT_OK(device->CreateVertexBuffer(64 * 1024, Usage::WriteOnly, Pool::Managed, vertices));
             UsePlainState();
             return ClearedFrame(Dark);
         }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ClearedFrame(Dark);
        ClearedFrame(Dark);
        ASSERT_EQ(ClearedFrame(Dark), 0u) << "the still picture before the change";
        EXPECT_EQ(test.frame(), 1u);
    }
}

TEST_F(Presenting, EveryDrawnFrameIsPresented)
{
    ClearedFrame(0xFF211917); // the window's size taken in: two swaps
    ClearedFrame(0xFF211917);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(DrawnFrame(0xFF211917, 0xFF0000FF), 1u) << "frame " << frame;
    // The first cleared frame after drawing replaces the drawn picture; that one stays.
    EXPECT_EQ(ClearedFrame(0xFF211917), 1u);
    EXPECT_EQ(ClearedFrame(0xFF211917), 0u);
}

TEST_F(Presenting, ASkippedClearStillReachesTheBackBuffer)
{
    // The clears of skipped frames are kept until the back buffer is needed: a draw
    // without a clear of its own lands on the colour of the last clear, and whole-target
    // clears without a draw between them keep the last value of each buffer.
    ClearedFrame(0xFF102030);
    ClearedFrame(0xFF102030);
    ASSERT_OK(device->Clear(ClearFlag::Target, 0xFF405060, 1.0f, 0, ClearRegion::WholeTarget));
    ASSERT_OK(device->Clear(ClearFlag::ZBuffer, 0, 0.25f, 0, ClearRegion::WholeTarget));
    ASSERT_OK(device->SetRenderState(RenderState::ZEnable, 1));
    ASSERT_OK(device->SetRenderState(RenderState::ZFunction, std::uint32_t(Comparison::Less)));
    FillQuad(0, 0, 32, 32, 0xFFFF0000, 0.5f); // behind the cleared depth: hidden
    FillQuad(32, 32, 64, 64, 0xFF00FF00, 0.1f); // in front of it
    EXPECT_COLOUR(PixelAt(16, 16), 0xFF405060u);
    EXPECT_COLOUR(PixelAt(48, 48), 0xFF00FF00u);
    EXPECT_COLOUR(PixelAt(48, 16), 0xFF405060u);
}

} // namespace
} // namespace Korvane::GPU::Testing
