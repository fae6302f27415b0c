/*
 * Drives one OpenGL 3.3 core context on an SDL window as a fixed-function rendering device.
 * Drawing goes into an offscreen framebuffer, multisampled when asked, that Present resolves and
 * blits to the window before swapping. Each public call takes the mutex of a link that the device
 * shares with every object it creates; registered objects are rebuilt from their CPU copies when
 * Reset replaces a lost context. Clears of the whole target are held back until something needs
 * the pixels, so that idle frames can skip the swap. State changes only set flags; PrepareDraw
 * turns them into GL state, a cached program and attribute bindings just before each draw.
 * Initialise comes first, draws need BeginScene, and Present is refused inside a scene.
 */
#include "platform/gpu/Device.h"

#include "platform/gpu/IndexBuffer.h"
#include "platform/gpu/PipelineKey.h"
#include "platform/gpu/ProgramSource.h"
#include "platform/gpu/StateApplier.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/VertexBuffer.h"
#include "platform/gpu/VertexDeclaration.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <epoxy/gl.h>

namespace Korvane::GPU
{

namespace
{

using Hold = std::lock_guard<DeviceMutex>;

// When SDL reports no refresh rate, pacing assumes 60 Hz, a period of about 16.7 ms per refresh.
constexpr double FallbackRefreshRate = 60.0;

SDL_Window* AsWindow(void* window)
{
    return static_cast<SDL_Window*>(window);
}

GLenum ToGL(PrimitiveType type)
{
    switch (type)
    {
    case PrimitiveType::PointList:
        return GL_POINTS;
    case PrimitiveType::LineList:
        return GL_LINES;
    case PrimitiveType::LineStrip:
        return GL_LINE_STRIP;
    case PrimitiveType::TriangleList:
        return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan:
        return GL_TRIANGLE_FAN;
    }
    // A value outside the enum draws as a triangle list.
    return GL_TRIANGLES;
}

void Uniform(GLint location, const ColourValue& colour)
{
    // A location of -1 means the selected program has no such uniform, and the value is skipped.
    if (location >= 0)
        glUniform4f(location, colour.r, colour.g, colour.b, colour.a);
}

void Uniform(GLint location, std::uint32_t argb)
{
    if (location < 0)
        return;
    float rgba[4];
    StateApplier::ToFloats(argb, rgba);
    glUniform4fv(location, 1, rgba);
}

// Attribute location of an element, −1 for elements that do not reach the pipeline.
int LocationOf(const VertexElement& element)
{
    // Only the first set of each usage reaches the pipeline; a second texture coordinate set
    // (usage index 1) is neither bound nor bounds-checked.
    if (element.usageIndex != 0)
        return -1;
    switch (element.usage)
    {
    case DeclarationUsage::Position:
        return ProgramSource::PositionLocation;
    case DeclarationUsage::Colour:
        return ProgramSource::ColourLocation;
    case DeclarationUsage::TextureCoordinate:
        return ProgramSource::TextureCoordinateLocation;
    case DeclarationUsage::Normal:
        return ProgramSource::NormalLocation;
    }
    return -1;
}

std::uint32_t FullChainLength(std::uint32_t width, std::uint32_t height)
{
    // Counts the levels down to 1x1 along the longer side: 256x64 halves 256 eight times, giving 9
    // levels, and a 5x5 texture has 3 (5, 2, 1).
    std::uint32_t levels = 1;
    for (std::uint32_t side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}

bool KnownInterval(std::uint32_t interval)
{
    return interval == PresentInterval::Default || interval == PresentInterval::One ||
           interval == PresentInterval::Two || interval == PresentInterval::Immediate;
}

} // namespace

Device::Device(void* deviceWindow, const Capabilities& deviceCapabilities)
    : link(std::make_shared<DeviceLink>()), window(deviceWindow), capabilities(deviceCapabilities)
{
    // Objects reach the device through the shared link and see a null pointer once the device is
    // gone.
    link->device = this;
}

Device::~Device()
{
    Hold hold(link->mutex);
    // Objects that outlive the device keep their CPU copies and refuse further calls.
    DestroyContext();
    // The set only holds pointers; its objects stay owned by their creators.
    objects.clear();
    link->device = nullptr;
    // The desktop display mode is restored only if this device switched the window to full screen.
    if (fullScreenApplied)
        SDL_SetWindowFullscreen(AsWindow(window), 0);
}

Result Device::CreateContext()
{
    // Ask for a context that reports GPU resets, so that a reset can show as a lost
    // device; drivers that cannot make one get a plain context.
    int flags = 0;
    // The current attributes are saved so that they are put back once the context exists, and the
    // robustness request does not apply to contexts created later.
    int notification = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_FLAGS, &flags);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, &notification);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, flags | SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
    context = SDL_GL_CreateContext(AsWindow(window));
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, flags);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, notification);
    if (!context)
        context = SDL_GL_CreateContext(AsWindow(window));
    if (!context)
        return Result::NotAvailable;
    // The mutex is given the window and context so that its MakeContextCurrent can bind them.
    link->mutex.AttachContext(window, context);
    if (!link->mutex.MakeContextCurrent())
        return Result::DriverInternalError;

    GLint strategy = 0;
    glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
    // The strategy query can raise an error on contexts without robustness; draining every flag
    // keeps later out-of-memory checks from reading a stale error.
    while (glGetError() != GL_NO_ERROR)
        ;
    // Resets are reported only when the context loses itself on a reset and
    // glGetGraphicsResetStatus exists, in GL 4.5 or through the robustness extension.
    reportsResets = strategy == GL_LOSE_CONTEXT_ON_RESET &&
                    (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness"));

    // The core profile draws only through a vertex array object; this one serves every draw, and a
    // new one has all attributes disabled, so the mask starts at 0.
    glGenVertexArrays(1, &vertexArray);
    enabledAttributes = 0;
    // One sampler object bound to unit 0 carries the sampler states for every texture.
    glGenSamplers(1, &sampler);
    // A 1x1 white texture stays bound to unit 0 whenever no texture is set, so the unit never
    // samples an empty binding.
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    const std::uint32_t white = 0xFFFFFFFF;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    // With its maximum level at 0 the texture is complete without mipmaps, whatever minification
    // filter the sampler uses.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return Result::Ok;
}

void Device::DestroyContext()
{
    if (!context)
        return;
    // GL names can be deleted only in a current context; if it cannot be made current they are
    // just forgotten and the context is deleted anyway.
    if (link->mutex.MakeContextCurrent())
    {
        for (DeviceObject* object : objects)
            object->DeleteDeviceObjects();
        programs.Clear();
        program = nullptr;
        DeleteBackBuffer();
        if (vertexArray)
            glDeleteVertexArrays(1, &vertexArray);
        if (sampler)
            glDeleteSamplers(1, &sampler);
        if (whiteTexture)
            glDeleteTextures(1, &whiteTexture);
    }
    vertexArray = sampler = whiteTexture = 0;
    link->mutex.AttachContext(nullptr, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    context = nullptr;
}

Result Device::RecreateContext()
{
    DestroyContext();
    Result result = CreateContext();
    if (Failed(result))
        return result;
    // Managed objects come back from their CPU copies (default-pool ones are all gone:
    // Reset does not run while one is alive).
    for (DeviceObject* object : objects)
    {
        // The first object that cannot be rebuilt stops the loop, and its failure becomes Reset's
        // result.
        result = object->CreateDeviceObjects();
        if (Failed(result))
            return result;
    }
    return Result::Ok;
}

Result Device::Initialise(PresentParameters& requested)
{
    Hold hold(link->mutex);
    // Validation fills in defaults in the caller's parameters, such as the window size for a zero
    // width.
    Result result = ValidatePresentParameters(requested);
    if (Failed(result))
        return result;
    parameters = requested;
    // The window mode is set before the context exists, and the swap interval only after it is
    // current.
    result = ApplyWindowMode(parameters);
    if (Failed(result))
        return result;

    result = CreateContext();
    if (Failed(result))
        return result;
    // An anisotropy limit of 0 is treated as 1.
    maxAnisotropy = std::max<std::uint32_t>(1, capabilities.maxAnisotropy);

    result = CreateBackBuffer();
    if (Failed(result))
        return result;
    ApplyPresentationInterval();
    ResetState();
    return Result::Ok;
}

Result Device::ValidatePresentParameters(PresentParameters& requested) const
{
    if (requested.deviceWindow && requested.deviceWindow != window)
        return Result::InvalidCall; // the context lives on the window it was made for
    requested.deviceWindow = window;
    // Windowed mode gets X8R8G8B8 by default; in full screen an unknown format is refused by the
    // next check.
    if (requested.backBufferFormat == Format::Unknown && requested.windowed)
        requested.backBufferFormat = Format::X8R8G8B8;
    if (requested.backBufferFormat != Format::A8R8G8B8 &&
        requested.backBufferFormat != Format::X8R8G8B8)
        return Result::InvalidCall;
    if (requested.backBufferCount == 0)
        requested.backBufferCount = 1;
    if (requested.backBufferCount > 3)
        return Result::InvalidCall;
    // The multisample type is a sample count: 0 means none, 1 is refused, and 2 to 16 must also
    // fit the device's maximum, with quality 0.
    std::uint32_t samples = requested.multisampleType;
    if (samples == 1 || samples > 16 || samples > maxSamples || requested.multisampleQuality != 0)
        return Result::InvalidCall;
    if (requested.swapEffect != SwapEffect::Discard)
        return Result::InvalidCall;
    if (requested.enableAutoDepthStencil && requested.autoDepthStencilFormat != Format::D24S8 &&
        requested.autoDepthStencilFormat != Format::D32 &&
        requested.autoDepthStencilFormat != Format::D16)
        return Result::InvalidCall;
    if (!KnownInterval(requested.presentationInterval))
        return Result::InvalidCall;
    // A windowed device cannot ask for a refresh rate.
    if (requested.windowed && requested.fullScreenRefreshRate != 0)
        return Result::InvalidCall;
    // A zero side takes the window's current size, at least 1 pixel.
    if (requested.backBufferWidth == 0 || requested.backBufferHeight == 0)
    {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(AsWindow(window), &width, &height);
        if (requested.backBufferWidth == 0)
            requested.backBufferWidth = static_cast<std::uint32_t>(std::max(width, 1));
        if (requested.backBufferHeight == 0)
            requested.backBufferHeight = static_cast<std::uint32_t>(std::max(height, 1));
    }
    // Both sides are checked against the maximum texture width; a reported maximum of 0 counts as
    // 1.
    std::uint32_t largest = std::max<std::uint32_t>(capabilities.maxTextureWidth, 1);
    if (requested.backBufferWidth > largest || requested.backBufferHeight > largest)
        return Result::InvalidCall;
    return Result::Ok;
}

Result Device::ApplyWindowMode(const PresentParameters& requested)
{
    SDL_Window* sdlWindow = AsWindow(window);
    if (!requested.windowed)
    {
        // Full screen switches the display to the back buffer's size and the requested refresh
        // rate.
        SDL_DisplayMode mode{};
        mode.format = SDL_PIXELFORMAT_RGB888;
        mode.w = int(requested.backBufferWidth);
        mode.h = int(requested.backBufferHeight);
        mode.refresh_rate = int(requested.fullScreenRefreshRate);
        if (SDL_SetWindowDisplayMode(sdlWindow, &mode) != 0 ||
            SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN) != 0)
            return Result::NotAvailable;
        fullScreenApplied = true;
    }
    else if (fullScreenApplied)
    {
        SDL_SetWindowFullscreen(sdlWindow, 0);
        fullScreenApplied = false;
    }
    return Result::Ok;
}

void Device::ApplyPresentationInterval()
{
    // Pacing: the driver's swap control where it works, the pacer on top of it where it
    // does not (the pacer asks for no wait when the swap itself already waited).
    bool immediate = parameters.presentationInterval == PresentInterval::Immediate;
    // Default and One wait one refresh, Two waits two, and Immediate turns the swap wait off.
    std::uint32_t refreshes = parameters.presentationInterval == PresentInterval::Two ? 2 : 1;
    SDL_GL_SetSwapInterval(immediate ? 0 : int(refreshes));
    double rate = FallbackRefreshRate;
    SDL_DisplayMode current;
    // A negative display index, SDL's error value, falls back to display 0.
    int display = SDL_GetWindowDisplayIndex(AsWindow(window));
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &current) == 0 &&
        current.refresh_rate > 0)
        rate = current.refresh_rate;
    if (immediate)
        pacer.SetPeriod(FramePacer::Clock::duration::zero());
    else
        pacer.SetPeriod(std::chrono::duration_cast<FramePacer::Clock::duration>(
            std::chrono::duration<double>(refreshes / rate)));
}

Result Device::CreateBackBuffer()
{
    GLsizei width = GLsizei(parameters.backBufferWidth);
    GLsizei height = GLsizei(parameters.backBufferHeight);
    // A sample count of 0 gives ordinary single-sample renderbuffers.
    GLsizei samples = GLsizei(parameters.multisampleType);

    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    if (parameters.enableAutoDepthStencil)
    {
        // D24S8 is attached as combined depth and stencil; D32 becomes a float depth buffer and
        // D16 a 16-bit one, both without stencil.
        GLenum format = GL_DEPTH24_STENCIL8;
        GLenum attachment = GL_DEPTH_STENCIL_ATTACHMENT;
        if (parameters.autoDepthStencilFormat == Format::D32)
        {
            format = GL_DEPTH_COMPONENT32F;
            attachment = GL_DEPTH_ATTACHMENT;
        }
        else if (parameters.autoDepthStencilFormat == Format::D16)
        {
            format = GL_DEPTH_COMPONENT16;
            attachment = GL_DEPTH_ATTACHMENT;
        }
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depthBuffer);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    // A blit out of a multisampled framebuffer cannot scale, so a single-sample resolve target of
    // the same size is made for Present and ReadBackBuffer to read from.
    if (complete && samples > 0)
    {
        glGenFramebuffers(1, &resolveFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
        glGenRenderbuffers(1, &resolveColourBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColourBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolveColourBuffer);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // A framebuffer that is not complete, or an out-of-memory error, deletes every part made so
    // far.
    if (!complete || glGetError() == GL_OUT_OF_MEMORY)
    {
        DeleteBackBuffer();
        return Result::OutOfVideoMemory;
    }

    // A new back buffer starts opaque black, depth 1, stencil 0.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Scissor off and every write mask open, so the clear reaches every pixel of every buffer.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The back buffer's content is one known colour, which lets Present compare it with what the
    // window shows.
    backBufferColour = 0xFF000000u;
    // The window shows an older back buffer, or nothing yet: the next Present shows this
    // one, and the one after it too (see Present).
    shownColour.reset();
    // A swapped size of 0 never matches a drawable size, so the next Present cannot skip its swap.
    swappedWidth = 0;
    swappedHeight = 0;
    return Result::Ok;
}

void Device::DeleteBackBuffer()
{
    // A deferred clear is dropped with the buffers it was meant for.
    pendingClear = PendingClear{};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Each name is zeroed, so calling this twice deletes nothing twice.
    for (std::uint32_t* name : {&framebuffer, &resolveFramebuffer})
    {
        if (*name)
            glDeleteFramebuffers(1, name);
        *name = 0;
    }
    for (std::uint32_t* name : {&colourBuffer, &depthBuffer, &resolveColourBuffer})
    {
        if (*name)
            glDeleteRenderbuffers(1, name);
        *name = 0;
    }
}

void Device::ResetState()
{
    // Returns every setting to its default, the viewport to the whole back buffer and every
    // binding to none, and ends any scene.
    states.ResetToDefaults(parameters.enableAutoDepthStencil);
    viewport = Viewport{0, 0, parameters.backBufferWidth, parameters.backBufferHeight, 0.0f, 1.0f};
    texture = nullptr;
    streams.fill(Stream{});
    indices = nullptr;
    declaration = nullptr;
    inScene = false;
    InvalidateGLState();
}

void Device::InvalidateGLState()
{
    // Rebinds the device's own GL objects and marks every cached state stale, so the next
    // PrepareDraw applies all of it again.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindVertexArray(vertexArray);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, sampler);
    glDisable(GL_SCISSOR_TEST);
    states.MarkChanged(StateBlock::AllChanged);
    attributesStale = true;
    viewportStale = true;
    textureStale = true;
    program = nullptr;
    // Programs store the generation they last received uniforms at; a new generation makes each of
    // them upload again when next used.
    ++uniformGeneration;
}

void Device::RegisterObject(DeviceObject* object)
{
    objects.insert(object);
    // Default-pool objects are counted because Reset is refused while any of them is alive.
    if (object->GetPool() == Pool::Default)
        ++defaultPoolObjects;
}

void Device::UnregisterObject(DeviceObject* object)
{
    // An object that is not registered changes nothing.
    if (objects.erase(object) == 0)
        return;
    if (object->GetPool() == Pool::Default)
        --defaultPoolObjects;
    // A destroyed object must not stay bound.
    if (texture == object)
    {
        texture = nullptr;
        textureStale = true;
        // Losing the texture switches to the untextured program, so program selection must run
        // again.
        states.MarkChanged(StateBlock::ProgramChanged);
    }
    for (Stream& stream : streams)
        if (stream.buffer == object)
        {
            stream = Stream{};
            attributesStale = true;
        }
    // Indices need no stale flag: each indexed draw binds them again.
    if (indices == object)
        indices = nullptr;
    if (declaration == object)
    {
        declaration = nullptr;
        attributesStale = true;
    }
}

Result Device::TestCooperativeLevel()
{
    Hold hold(link->mutex);
    // ForceDeviceLost(2) gives the answers DeviceLost, DeviceLost, then DeviceNotReset until a
    // successful Reset.
    switch (cooperation)
    {
    case Cooperation::Operational:
        return Result::Ok;
    case Cooperation::Lost:
        if (lostAnswersLeft > 0)
        {
            --lostAnswersLeft;
            return Result::DeviceLost;
        }
        cooperation = Cooperation::NotReset;
        return Result::DeviceNotReset;
    case Cooperation::NotReset:
        break;
    }
    return Result::DeviceNotReset;
}

void Device::ForceDeviceLost(std::uint32_t lostAnswers)
{
    Hold hold(link->mutex);
    // With no lost answers the device goes straight to waiting for a Reset.
    cooperation = lostAnswers > 0 ? Cooperation::Lost : Cooperation::NotReset;
    lostAnswersLeft = lostAnswers;
    contextLost = true; // as after a GPU reset: the next Reset rebuilds the context
    inScene = false;
}

Result Device::Reset(PresentParameters& requested)
{
    Hold hold(link->mutex);
    // A Reset is refused while the device still reports itself lost.
    if (cooperation == Cooperation::Lost && lostAnswersLeft > 0)
        return Result::DeviceLost;
    // As on the original platform, a failed reset leaves the device lost.
    cooperation = Cooperation::NotReset;
    // A copy is validated so that the caller's parameters change only when the reset succeeds.
    PresentParameters validated = requested;
    Result result = ValidatePresentParameters(validated);
    if (Failed(result))
        return result;
    if (defaultPoolObjects > 0)
        return Result::InvalidCall;
    // After a lost context the whole context is rebuilt, managed objects included; otherwise the
    // existing one only needs to be current.
    if (contextLost)
    {
        result = RecreateContext();
        if (Failed(result))
            return result;
        contextLost = false;
    }
    else if (!link->mutex.MakeContextCurrent())
    {
        return Result::DriverInternalError;
    }
    result = ApplyWindowMode(validated);
    if (Failed(result))
        return result;
    // The old back buffer goes before the parameters change, since they give its size.
    DeleteBackBuffer();
    parameters = validated;
    result = CreateBackBuffer();
    if (Failed(result))
        return result;
    requested = validated;
    ApplyPresentationInterval();
    ResetState();
    cooperation = Cooperation::Operational;
    return Result::Ok;
}

Result Device::Present()
{
    Hold hold(link->mutex);
    // Both a lost device and one waiting for a Reset answer DeviceLost here.
    if (cooperation != Cooperation::Operational)
        return Result::DeviceLost;
    if (inScene)
        return Result::InvalidCall;

    // SDL keeps the window's size from its events: no request to the display here.
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(AsWindow(window), &drawableWidth, &drawableHeight);
    // InvalidateWindow sets this flag without the mutex; exchange reads and clears it in one step.
    bool invalidated = windowInvalidated.exchange(false);
    // The swap is skipped when the back buffer holds one known colour, the window already shows
    // that colour, and the drawable is the size last swapped; a frame that only clears to that
    // colour does no GL work.
    bool unchanged = !invalidated && backBufferColour && shownColour == backBufferColour &&
                     drawableWidth == swappedWidth && drawableHeight == swappedHeight;
    if (!unchanged)
    {
        if (!link->mutex.MakeContextCurrent())
        {
            // The invalidation is put back so that the next Present does not skip.
            if (invalidated)
                windowInvalidated = true;
            return Result::DriverInternalError;
        }
        // A pending clear is done first so that the resolve and the blit read it.
        FlushPendingClear();
        ResolveBackBuffer();
        // A zero-sized drawable, such as a minimised window, is swapped without a blit.
        if (drawableWidth > 0 && drawableHeight > 0)
        {
            GLint width = GLint(parameters.backBufferWidth);
            GLint height = GLint(parameters.backBufferHeight);
            bool sameSize = width == drawableWidth && height == drawableHeight;
            // A multisampled back buffer is read through its resolved copy; the blit scales
            // linearly only when the sizes differ.
            glBindFramebuffer(GL_READ_FRAMEBUFFER,
                              resolveFramebuffer ? resolveFramebuffer : framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, width, height, 0, 0, drawableWidth, drawableHeight,
                              GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
            // The back buffer is bound again for both reading and drawing.
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        }
        SDL_GL_SwapWindow(AsWindow(window));
        ++swaps;
        // Drivers learn a new window size lazily (Mesa's software driver when the swap
        // has invalidated the drawable), so the first swap at a new size may show the
        // picture at the old one: it counts as shown once two swaps in a row were made
        // at the window's size.
        bool sizeSettled = drawableWidth == swappedWidth && drawableHeight == swappedHeight;
        swappedWidth = drawableWidth;
        swappedHeight = drawableHeight;
        // Resizing from 800x600 to 1024x768: the first Present at the new size does not match the
        // last swapped size, so nothing counts as shown; the second matches and records the
        // colour; only the third can be skipped.
        if (sizeSettled)
            shownColour = backBufferColour;
        else
            shownColour.reset();
        // The reset status is read after the swap, so a reset during this frame's work is caught
        // here.
        if (reportsResets && glGetGraphicsResetStatus() != GL_NO_ERROR)
        {
            // The GPU was reset and took the context with it: lost until a Reset builds a
            // new one.
            cooperation = Cooperation::Lost;
            // One lost answer: the next TestCooperativeLevel reports lost, and the one after it
            // asks for a Reset.
            lostAnswersLeft = 1;
            contextLost = true;
            return Result::DeviceLost;
        }
    }

    // A frame whose swap was skipped is paced like any other: the cycle keeps the
    // display's rate, and the pacer holds it for the whole period.
    FramePacer::Clock::time_point now = FramePacer::Clock::now();
    // The pacer gives the earliest time the next frame may start; only a time still ahead is
    // passed on.
    FramePacer::Clock::time_point until = pacer.AfterPresent(now);
    if (until > now)
        link->mutex.DeferWaitUntil(until);
    return Result::Ok;
}

void Device::InvalidateWindow()
{
    windowInvalidated = true;
}

std::uint64_t Device::SwapCount()
{
    Hold hold(link->mutex);
    // Counts real swaps only, not Presents whose swap was skipped.
    return swaps;
}

void Device::ResolveBackBuffer()
{
    // Only a multisampled back buffer has a resolve framebuffer.
    if (!resolveFramebuffer)
        return;
    GLint width = GLint(parameters.backBufferWidth);
    GLint height = GLint(parameters.backBufferHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
    // A same-size resolve of samples uses the nearest filter.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

Result Device::BeginScene()
{
    Hold hold(link->mutex);
    // Scenes do not nest.
    if (inScene)
        return Result::InvalidCall;
    inScene = true;
    return Result::Ok;
}

Result Device::EndScene()
{
    Hold hold(link->mutex);
    if (!inScene)
        return Result::InvalidCall;
    inScene = false;
    return Result::Ok;
}

Result Device::Clear(std::uint32_t clearFlags, std::uint32_t colour, float depth,
                     std::uint32_t stencil, ClearRegion region)
{
    Hold hold(link->mutex);
    constexpr std::uint32_t known = ClearFlag::Target | ClearFlag::ZBuffer | ClearFlag::Stencil;
    // At least one known flag, and nothing else.
    if (clearFlags == 0 || (clearFlags & ~known) != 0)
        return Result::InvalidCall;
    bool hasDepth = parameters.enableAutoDepthStencil;
    bool hasStencil = hasDepth && parameters.autoDepthStencilFormat == Format::D24S8;
    // Clearing depth needs a depth buffer, and clearing stencil needs the D24S8 format, the only
    // one with stencil.
    if (((clearFlags & ClearFlag::ZBuffer) && !hasDepth) ||
        ((clearFlags & ClearFlag::Stencil) && !hasStencil))
        return Result::InvalidCall;
    // Written as a negated range test so that a NaN depth is refused too.
    if ((clearFlags & ClearFlag::ZBuffer) && !(depth >= 0.0f && depth <= 1.0f))
        return Result::InvalidCall;
    // A lost device accepts a valid clear and does nothing.
    if (cooperation != Cooperation::Operational)
        return Result::Ok;

    Viewport whole{0, 0, parameters.backBufferWidth, parameters.backBufferHeight, 0.0f, 1.0f};
    // A viewport that covers the whole back buffer with depth 0 to 1 clears the same pixels as a
    // whole-target clear, so it is deferred too.
    if (region == ClearRegion::WholeTarget || viewport == whole)
    {
        // A clear of the whole target waits until something needs the back buffer (a
        // draw, a present that shows it, a read-back): an idle frame that only clears to
        // the colour the window already shows then touches neither GL nor the display.
        DeferClear(clearFlags, colour, depth, stencil);
        return Result::Ok;
    }
    if (!link->mutex.MakeContextCurrent())
        return Result::DriverInternalError;
    // A pending clear is done first, so the partial clear lands on top of it.
    FlushPendingClear();
    ClearBackBuffer(clearFlags, colour, depth, stencil, true);
    if (clearFlags & ClearFlag::Target)
        backBufferColour.reset();
    return Result::Ok;
}

std::uint32_t Device::StoredColour(std::uint32_t colour) const
{
    // Without an alpha channel the stored alpha is opaque: 0x00336699 is kept as 0xFF336699, so it
    // matches the colour Present records.
    return parameters.backBufferFormat == Format::X8R8G8B8 ? colour | 0xFF000000u : colour;
}

void Device::DeferClear(std::uint32_t clearFlags, std::uint32_t colour, float depth,
                        std::uint32_t stencil)
{
    // Clears of the whole target with no drawing between them come down to the last
    // value of each buffer.
    pendingClear.flags |= clearFlags;
    if (clearFlags & ClearFlag::Target)
    {
        pendingClear.colour = colour;
        backBufferColour = StoredColour(colour);
    }
    if (clearFlags & ClearFlag::ZBuffer)
        pendingClear.depth = depth;
    if (clearFlags & ClearFlag::Stencil)
        pendingClear.stencil = stencil;
}

void Device::FlushPendingClear()
{
    if (pendingClear.flags == 0)
        return;
    PendingClear clear = pendingClear;
    // The pending clear is reset before the clear runs, so it is done only once.
    pendingClear = PendingClear{};
    // A deferred clear covers the whole target, so it runs without the scissor.
    ClearBackBuffer(clear.flags, clear.colour, clear.depth, clear.stencil, false);
}

void Device::ClearBackBuffer(std::uint32_t clearFlags, std::uint32_t colour, float depth,
                             std::uint32_t stencil, bool inViewport)
{
    ApplyScissor(inViewport, viewport);
    GLbitfield bits = 0;
    if (clearFlags & ClearFlag::Target)
    {
        float rgba[4];
        StateApplier::ToFloats(colour, rgba);
        // A back buffer without alpha gets an alpha of 1.
        if (parameters.backBufferFormat == Format::X8R8G8B8)
            rgba[3] = 1.0f;
        // Clears ignore the state block's write masks, so the masks are opened; the flag below has
        // the next draw put them back.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & ClearFlag::ZBuffer)
    {
        glDepthMask(GL_TRUE);
        glClearDepth(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & ClearFlag::Stencil)
    {
        glStencilMask(0xFF);
        // Only the low 8 bits reach the stencil buffer.
        glClearStencil(GLint(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
    ApplyScissor(false, viewport);
    states.MarkChanged(StateBlock::RasterChanged); // the write masks were changed
}

void Device::ApplyScissor(bool enabled, const Viewport& area)
{
    if (!enabled)
    {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // Viewport y counts from the top, GL's from the bottom: with a 600-pixel back buffer, y 100
    // and height 200 give a GL y of 300.
    glScissor(GLint(area.x), GLint(parameters.backBufferHeight - area.y - area.height),
              GLsizei(area.width), GLsizei(area.height));
}

Result Device::SetViewport(const Viewport& requested)
{
    Hold hold(link->mutex);
    // The bounds are tested by subtraction so that no sum can overflow; with width 800, x 700 and
    // width 200 is refused because 200 exceeds 100.
    if (requested.width == 0 || requested.height == 0 || requested.x > parameters.backBufferWidth ||
        requested.width > parameters.backBufferWidth - requested.x ||
        requested.y > parameters.backBufferHeight ||
        requested.height > parameters.backBufferHeight - requested.y)
        return Result::InvalidCall;
    // Negated tests so that NaN depths are refused as well.
    if (!(requested.minZ >= 0.0f && requested.maxZ <= 1.0f && requested.minZ <= requested.maxZ))
        return Result::InvalidCall;
    // An unchanged viewport leaves the GL viewport and the uniforms alone.
    if (!(viewport == requested))
    {
        viewport = requested;
        viewportStale = true;
    }
    return Result::Ok;
}

Viewport Device::GetViewport()
{
    Hold hold(link->mutex);
    return viewport;
}

Result Device::SetRenderState(RenderState state, std::uint32_t value)
{
    Hold hold(link->mutex);
    return states.SetRenderState(state, value);
}

std::uint32_t Device::GetRenderState(RenderState state)
{
    Hold hold(link->mutex);
    return states.GetRenderState(state);
}

Result Device::SetSamplerState(std::uint32_t samplerIndex, SamplerState state, std::uint32_t value)
{
    Hold hold(link->mutex);
    // Only sampler 0 exists; reading another returns 0.
    if (samplerIndex != 0)
        return Result::InvalidCall;
    return states.SetSamplerState(state, value);
}

std::uint32_t Device::GetSamplerState(std::uint32_t samplerIndex, SamplerState state)
{
    Hold hold(link->mutex);
    return samplerIndex == 0 ? states.GetSamplerState(state) : 0;
}

Result Device::SetTextureStageState(std::uint32_t stage, TextureStageState state,
                                    std::uint32_t value)
{
    Hold hold(link->mutex);
    // Only stage 0 exists, as for samplers.
    if (stage != 0)
        return Result::InvalidCall;
    return states.SetTextureStageState(state, value);
}

std::uint32_t Device::GetTextureStageState(std::uint32_t stage, TextureStageState state)
{
    Hold hold(link->mutex);
    return stage == 0 ? states.GetTextureStageState(state) : 0;
}

Result Device::SetTransform(TransformType type, const Matrix& matrix)
{
    Hold hold(link->mutex);
    return states.SetTransform(type, matrix);
}

Matrix Device::GetTransform(TransformType type)
{
    Hold hold(link->mutex);
    return states.GetTransform(type);
}

Result Device::SetMaterial(const Material& material)
{
    Hold hold(link->mutex);
    states.SetMaterial(material);
    return Result::Ok;
}

Material Device::GetMaterial()
{
    Hold hold(link->mutex);
    return states.GetMaterial();
}

Result Device::SetTexture(std::uint32_t stage, Texture* newTexture)
{
    Hold hold(link->mutex);
    // Unsetting a texture on a stage other than 0 is accepted as a no-op.
    if (stage != 0)
        return newTexture ? Result::InvalidCall : Result::Ok;
    // A texture made by another device is refused.
    if (newTexture && newTexture->Link() != link)
        return Result::InvalidCall;
    if (texture != newTexture)
    {
        // The program changes only when switching between textured and untextured drawing.
        if ((texture == nullptr) != (newTexture == nullptr))
            states.MarkChanged(StateBlock::ProgramChanged); // see PipelineKey::From
        texture = newTexture;
        textureStale = true;
    }
    return Result::Ok;
}

Result Device::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                               std::uint32_t stride)
{
    Hold hold(link->mutex);
    // A null buffer clears the stream; a buffer from another device is refused.
    if (stream >= MaxStreams || (buffer && buffer->Link() != link))
        return Result::InvalidCall;
    // A bound buffer needs a stride and an offset inside it.
    if (buffer && (stride == 0 || offset >= buffer->Length()))
        return Result::InvalidCall;
    Stream& slot = streams[stream];
    if (slot.buffer != buffer || slot.offset != offset || slot.stride != stride)
    {
        slot = Stream{buffer, offset, stride};
        attributesStale = true;
    }
    return Result::Ok;
}

Result Device::SetIndices(IndexBuffer* buffer)
{
    Hold hold(link->mutex);
    if (buffer && buffer->Link() != link)
        return Result::InvalidCall;
    indices = buffer;
    return Result::Ok;
}

Result Device::SetVertexDeclaration(VertexDeclaration* newDeclaration)
{
    Hold hold(link->mutex);
    if (newDeclaration && newDeclaration->Link() != link)
        return Result::InvalidCall;
    if (declaration != newDeclaration)
    {
        declaration = newDeclaration;
        attributesStale = true;
        states.MarkChanged(StateBlock::ProgramChanged); // whether vertices carry a colour
    }
    return Result::Ok;
}

Result Device::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, Pool pool,
                                  std::unique_ptr<VertexBuffer>& buffer)
{
    Hold hold(link->mutex);
    buffer.reset();
    // Dynamic buffers must live in the default pool, which Reset needs emptied.
    if (length == 0 || (usage & ~(Usage::WriteOnly | Usage::Dynamic)) != 0 ||
        (pool != Pool::Default && pool != Pool::Managed) ||
        ((usage & Usage::Dynamic) && pool == Pool::Managed))
        return Result::InvalidCall;
    // The GL buffer is created straight away, so the context must be current.
    if (!link->mutex.MakeContextCurrent())
        return Result::DriverInternalError;
    std::unique_ptr<VertexBuffer> created(new VertexBuffer(link, length, usage, pool));
    Result result = created->CreateDeviceObjects();
    if (Failed(result))
        return result;
    // The object is registered only once its GL buffer exists; on failure the out parameter stays
    // null.
    created->Register();
    buffer = std::move(created);
    return Result::Ok;
}

Result Device::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format,
                                 Pool pool, std::unique_ptr<IndexBuffer>& buffer)
{
    Hold hold(link->mutex);
    buffer.reset();
    if (length == 0 || (usage & ~(Usage::WriteOnly | Usage::Dynamic)) != 0 ||
        (format != Format::Index16 && format != Format::Index32) ||
        (pool != Pool::Default && pool != Pool::Managed) ||
        ((usage & Usage::Dynamic) && pool == Pool::Managed))
        return Result::InvalidCall;
    if (!link->mutex.MakeContextCurrent())
        return Result::DriverInternalError;
    std::unique_ptr<IndexBuffer> created(new IndexBuffer(link, length, usage, format, pool));
    Result result = created->CreateDeviceObjects();
    if (Failed(result))
        return result;
    created->Register();
    buffer = std::move(created);
    return Result::Ok;
}

Result Device::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                             std::uint32_t usage, Format format, Pool pool,
                             std::unique_ptr<Texture>& created)
{
    Hold hold(link->mutex);
    created.reset();
    // Managed textures take no usage flags, and a format with no known texel size is refused.
    if (width == 0 || height == 0 || width > capabilities.maxTextureWidth ||
        height > capabilities.maxTextureHeight || BytesPerTexel(format) == 0 ||
        (usage & ~(Usage::Dynamic | Usage::RenderTarget)) != 0 ||
        (pool != Pool::Default && pool != Pool::Managed) || (usage != 0 && pool == Pool::Managed))
        return Result::InvalidCall;
    std::uint32_t chain = FullChainLength(width, height);
    // Zero levels asks for the full chain: 256x64 gets 9, and asking for 10 is refused.
    if (levels == 0)
        levels = chain;
    if (levels > chain)
        return Result::InvalidCall;
    if (!link->mutex.MakeContextCurrent())
        return Result::DriverInternalError;
    std::unique_ptr<Texture> texture(new Texture(link, width, height, levels, usage, format, pool));
    Result result = texture->CreateDeviceObjects();
    if (Failed(result))
        return result;
    texture->Register();
    created = std::move(texture);
    return Result::Ok;
}

Result Device::CreateVertexDeclaration(std::span<const VertexElement> elements,
                                       std::unique_ptr<VertexDeclaration>& created)
{
    Hold hold(link->mutex);
    created.reset();
    // A declaration makes no GL objects, so no context is needed.
    if (!VertexDeclaration::IsValid(elements, MaxStreams))
        return Result::InvalidCall;
    std::unique_ptr<VertexDeclaration> declared(new VertexDeclaration(link, elements));
    declared->Register();
    created = std::move(declared);
    return Result::Ok;
}

Result Device::PrepareDraw()
{
    // Drawing needs an open scene and a vertex declaration.
    if (!inScene || !declaration)
        return Result::InvalidCall;
    if (!link->mutex.MakeContextCurrent())
        return Result::DriverInternalError;
    // Before the states are read: the clear changes the write masks.
    FlushPendingClear();
    // After a draw the back buffer no longer holds one known colour.
    backBufferColour.reset();

    std::uint32_t changes = states.Changes();
    if (changes & StateBlock::RasterChanged)
        StateApplier::ApplyRaster(states, parameters.backBufferFormat != Format::X8R8G8B8);
    if (changes & StateBlock::SamplerChanged)
        StateApplier::ApplySampler(states, sampler, maxAnisotropy);
    if (changes & StateBlock::UniformsChanged)
        ++uniformGeneration;
    if (viewportStale)
    {
        ApplyViewport();
        // The pixel offset uniform depends on the viewport size, so every program must upload its
        // uniforms again.
        ++uniformGeneration;
        viewportStale = false;
    }
    if ((changes & StateBlock::ProgramChanged) || !program)
    {
        ProgramCache::Program* selected =
            programs.Find(PipelineKey::From(states, declaration->HasColour(), texture != nullptr));
        if (!selected)
        {
            // A failed lookup clears the program, so the next draw tries again.
            program = nullptr;
            return Result::DriverInternalError;
        }
        program = selected;
        glUseProgram(program->name);
    }
    // All changes are applied by now; the flags are cleared for the next draw.
    states.ClearChanges();

    if (program->uniformGeneration != uniformGeneration)
    {
        const Material& material = states.GetMaterial();
        glUniformMatrix4fv(program->transform, 1, GL_FALSE, &states.CombinedTransform().m[0][0]);
        // Half a pixel's worth in clip space along each axis, with y flipped to match GL's
        // bottom-up rows.
        glUniform2f(program->pixelOffset, 1.0f / float(viewport.width),
                    -1.0f / float(viewport.height));
        Uniform(program->materialDiffuse, material.diffuse);
        Uniform(program->materialAmbient, material.ambient);
        Uniform(program->materialEmissive, material.emissive);
        Uniform(program->globalAmbient, states.GetRenderState(RenderState::Ambient));
        Uniform(program->textureFactor, states.GetRenderState(RenderState::TextureFactor));
        glUniform1f(program->alphaReference,
                    float(states.GetRenderState(RenderState::AlphaReference)));
        program->uniformGeneration = uniformGeneration;
    }

    if (textureStale)
    {
        glBindTexture(GL_TEXTURE_2D, texture ? texture->Name() : whiteTexture);
        textureStale = false;
    }
    if (attributesStale)
    {
        for (const VertexElement& element : declaration->Elements())
            if (LocationOf(element) >= 0 && !streams[element.stream].buffer)
                return Result::InvalidCall;
        ApplyVertexAttributes();
        attributesStale = false;
    }
    return Result::Ok;
}

void Device::ApplyViewport()
{
    // Y is flipped as for the scissor, and the depth range follows the viewport's minZ and maxZ.
    glViewport(GLint(viewport.x), GLint(parameters.backBufferHeight - viewport.y - viewport.height),
               GLsizei(viewport.width), GLsizei(viewport.height));
    glDepthRange(viewport.minZ, viewport.maxZ);
}

void Device::ApplyVertexAttributes()
{
    std::uint32_t enabled = 0;
    for (const VertexElement& element : declaration->Elements())
    {
        int location = LocationOf(element);
        if (location < 0)
            continue;
        const Stream& stream = streams[element.stream];
        // The vertex array records this binding as the attribute's source, so it can be unbound
        // once every pointer is set.
        glBindBuffer(GL_ARRAY_BUFFER, stream.buffer->Name());
        const void* offset =
            reinterpret_cast<const void*>(std::uintptr_t(stream.offset) + element.offset);
        switch (element.type)
        {
        case DeclarationType::Colour:
            // ARGB words are blue, green, red, alpha bytes in memory.
            glVertexAttribPointer(GLuint(location), GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE,
                                  GLsizei(stream.stride), offset);
            break;
        default:
            // Other types are floats, four bytes each: a 12-byte type becomes 3 floats.
            glVertexAttribPointer(GLuint(location), GLint(DeclarationTypeSize(element.type) / 4),
                                  GL_FLOAT, GL_FALSE, GLsizei(stream.stride), offset);
            break;
        }
        enabled |= 1u << location;
    }
    // Only locations 0 to 3 are used, and only those whose state differs are enabled or disabled.
    for (GLuint location = 0; location < 4; ++location)
    {
        bool wanted = (enabled >> location) & 1;
        if (wanted != bool((enabledAttributes >> location) & 1))
        {
            if (wanted)
                glEnableVertexAttribArray(location);
            else
                glDisableVertexAttribArray(location);
        }
    }
    enabledAttributes = enabled;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

Result Device::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                             std::uint32_t primitiveCount)
{
    Hold hold(link->mutex);
    std::uint32_t vertexCount = VerticesForPrimitives(type, primitiveCount);
    // A vertex count of 0 or more primitives than the device allows is refused.
    if (vertexCount == 0 || primitiveCount > capabilities.maxPrimitiveCount)
        return Result::InvalidCall;
    if (!inScene || !declaration)
        return Result::InvalidCall;
    // A lost device accepts the draw and draws nothing.
    if (cooperation != Cooperation::Operational)
        return Result::Ok;
    // Every element must stay inside its stream's buffer for every vertex drawn.
    for (const VertexElement& element : declaration->Elements())
    {
        const Stream& stream = streams[element.stream];
        if (LocationOf(element) < 0 || !stream.buffer)
            continue;
        // End of the last vertex's element: offset 0, stride 24, start 0, 10 vertices, element
        // offset 12 and size 12 give 9 × 24 + 12 + 12 = 240 bytes, which must fit the buffer.
        std::uint64_t end = std::uint64_t(stream.offset) +
                            std::uint64_t(startVertex + vertexCount - 1) * stream.stride +
                            element.offset + DeclarationTypeSize(element.type);
        if (end > stream.buffer->Length())
            return Result::InvalidCall;
    }
    Result result = PrepareDraw();
    if (Failed(result))
        return result;
    glDrawArrays(ToGL(type), GLint(startVertex), GLsizei(vertexCount));
    return Result::Ok;
}

// The minimum vertex index and vertex count arguments are unused; the range is found from the
// indices themselves.
Result Device::DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex, std::uint32_t,
                                    std::uint32_t, std::uint32_t startIndex,
                                    std::uint32_t primitiveCount)
{
    Hold hold(link->mutex);
    std::uint32_t indexCount = VerticesForPrimitives(type, primitiveCount);
    if (indexCount == 0 || primitiveCount > capabilities.maxPrimitiveCount)
        return Result::InvalidCall;
    if (!inScene || !declaration || !indices)
        return Result::InvalidCall;
    std::uint32_t indexSize = indices->IndexSize();
    // The indices must fit the index buffer, counted in indices.
    if (std::uint64_t(startIndex) + indexCount > indices->Length() / indexSize)
        return Result::InvalidCall;
    if (cooperation != Cooperation::Operational)
        return Result::Ok;

    // The indices are read from the buffer's copy, so a stray index is refused here
    // instead of sending the driver past the end of a vertex buffer.
    const std::uint8_t* first = indices->Contents() + std::size_t(startIndex) * indexSize;
    std::int64_t lowest = INT64_MAX;
    std::int64_t highest = INT64_MIN;
    for (std::uint32_t i = 0; i < indexCount; ++i)
    {
        std::int64_t index;
        if (indexSize == 2)
        {
            std::uint16_t value;
            std::memcpy(&value, first + i * 2, 2);
            index = value;
        }
        else
        {
            std::uint32_t value;
            std::memcpy(&value, first + i * 4, 4);
            index = value;
        }
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
    // The base vertex shifts every index; a result below 0 is refused.
    lowest += baseVertexIndex;
    highest += baseVertexIndex;
    if (lowest < 0)
        return Result::InvalidCall;
    for (const VertexElement& element : declaration->Elements())
    {
        const Stream& stream = streams[element.stream];
        if (LocationOf(element) < 0 || !stream.buffer)
            continue;
        // The highest index after the shift bounds the read, as the last vertex does in
        // DrawPrimitive.
        std::uint64_t end = std::uint64_t(stream.offset) + std::uint64_t(highest) * stream.stride +
                            element.offset + DeclarationTypeSize(element.type);
        if (end > stream.buffer->Length())
            return Result::InvalidCall;
    }

    Result result = PrepareDraw();
    if (Failed(result))
        return result;
    // The element binding belongs to the vertex array and is set again for each indexed draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->Name());
    glDrawElementsBaseVertex(
        ToGL(type), GLsizei(indexCount), indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(std::uintptr_t(startIndex) * indexSize), baseVertexIndex);
    return Result::Ok;
}

PresentParameters Device::GetPresentParameters()
{
    Hold hold(link->mutex);
    return parameters;
}

std::size_t Device::LiveObjectCount()
{
    Hold hold(link->mutex);
    return objects.size();
}

std::uint32_t Device::GeneratedProgramCount()
{
    Hold hold(link->mutex);
    return programs.GeneratedCount();
}

std::string Device::LastProgramError()
{
    Hold hold(link->mutex);
    return programs.LastError();
}

Result Device::ReadBackBuffer(Image& image)
{
    Hold hold(link->mutex);
    if (!link->mutex.MakeContextCurrent())
        return Result::DriverInternalError;
    // A pending clear and the multisample resolve come first, so the read sees the current
    // picture.
    FlushPendingClear();
    ResolveBackBuffer();
    std::uint32_t width = parameters.backBufferWidth;
    std::uint32_t height = parameters.backBufferHeight;
    std::vector<std::uint32_t> rows(std::size_t(width) * height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer ? resolveFramebuffer : framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Packed 8_8_8_8_REV in BGRA order yields 0xAARRGGBB words on any byte order.
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

    image.width = width;
    image.height = height;
    image.pixels.resize(rows.size());
    // A back buffer without alpha is read back with opaque alpha.
    std::uint32_t opaque = parameters.backBufferFormat == Format::X8R8G8B8 ? 0xFF000000u : 0;
    // GL's rows run bottom-up; the image's run top-down.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            image.pixels[std::size_t(y) * width + x] =
                rows[std::size_t(height - 1 - y) * width + x] | opaque;
    return Result::Ok;
}

} // namespace Korvane::GPU
