#pragma once
// The object that enumerates adapters and creates devices, as the engine's graphical
// manager expects: adapters with names, display modes and capabilities, multisample
// checks, and device creation from presentation parameters.
//
// There is one adapter per display SDL reports, each named after the GL renderer. What
// the driver offers (renderer name, sample counts, texture size, anisotropy) is learnt
// once per process from a short-lived hidden window and context.

#include "platform/gpu/Result.h"
#include "platform/gpu/Types.h"

#include <memory>
#include <string_view>
#include <vector>

namespace Korvane::GPU
{

class Device;

class Direct3D
{
public:
    // Starts video when needed. Null (with `error` filled) when no GL 3.3 core context
    // can be made.
    static std::unique_ptr<Direct3D> Create(std::u16string* error = nullptr);

    // Test hook: Direct3D objects made from now on offer `count` more adapters after the
    // displays' own, copies of the first named "<renderer> (copy <n>)", so that moving a
    // device to another adapter can be tested on a machine with one display.
    static void SetAdapterCopiesForTesting(std::uint32_t count);

    // Whether a GL renderer string names a driver that rasterises on the CPU.
    static bool IsSoftwareRenderer(std::string_view renderer);
    // The capabilities an adapter reports for what its driver offers: on a software
    // rasteriser the SoftwareRasteriser bit and no anisotropy (maximum 1).
    static Capabilities CapabilitiesFor(std::string_view renderer, std::uint32_t maxTextureSize,
                                        std::uint32_t maxAnisotropy);

    std::uint32_t GetAdapterCount() const;
    Result GetAdapterIdentifier(std::uint32_t adapter, AdapterIdentifier& identifier) const;
    // Modes of at least 500 × 500 in the given format (X8R8G8B8 or A8R8G8B8), in the
    // display's order.
    std::uint32_t GetAdapterModeCount(std::uint32_t adapter, Format format) const;
    Result EnumAdapterModes(std::uint32_t adapter, Format format, std::uint32_t mode,
                            DisplayMode& displayMode) const;
    Result GetAdapterDisplayMode(std::uint32_t adapter, DisplayMode& displayMode) const;
    Result GetDeviceCaps(std::uint32_t adapter, Capabilities& capabilities) const;
    // Ok when the adapter can draw with `type` samples per pixel (0, or 2 .. 16 as far as
    // the driver goes) into a back buffer of the format; NotAvailable otherwise.
    Result CheckDeviceMultiSampleType(std::uint32_t adapter, Format format, bool windowed,
                                      std::uint32_t type) const;

    // Creates a device presenting into `parameters.deviceWindow` (or `focusWindow` when
    // that is null): a Korvane::OS::Window::NativeHandle(). Back-buffer sizes of 0 are
    // filled in from the window.
    Result CreateDevice(std::uint32_t adapter, void* focusWindow, std::uint32_t behaviourFlags,
                        PresentParameters& parameters, std::unique_ptr<Device>& device);

private:
    struct Adapter
    {
        AdapterIdentifier identifier;
        Capabilities capabilities;
        std::uint32_t maxSamples = 0;
        std::vector<DisplayMode> modes;
        DisplayMode current;
    };

    Direct3D() = default;

    std::vector<Adapter> adapters;
};

} // namespace Korvane::GPU
