// Frame costs of the GPU device layer on a 1024 × 768 back buffer, presented without
// pacing so the figures are the device's own:
//   ClearPresent        clear and present (the reference frame); the clear colour changes
//                       every frame, so every frame really reaches the window (the device
//                       does not swap a frame that shows what the window already shows)
//   StreamedTriangles   10,000 small triangles through a 16 KiB dynamic buffer in 4 KiB
//                       batches, the way the streaming vertex buffer draws
//   BlendedQuad         one full-screen textured quad with alpha blending
//   TextureUpload       a 1024 × 768 ARGB texture filled and drawn every frame, the way
//                       the GUI's screen texture is
// Each reports milliseconds per frame and the ratio to the reference frame.
// Runs on the display it finds (Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24"), and on
// SDL's offscreen EGL driver when there is none.

#include "FrameBenchSupport.h"

#include "platform/gpu/Device.h"
#include "platform/gpu/Direct3D.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/VertexBuffer.h"
#include "platform/gpu/VertexDeclaration.h"
#include "platform/os/Window.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

using namespace Korvane::GPU;
using Clock = std::chrono::steady_clock;
using Hold = std::lock_guard<DeviceMutex>;

constexpr std::uint32_t Width = 1024;
constexpr std::uint32_t Height = 768;

struct ColouredVertex
{
    float x, y, z;
    std::uint32_t colour;
};

struct TexturedVertex
{
    float x, y, z;
    float u, v;
};

Matrix PixelProjection()
{
    Matrix projection;
    projection.m[0][0] = 2.0f / Width;
    projection.m[1][1] = -2.0f / Height;
    projection.m[2][2] = 1.0f;
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = 1.0f;
    projection.m[3][3] = 1.0f;
    return projection;
}

// The window, device and resources every benchmark draws with.
struct Bench
{
    std::unique_ptr<Korvane::OS::Window> window;
    std::unique_ptr<Direct3D> direct3D;
    std::unique_ptr<Device> device;
    std::unique_ptr<VertexDeclaration> positionColour;
    std::unique_ptr<VertexDeclaration> positionTexcoord;
    std::unique_ptr<VertexBuffer> stream;
    std::unique_ptr<VertexBuffer> quad;
    std::unique_ptr<Texture> picture;
    std::unique_ptr<Texture> screen;
    std::vector<std::uint32_t> screenImage;
    double referenceMilliseconds = 0.0;
    std::uint32_t frames = 0;

    bool Ready() const { return device != nullptr; }

    Bench()
    {
        window = std::make_unique<Korvane::OS::Window>(u"GPU benchmark", Width, Height);
        window->Show();
        direct3D = Direct3D::Create();
        if (!direct3D)
            return;
        PresentParameters parameters;
        parameters.backBufferWidth = Width;
        parameters.backBufferHeight = Height;
        parameters.deviceWindow = window->NativeHandle();
        parameters.presentationInterval = PresentInterval::Immediate;
        if (Failed(
                direct3D->CreateDevice(0, nullptr, CreateFlag::Multithreaded, parameters, device)))
            return;

        Hold hold(device->Mutex());
        const VertexElement colourElements[] = {
            {0, 0, DeclarationType::Float3, 0, DeclarationUsage::Position, 0},
            {0, 12, DeclarationType::Colour, 0, DeclarationUsage::Colour, 0},
        };
        const VertexElement textureElements[] = {
            {0, 0, DeclarationType::Float3, 0, DeclarationUsage::Position, 0},
            {0, 12, DeclarationType::Float2, 0, DeclarationUsage::TextureCoordinate, 0},
        };
        device->CreateVertexDeclaration(colourElements, positionColour);
        device->CreateVertexDeclaration(textureElements, positionTexcoord);
        device->CreateVertexBuffer(16384, Usage::Dynamic | Usage::WriteOnly, Pool::Default, stream);
        device->CreateVertexBuffer(4 * sizeof(TexturedVertex), Usage::WriteOnly, Pool::Managed,
                                   quad);
        const TexturedVertex corners[] = {{-0.5f, -0.5f, 0, 0, 0},
                                          {Width - 0.5f, -0.5f, 0, 1, 0},
                                          {Width - 0.5f, Height - 0.5f, 0, 1, 1},
                                          {-0.5f, Height - 0.5f, 0, 0, 1}};
        void* data = nullptr;
        quad->Lock(0, 0, &data, 0);
        std::memcpy(data, corners, sizeof corners);
        quad->Unlock();

        screenImage.resize(std::size_t(Width) * Height);
        for (std::uint32_t y = 0; y < Height; ++y)
            for (std::uint32_t x = 0; x < Width; ++x)
                screenImage[y * Width + x] = 0x80000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8;
        device->CreateTexture(Width, Height, 1, 0, Format::A8R8G8B8, Pool::Managed, picture);
        device->CreateTexture(Width, Height, 1, 0, Format::A8R8G8B8, Pool::Managed, screen);
        Upload(*picture);

        device->SetTransform(TransformType::Projection, PixelProjection());
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetRenderState(RenderState::CullMode, std::uint32_t(CullMode::None));
        device->SetRenderState(RenderState::ZEnable, 0);
        device->SetSamplerState(0, SamplerState::MinFilter, std::uint32_t(TextureFilter::Point));
        device->SetSamplerState(0, SamplerState::MagFilter, std::uint32_t(TextureFilter::Point));
    }

    void Upload(Texture& texture)
    {
        LockedRectangle locked;
        if (Failed(texture.LockRect(0, &locked, nullptr, 0)))
            return;
        for (std::uint32_t y = 0; y < Height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + std::size_t(y) * locked.pitch,
                        screenImage.data() + std::size_t(y) * Width, Width * 4);
        texture.UnlockRect(0);
    }

    // One frame: clear, `draw`, present, all in one bracket of device work.
    template <typename Draw> void Frame(Draw draw)
    {
        Hold hold(device->Mutex());
        device->BeginScene();
        device->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF203040u ^ (frames++ & 1), 1.0f, 0);
        draw();
        device->EndScene();
        device->Present();
    }

    void DrawQuad(Texture& texture, bool blended)
    {
        device->SetRenderState(RenderState::AlphaBlendEnable, blended ? 1 : 0);
        device->SetRenderState(RenderState::SourceBlend, std::uint32_t(BlendFactor::SourceAlpha));
        device->SetRenderState(RenderState::DestinationBlend,
                               std::uint32_t(BlendFactor::InverseSourceAlpha));
        device->SetTexture(0, &texture);
        device->SetVertexDeclaration(positionTexcoord.get());
        device->SetStreamSource(0, quad.get(), 0, sizeof(TexturedVertex));
        device->DrawPrimitive(PrimitiveType::TriangleFan, 0, 2);
        device->SetTexture(0, nullptr);
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    }

    // 10,000 triangles of a few pixels, staged 4 KiB at a time into the 16 KiB buffer.
    void DrawStreamedTriangles()
    {
        constexpr std::uint32_t Triangles = 10000;
        constexpr std::uint32_t BatchBytes = 4096;
        constexpr std::uint32_t TriangleBytes = 3 * sizeof(ColouredVertex);
        constexpr std::uint32_t PerBatch = BatchBytes / TriangleBytes;
        device->SetVertexDeclaration(positionColour.get());
        device->SetStreamSource(0, stream.get(), 0, sizeof(ColouredVertex));
        ColouredVertex staging[PerBatch * 3];
        std::uint32_t writeOffset = 0;
        for (std::uint32_t first = 0; first < Triangles; first += PerBatch)
        {
            std::uint32_t count = std::min(PerBatch, Triangles - first);
            for (std::uint32_t i = 0; i < count; ++i)
            {
                std::uint32_t n = first + i;
                float x = float((n * 37) % (Width - 8));
                float y = float((n * 11) % (Height - 8));
                std::uint32_t colour = 0xFF000000u | (n * 2654435761u >> 8);
                staging[i * 3] = {x, y, 0, colour};
                staging[i * 3 + 1] = {x + 6, y, 0, colour};
                staging[i * 3 + 2] = {x, y + 6, 0, colour};
            }
            std::uint32_t bytes = count * TriangleBytes;
            std::uint32_t flags =
                writeOffset == 0 ? LockFlag::Discard : LockFlag::Discard | LockFlag::NoOverwrite;
            void* data = nullptr;
            stream->Lock(writeOffset, bytes, &data, flags);
            std::memcpy(data, staging, bytes);
            stream->Unlock();
            device->DrawPrimitive(PrimitiveType::TriangleList, writeOffset / sizeof(ColouredVertex),
                                  count);
            writeOffset += bytes;
            if (writeOffset + BatchBytes >= 16384)
                writeOffset = 0;
        }
    }
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

template <typename Draw> double MillisecondsPerFrame(Bench& bench, int frames, Draw draw)
{
    Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i)
        bench.Frame(draw);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

double ReferenceMilliseconds(Bench& bench)
{
    if (bench.referenceMilliseconds == 0.0)
        bench.referenceMilliseconds = MillisecondsPerFrame(bench, 60, [] {});
    return bench.referenceMilliseconds;
}

// Runs frames of `draw` and reports them per frame and against the reference frame; the
// reference run's own figure becomes the reference for the runs after it.
template <typename Draw> void RunFrames(benchmark::State& state, Draw draw, bool reference = false)
{
    Bench& bench = Shared();
    if (!bench.Ready())
    {
        state.SkipWithError("no GL device (run under Xvfb or SDL_VIDEODRIVER=offscreen)");
        return;
    }
    bench.Frame(draw); // programs generated, textures resident
    double perFrame = FrameBench::MillisecondsPerFrame(state, [&] { bench.Frame(draw); });
    if (reference)
        bench.referenceMilliseconds = perFrame;
    state.counters["x_clear_present"] = perFrame / ReferenceMilliseconds(bench);
}

void ClearPresent(benchmark::State& state)
{
    RunFrames(
        state, [] {}, true);
}

void StreamedTriangles(benchmark::State& state)
{
    Bench& bench = Shared();
    RunFrames(state, [&] { bench.DrawStreamedTriangles(); });
}

void BlendedQuad(benchmark::State& state)
{
    Bench& bench = Shared();
    RunFrames(state, [&] { bench.DrawQuad(*bench.picture, true); });
}

void TextureUpload(benchmark::State& state)
{
    Bench& bench = Shared();
    RunFrames(state,
              [&]
              {
                  bench.Upload(*bench.screen);
                  bench.DrawQuad(*bench.screen, true);
              });
}

BENCHMARK(ClearPresent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(StreamedTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BlendedQuad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(TextureUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    // Without a display (bench/run on a headless machine) draw through SDL's offscreen
    // EGL driver rather than report nothing.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(nullptr);
    return 0;
}
