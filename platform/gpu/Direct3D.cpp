/*
 * Builds the adapter list from two sources: the displays SDL reports, and what a throwaway GL 3.3
 * core context reports about the driver. Driver() caches that query. Create then makes one Adapter
 * per display, each with the same driver identity and capabilities but its own filtered modes, and
 * appends test copies of the first. The query methods index that list and answer InvalidCall or
 * zero past its end.
 */
#include "platform/gpu/Direct3D.h"

#include "core/strings/String.h"
#include "platform/gpu/Device.h"
#include "platform/os/Video.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>

namespace Korvane::GPU
{

namespace
{

// A mode is dropped if either side is below this. For example, 640 × 480 is dropped because 480 <
// 500, and 800 × 600 is kept.
constexpr std::uint32_t SmallestModeSide = 500;

std::atomic<std::uint32_t> adapterCopies{0};

// What the GL driver offers, learnt once per process.
struct DriverInfo
{
    // Driver() treats a non-empty error as a failed query and asks again on the next call.
    std::string error; // empty when the driver could be asked
    std::string vendor;
    std::string renderer;
    std::string version;
    std::uint32_t maxSamples = 0;
    std::uint32_t maxTextureSize = 0;
    std::uint32_t maxAnisotropy = 1;
};

// Must run before the context is created, because SDL reads these attributes when it creates one.
void RequestCoreContext()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

// glGetString may return null, for instance with no current context, and that becomes an empty
// string.
std::string Text(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Makes a hidden 16 × 16 GL window and context on the calling thread, reads the driver's strings
// and limits, then releases them in reverse order. Each failing step fills `error`, frees what it
// had made, and returns with the other fields at their defaults.
DriverInfo AskDriver()
{
    DriverInfo info;
    if (!OS::TryInitialiseVideo())
    {
        info.error = std::string("video cannot start: ") + SDL_GetError();
        return info;
    }
    RequestCoreContext();
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
    {
        info.error = std::string("no GL window: ") + SDL_GetError();
        return info;
    }
    // SDL makes the new context current on this thread, and the glGet calls below depend on that.
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
    {
        info.error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        return info;
    }
    info.vendor = Text(GL_VENDOR);
    info.renderer = Text(GL_RENDERER);
    info.version = Text(GL_VERSION);
    GLint value = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &value);
    info.maxSamples = static_cast<std::uint32_t>(value);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    info.maxTextureSize = static_cast<std::uint32_t>(value);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
    {
        GLfloat anisotropy = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        info.maxAnisotropy = static_cast<std::uint32_t>(anisotropy);
    }
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return info;
}

// Serialises the query across threads. Once a query succeeds, every later call returns the stored
// result without asking again.
const DriverInfo& Driver()
{
    static std::mutex lock;
    static std::optional<DriverInfo> info;
    std::lock_guard<std::mutex> guard(lock);
    // A failed attempt is not kept: a display may appear later.
    if (!info || !info->error.empty())
        info = AskDriver();
    return *info;
}

// Every mode is reported as X8R8G8B8 whatever SDL's pixel format. A refresh rate SDL does not know
// (0) passes through as 0.
DisplayMode ToDisplayMode(const SDL_DisplayMode& mode)
{
    DisplayMode displayMode;
    displayMode.width = static_cast<std::uint32_t>(mode.w);
    displayMode.height = static_cast<std::uint32_t>(mode.h);
    displayMode.refreshRate = static_cast<std::uint32_t>(mode.refresh_rate);
    displayMode.format = Format::X8R8G8B8;
    return displayMode;
}

} // namespace

std::unique_ptr<Direct3D> Direct3D::Create(std::u16string* error)
{
    const DriverInfo& driver = Driver();
    if (!driver.error.empty())
    {
        if (error)
            *error = Strings::FromUtf8(driver.error);
        return nullptr;
    }

    std::unique_ptr<Direct3D> direct3D(new Direct3D());
    // A zero or negative display count still yields one adapter. That keeps the list non-empty, so
    // front() below has an element.
    int displays = SDL_GetNumVideoDisplays();
    if (displays < 1)
        displays = 1;
    for (int display = 0; display < displays; ++display)
    {
        Adapter adapter;
        adapter.identifier.driver = driver.vendor;
        adapter.identifier.description = driver.renderer;
        adapter.identifier.version = driver.version;
        adapter.maxSamples = driver.maxSamples;

        adapter.capabilities =
            CapabilitiesFor(driver.renderer, driver.maxTextureSize, driver.maxAnisotropy);

        // A negative mode count skips the loop and leaves the adapter with no modes. Modes SDL
        // fails to return are skipped one at a time.
        int modeCount = SDL_GetNumDisplayModes(display);
        for (int index = 0; index < modeCount; ++index)
        {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(display, index, &mode) != 0)
                continue;
            DisplayMode displayMode = ToDisplayMode(mode);
            if (displayMode.width >= SmallestModeSide && displayMode.height >= SmallestModeSide)
                adapter.modes.push_back(displayMode);
        }
        SDL_DisplayMode current;
        if (SDL_GetCurrentDisplayMode(display, &current) == 0)
            adapter.current = ToDisplayMode(current);
        direct3D->adapters.push_back(adapter);
    }
    // With copies set to 2 and one display, the list becomes [display 0, "R (copy 1)", "R (copy
    // 2)"], where R is the renderer name. Each copy shares the first adapter's modes and
    // capabilities.
    for (std::uint32_t copy = 1; copy <= adapterCopies.load(); ++copy)
    {
        Adapter adapter = direct3D->adapters.front();
        adapter.identifier.description += " (copy " + std::to_string(copy) + ")";
        direct3D->adapters.push_back(adapter);
    }
    return direct3D;
}

void Direct3D::SetAdapterCopiesForTesting(std::uint32_t count)
{
    adapterCopies = count;
}

// Lowers a copy of the name first, so "LLVMpipe" matches "llvmpipe".
bool Direct3D::IsSoftwareRenderer(std::string_view renderer)
{
    std::string lower(renderer);
    for (char& letter : lower)
        letter = char(std::tolower(static_cast<unsigned char>(letter)));
    // Mesa's CPU drivers ("llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software
    // Rasterizer" of the old swrast), Google's SwiftShader. A hardware driver may name
    // LLVM as its shader compiler ("AMD Radeon ... LLVM 15.0.7"), so that alone is not a
    // sign.
    for (std::string_view software : {"llvmpipe", "softpipe", "software rasterizer", "swiftshader", "swrast"})
        if (lower.find(software) != std::string::npos)
            return true;
    return false;
}

// Both texture sides take the driver's maximum. Anisotropy is raised to at least 1, then forced to
// 1 on a software rasteriser: a reported 0 gives 1, and 16 on llvmpipe also gives 1.
Capabilities Direct3D::CapabilitiesFor(std::string_view renderer, std::uint32_t maxTextureSize,
                                       std::uint32_t maxAnisotropy)
{
    Capabilities capabilities;
    capabilities.deviceCapabilities = DeviceCapability::HardwareTransformAndLight;
    capabilities.maxTextureWidth = maxTextureSize;
    capabilities.maxTextureHeight = maxTextureSize;
    capabilities.maxAnisotropy = std::max<std::uint32_t>(1, maxAnisotropy);
    if (IsSoftwareRenderer(renderer))
    {
        capabilities.deviceCapabilities |= DeviceCapability::SoftwareRasteriser;
        capabilities.maxAnisotropy = 1;
    }
    capabilities.maxPrimitiveCount = 0xFFFFF;
    capabilities.maxVertexIndex = 0xFFFFFF;
    capabilities.maxStreams = 4;
    capabilities.maxSimultaneousTextures = 1;
    return capabilities;
}

std::uint32_t Direct3D::GetAdapterCount() const
{
    return static_cast<std::uint32_t>(adapters.size());
}

Result Direct3D::GetAdapterIdentifier(std::uint32_t adapter, AdapterIdentifier& identifier) const
{
    if (adapter >= adapters.size())
        return Result::InvalidCall;
    identifier = adapters[adapter].identifier;
    return Result::Ok;
}

std::uint32_t Direct3D::GetAdapterModeCount(std::uint32_t adapter, Format format) const
{
    // Displays scan out without alpha: every mode is an X8R8G8B8 mode.
    if (adapter >= adapters.size() || format != Format::X8R8G8B8)
        return 0;
    return static_cast<std::uint32_t>(adapters[adapter].modes.size());
}

Result Direct3D::EnumAdapterModes(std::uint32_t adapter, Format format, std::uint32_t mode,
                                  DisplayMode& displayMode) const
{
    // GetAdapterModeCount returns 0 for a bad adapter or format, so this one check guards the
    // indexing below.
    if (mode >= GetAdapterModeCount(adapter, format))
        return Result::InvalidCall;
    displayMode = adapters[adapter].modes[mode];
    return Result::Ok;
}

Result Direct3D::GetAdapterDisplayMode(std::uint32_t adapter, DisplayMode& displayMode) const
{
    if (adapter >= adapters.size())
        return Result::InvalidCall;
    displayMode = adapters[adapter].current;
    return Result::Ok;
}

Result Direct3D::GetDeviceCaps(std::uint32_t adapter, Capabilities& capabilities) const
{
    if (adapter >= adapters.size())
        return Result::InvalidCall;
    capabilities = adapters[adapter].capabilities;
    return Result::Ok;
}

// Only the listed colour and depth formats pass. Type 1 falls through to NotAvailable. With
// maxSamples 4, type 4 is Ok and type 8 is not.
Result Direct3D::CheckDeviceMultiSampleType(std::uint32_t adapter, Format format, bool,
                                            std::uint32_t type) const
{
    if (adapter >= adapters.size())
        return Result::InvalidCall;
    switch (format)
    {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::D24S8:
    case Format::D32:
    case Format::D16:
        break;
    default:
        return Result::NotAvailable;
    }
    if (type == 0)
        return Result::Ok;
    if (type >= 2 && type <= 16 && type <= adapters[adapter].maxSamples)
        return Result::Ok;
    return Result::NotAvailable;
}

// Clears `device` first, so every failure leaves it null. The focus window is written back into
// `parameters` when no device window was given. A device whose Initialise fails is destroyed here,
// and Initialise's result is returned unchanged.
Result Direct3D::CreateDevice(std::uint32_t adapter, void* focusWindow, std::uint32_t,
                              PresentParameters& parameters, std::unique_ptr<Device>& device)
{
    device.reset();
    if (adapter >= adapters.size())
        return Result::InvalidCall;
    if (!parameters.deviceWindow)
        parameters.deviceWindow = focusWindow;
    if (!parameters.deviceWindow)
        return Result::InvalidCall;
    Capabilities capabilities = adapters[adapter].capabilities;
    std::unique_ptr<Device> created(new Device(parameters.deviceWindow, capabilities));
    created->maxSamples = adapters[adapter].maxSamples;
    Result result = created->Initialise(parameters);
    if (Failed(result))
        return result;
    device = std::move(created);
    return Result::Ok;
}

} // namespace Korvane::GPU
