#pragma once
// The drawing device: the subset of the Direct3D 9 device the engine uses, over an
// OpenGL 3.3 core context.
//
// Drawing goes into a back buffer of the layer's own (a framebuffer object of the size,
// format, depth-stencil format and sample count the presentation parameters ask for);
// Present copies it onto the window, stretched to the window's drawable size, and swaps.
// Fixed-function drawing is emulated by generated programs (ProgramCache), one per
// combination of the states that change the pipeline.
//
// Conventions kept from the original platform: left-handed, row-vector transforms;
// viewports in pixels from the top left with a 0..1 depth range; clockwise triangles on
// screen are front faces; pixel centres on integer coordinates; colours as ARGB words.
//
// Threads: every call takes the device mutex (Mutex()), which is re-entrant and carries
// the GL context to the thread that holds it. Hold it around a bracket of work (a frame
// from BeginScene to Present, a whole upload) so the context moves once per bracket:
//
//     std::lock_guard<GPU::DeviceMutex> hold(device.Mutex());
//
// Present's frame-pacing wait happens when the presenting thread's outermost hold ends,
// after the mutex is free. Locks of the engine that a thread holding the device mutex
// may wait for (the graphical manager's use lock) must be taken before the device
// mutex, never inside it: the thread that resets the device needs the mutex too.
//
// Unchanged frames: a clear of the whole target is kept until something needs the back
// buffer, and Present skips the copy and the swap when the back buffer holds one colour
// throughout and the window already shows that colour at its present size, and nothing
// has invalidated the window since (InvalidateWindow: exposed, shown again; a reset or a
// new back buffer). Such a frame costs no GL work and no request to the display, and is
// paced like any other. Any draw, another colour, a clear of part of the target or an
// invalidation presents again; a new back buffer or window size presents twice, since
// drivers may pick up a new window size only at the swap after it.
//
// Lost devices: ForceDeviceLost (a test hook) puts the device into the lost state of
// the original platform: Present reports
// DeviceLost, drawing does nothing, TestCooperativeLevel answers DeviceLost and then
// DeviceNotReset, and Reset brings the device back. A GPU reset reported by the driver
// loses the device the same way. Reset refuses to run while default-pool objects are
// alive; after a loss it builds a new context and rebuilds every managed object from
// its CPU copy, so managed objects survive with their contents.

#include "platform/gpu/DeviceObject.h"
#include "platform/gpu/FramePacer.h"
#include "platform/gpu/ProgramCache.h"
#include "platform/gpu/Result.h"
#include "platform/gpu/StateBlock.h"
#include "platform/gpu/Types.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

namespace Korvane::GPU
{

class IndexBuffer;
class Texture;
class VertexBuffer;
class VertexDeclaration;

class Device
{
public:
    ~Device();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    DeviceMutex& Mutex() { return link->mutex; }

    // Ok, DeviceLost (lost, cannot be reset yet) or DeviceNotReset (Reset now).
    Result TestCooperativeLevel();
    // Re-creates the back buffer from new parameters (sizes of 0 are filled in from the
    // window) and returns every state to its default. Fails with InvalidCall while
    // default-pool objects are alive, DeviceLost while the device cannot be reset yet;
    // a failed Reset leaves the device lost until a Reset succeeds.
    Result Reset(PresentParameters& parameters);
    Result Present();
    // The window lost what it showed (exposed, shown again): the next Present copies the
    // back buffer onto it even when the picture has not changed. Any thread.
    void InvalidateWindow();
    // Swaps since the device was created: presents that reached the window.
    std::uint64_t SwapCount();

    Result BeginScene();
    Result EndScene();

    // Clears colour (ARGB), depth and stencil over the viewport or the whole target.
    Result Clear(std::uint32_t clearFlags, std::uint32_t colour, float depth, std::uint32_t stencil,
                 ClearRegion region = ClearRegion::Viewport);

    Result SetViewport(const Viewport& viewport);
    Viewport GetViewport();

    Result SetRenderState(RenderState state, std::uint32_t value);
    std::uint32_t GetRenderState(RenderState state);
    // The layer has one sampler and one texture stage: index 0.
    Result SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value);
    std::uint32_t GetSamplerState(std::uint32_t sampler, SamplerState state);
    Result SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value);
    std::uint32_t GetTextureStageState(std::uint32_t stage, TextureStageState state);

    Result SetTransform(TransformType type, const Matrix& matrix);
    Matrix GetTransform(TransformType type);
    Result SetMaterial(const Material& material);
    Material GetMaterial();

    // Binding does not take ownership; unbind (or bind another) before destroying.
    Result SetTexture(std::uint32_t stage, Texture* texture);
    Result SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                           std::uint32_t stride);
    Result SetIndices(IndexBuffer* buffer);
    Result SetVertexDeclaration(VertexDeclaration* declaration);

    // Lengths are in bytes. Dynamic usage needs the default pool.
    Result CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, Pool pool,
                              std::unique_ptr<VertexBuffer>& buffer);
    // Format Index16 or Index32.
    Result CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                             std::unique_ptr<IndexBuffer>& buffer);
    // Levels 0 makes the full chain down to 1 × 1. Formats L8, R8G8B8, A8R8G8B8 and
    // X8R8G8B8; dynamic and render-target usage need the default pool.
    Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint32_t usage, Format format, Pool pool,
                         std::unique_ptr<Texture>& texture);
    Result CreateVertexDeclaration(std::span<const VertexElement> elements,
                                   std::unique_ptr<VertexDeclaration>& declaration);

    // Draws from the stream source with the current declaration, inside a scene.
    Result DrawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                         std::uint32_t primitiveCount);
    // Indices are read from `startIndex` and added to `baseVertexIndex`; `minIndex` and
    // `vertexCount` bound the vertices the indices may reach (relative to the base).
    Result DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex,
                                std::uint32_t minIndex, std::uint32_t vertexCount,
                                std::uint32_t startIndex, std::uint32_t primitiveCount);

    PresentParameters GetPresentParameters();
    Capabilities GetCapabilities() const { return capabilities; }

    // Device objects still alive (they keep the device from being released cleanly).
    std::size_t LiveObjectCount();
    // Generated fixed-function programs since the device was created.
    std::uint32_t GeneratedProgramCount();
    // Why the last program failed to build, for diagnostics.
    std::string LastProgramError();

    // Test hook: the device becomes lost. TestCooperativeLevel answers DeviceLost
    // `lostAnswers` times, then DeviceNotReset until a Reset.
    void ForceDeviceLost(std::uint32_t lostAnswers = 1);
    // Test hook: the back buffer as it is now (not what was last presented).
    Result ReadBackBuffer(Image& image);

private:
    friend class Direct3D;
    friend class DeviceObject;

    enum class Cooperation
    {
        Operational,
        Lost,
        NotReset,
    };

    struct Stream
    {
        VertexBuffer* buffer = nullptr;
        std::uint32_t offset = 0;
        std::uint32_t stride = 0;
    };

    static constexpr std::uint32_t MaxStreams = 4;

    Device(void* window, const Capabilities& capabilities);
    // Creates the context and back buffer; the device is unusable if this fails.
    Result Initialise(PresentParameters& parameters);
    // The context and the device's own GL objects; under the mutex.
    Result CreateContext();
    // Frees every GL object (the objects' too) and the context; under the mutex.
    void DestroyContext();
    // A new context after a loss, with every object rebuilt from its CPU copy.
    Result RecreateContext();

    void RegisterObject(DeviceObject* object);
    void UnregisterObject(DeviceObject* object);

    Result ValidatePresentParameters(PresentParameters& parameters) const;
    // Enters or leaves full screen as the parameters ask.
    Result ApplyWindowMode(const PresentParameters& parameters);
    // Swap control and frame pacing for the current parameters; needs the context.
    void ApplyPresentationInterval();
    Result CreateBackBuffer();
    void DeleteBackBuffer();
    void ResetState();
    // Binds the back buffer for drawing and marks every GL state as unknown.
    void InvalidateGLState();

    // Applies what changed since the last draw; false when the draw cannot happen.
    Result PrepareDraw();
    void ApplyVertexAttributes();
    void ApplyViewport();
    void ApplyScissor(bool enabled, const Viewport& area);
    void ResolveBackBuffer();
    // A colour as the back buffer stores it (no alpha in X8R8G8B8).
    std::uint32_t StoredColour(std::uint32_t colour) const;
    // Whole-target clears: recorded, then done in one GL clear when the back buffer is
    // needed (the context must be current for the flush).
    void DeferClear(std::uint32_t clearFlags, std::uint32_t colour, float depth,
                    std::uint32_t stencil);
    void FlushPendingClear();
    void ClearBackBuffer(std::uint32_t clearFlags, std::uint32_t colour, float depth,
                         std::uint32_t stencil, bool inViewport);

    std::shared_ptr<DeviceLink> link;
    void* window = nullptr;
    void* context = nullptr;
    Capabilities capabilities;
    std::uint32_t maxSamples = 0;
    PresentParameters parameters;
    bool fullScreenApplied = false;

    Cooperation cooperation = Cooperation::Operational;
    std::uint32_t lostAnswersLeft = 0;
    bool contextLost = false;   // the next Reset must build a new context
    bool reportsResets = false; // the context tells when the GPU was reset
    bool inScene = false;

    StateBlock states;
    Viewport viewport;
    Texture* texture = nullptr;
    std::array<Stream, MaxStreams> streams{};
    IndexBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;

    // GL objects of the device itself.
    std::uint32_t framebuffer = 0;
    std::uint32_t colourBuffer = 0;
    std::uint32_t depthBuffer = 0;
    std::uint32_t resolveFramebuffer = 0;
    std::uint32_t resolveColourBuffer = 0;
    std::uint32_t vertexArray = 0;
    std::uint32_t sampler = 0;
    std::uint32_t whiteTexture = 0;
    std::uint32_t maxAnisotropy = 1;

    ProgramCache programs;
    ProgramCache::Program* program = nullptr;
    std::uint64_t uniformGeneration = 1;
    bool attributesStale = true;
    bool viewportStale = true;
    bool textureStale = true;
    std::uint32_t enabledAttributes = 0;

    FramePacer pacer;

    struct PendingClear
    {
        std::uint32_t flags = 0; // 0: nothing pending
        std::uint32_t colour = 0;
        float depth = 1.0f;
        std::uint32_t stencil = 0;
    };
    PendingClear pendingClear;
    // The colour the back buffer holds throughout (pending clear included), when it is
    // one colour; the colour the window shows, when it is known to show one; and the
    // window's size at the last swap.
    std::optional<std::uint32_t> backBufferColour;
    std::optional<std::uint32_t> shownColour;
    int swappedWidth = 0;
    int swappedHeight = 0;
    std::atomic<bool> windowInvalidated{true};
    std::uint64_t swaps = 0;

    std::unordered_set<DeviceObject*> objects;
    std::size_t defaultPoolObjects = 0;
};

} // namespace Korvane::GPU
