// Threads and frame pacing: uploads from loader threads drawn by the render thread, the
// context moving once per bracket, and the pacing wait happening outside the mutex.

#include "DeviceFixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Korvane::GPU::Testing
{
namespace
{

using Clock = std::chrono::steady_clock;
using Hold = std::lock_guard<DeviceMutex>;

class Threads : public DeviceFixture
{
protected:
    void Frame(std::uint32_t colour)
    {
        Hold hold(device->Mutex());
        ASSERT_OK(device->BeginScene());
        ASSERT_OK(device->Clear(ClearFlag::Target, colour, 1.0f, 0));
        ASSERT_OK(device->EndScene());
        ASSERT_OK(device->Present());
    }
};

TEST_F(Threads, BufferFilledOnALoaderThreadIsDrawnOnTheRenderThread)
{
    std::unique_ptr<VertexBuffer> filled;
    std::unique_ptr<Texture> texture;
    std::thread loader(
        [&]
        {
            // Created and filled in one bracket, locked and unlocked on this thread.
            Hold hold(device->Mutex());
            std::vector<Vertex> quad = Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFFFFFFFF);
            ASSERT_OK(device->CreateVertexBuffer(std::uint32_t(quad.size() * sizeof(Vertex)), 0,
                                                 Pool::Managed, filled));
            void* data = nullptr;
            ASSERT_OK(filled->Lock(0, 0, &data, 0));
            std::memcpy(data, quad.data(), quad.size() * sizeof(Vertex));
            ASSERT_OK(filled->Unlock());
            ASSERT_OK(device->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, texture));
            LockedRectangle locked;
            ASSERT_OK(texture->LockRect(0, &locked, nullptr, 0));
            for (int i = 0; i < 4; ++i)
                static_cast<std::uint32_t*>(locked.bits)[i] = 0xFF00C0FF;
            ASSERT_OK(texture->UnlockRect(0));
        });
    loader.join();
    ASSERT_TRUE(filled && texture);

    Hold hold(device->Mutex());
    ClearTo(0xFF000000);
    ASSERT_OK(device->SetTexture(0, texture.get()));
    ASSERT_OK(device->SetVertexDeclaration(declaration.get()));
    ASSERT_OK(device->SetStreamSource(0, filled.get(), 0, sizeof(Vertex)));
    ASSERT_OK(device->BeginScene());
    ASSERT_OK(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2));
    ASSERT_OK(device->EndScene());
    EXPECT_COLOUR(Centre(), 0xFF00C0FF);
}

TEST_F(Threads, LoadersUploadWhileTheRenderThreadDrawsFrames)
{
    constexpr int Count = 12;
    std::vector<std::unique_ptr<Texture>> textures(Count);
    std::atomic<bool> loading{true};
    std::vector<std::thread> loaders;
    for (int first = 0; first < 2; ++first)
        loaders.emplace_back(
            [&, first]
            {
                for (int i = first; i < Count; i += 2)
                {
                    Hold hold(device->Mutex());
                    std::unique_ptr<Texture> texture;
                    ASSERT_OK(device->CreateTexture(16, 16, 1, 0, Format::A8R8G8B8, Pool::Managed,
                                                    texture));
                    LockedRectangle locked;
                    ASSERT_OK(texture->LockRect(0, &locked, nullptr, 0));
                    for (int t = 0; t < 256; ++t)
                        static_cast<std::uint32_t*>(locked.bits)[t] =
                            0xFF000000u | std::uint32_t(i * 20);
                    ASSERT_OK(texture->UnlockRect(0));
                    textures[i] = std::move(texture);
                }
            });
    std::thread watcher(
        [&]
        {
            for (std::thread& loader : loaders)
                loader.join();
            loading = false;
        });
    int frames = 0;
    while (loading || frames < 3)
    {
        Frame(0xFF000000 | std::uint32_t(frames * 0x010101 & 0xFFFFFF));
        ++frames;
    }
    watcher.join();

    Hold hold(device->Mutex());
    for (int i = 0; i < Count; ++i)
    {
        ASSERT_TRUE(textures[i]) << i;
        ASSERT_OK(device->SetTexture(0, textures[i].get()));
        ClearTo(0xFFFFFFFF);
        FillScreen(0xFFFFFFFF);
        EXPECT_COLOUR(Centre(), 0xFF000000u | std::uint32_t(i * 20)) << i;
    }
}

TEST_F(Threads, ContextMovesOncePerBracket)
{
    Frame(0xFF000000); // the context is current on this thread once the device exists
    std::uint64_t before = device->Mutex().ContextSwitchCount();
    for (std::uint32_t i = 0; i < 5; ++i)
        Frame(0xFF101010 + i); // each frame a new picture: presented
    EXPECT_EQ(device->Mutex().ContextSwitchCount() - before, 5u);
    // A frame that only clears to the picture the window shows needs no GL work.
    before = device->Mutex().ContextSwitchCount();
    Frame(0xFF101014);
    EXPECT_EQ(device->Mutex().ContextSwitchCount(), before);
    // Calls that need no GL work do not make the context current at all.
    before = device->Mutex().ContextSwitchCount();
    ASSERT_OK(device->SetRenderState(RenderState::CullMode, std::uint32_t(CullMode::None)));
    void* data = nullptr;
    ASSERT_OK(vertices->Lock(0, 16, &data, LockFlag::ReadOnly));
    ASSERT_OK(vertices->Unlock());
    EXPECT_EQ(device->Mutex().ContextSwitchCount(), before);
}

class Pacing : public DeviceFixture
{
protected:
    void SetUp() override
    {
        PresentParameters parameters = DefaultParameters();
        parameters.presentationInterval = PresentInterval::Default;
        CreateDevice(parameters);
    }

    void Frame()
    {
        Hold hold(device->Mutex());
        ASSERT_OK(device->BeginScene());
        ASSERT_OK(device->Clear(ClearFlag::Target, 0xFF202020, 1.0f, 0));
        ASSERT_OK(device->EndScene());
        ASSERT_OK(device->Present());
    }
};

TEST_F(Pacing, DefaultIntervalHoldsFramesToTheRefreshRate)
{
    // Displays that report no rate (Xvfb, the offscreen driver) are taken as 60 Hz.
    DisplayMode desktop;
    ASSERT_OK(direct3D->GetAdapterDisplayMode(0, desktop));
    double period = 1000.0 / (desktop.refreshRate ? desktop.refreshRate : 60);
    Frame();
    Frame(); // the window's size taken in: from here on the picture is still
    std::uint64_t swaps = device->SwapCount();
    Clock::time_point start = Clock::now();
    for (int i = 0; i < 6; ++i)
        Frame();
    double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Seven frames span six periods; a quarter of a period may be let through early.
    // Frames that are not swapped (a still picture) are paced all the same.
    EXPECT_EQ(device->SwapCount(), swaps) << "a still picture was swapped again";
    EXPECT_GE(elapsed, 6 * period * 0.75) << "frames were not paced";
}

TEST_F(Pacing, WaitHappensAfterTheMutexIsFree)
{
    // A loader that asks for the mutex while the render thread sits in its pacing wait
    // gets it at once, well before the render thread comes out of the wait. Were the wait
    // inside the hold, the loader would get the mutex only as the wait ended. A loader
    // that the scheduler wakes too late to ask during the wait proves nothing either way,
    // so such a round is run again.
    using Milliseconds = std::chrono::duration<double, std::milli>;
    int conclusiveRounds = 0;
    for (int round = 0; round < 20 && conclusiveRounds < 3; ++round)
    {
        std::mutex lock;
        std::condition_variable signal;
        bool presented = false;
        Clock::time_point loaderAsked{};
        Clock::time_point loaderHadMutex{};
        Clock::time_point renderLeftFrame{};

        std::thread loader(
            [&]
            {
                std::unique_lock<std::mutex> wait(lock);
                signal.wait(wait, [&] { return presented; });
                wait.unlock();
                loaderAsked = Clock::now();
                Hold hold(device->Mutex());
                loaderHadMutex = Clock::now();
            });

        Frame(); // starts the pacer's grid
        {
            Hold hold(device->Mutex());
            ASSERT_OK(device->BeginScene());
            ASSERT_OK(device->EndScene());
            ASSERT_OK(device->Present()); // comes early: its wait is due when the hold ends
            {
                std::lock_guard<std::mutex> guard(lock);
                presented = true;
            }
            signal.notify_one();
        }
        renderLeftFrame = Clock::now();
        loader.join();

        if (Milliseconds(renderLeftFrame - loaderAsked).count() < 5.0)
            continue; // the loader asked too late to tell anything
        ++conclusiveRounds;
        EXPECT_GT(Milliseconds(renderLeftFrame - loaderHadMutex).count(), 2.0)
            << "the loader only got the mutex as the render thread's pacing wait ended";
    }
    EXPECT_GT(conclusiveRounds, 0) << "the loader never asked during a pacing wait";
}

} // namespace
} // namespace Korvane::GPU::Testing
