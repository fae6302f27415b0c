#pragma once
// The game's one window and its drawing device.
//
// The manager creates both from the "Graphical" settings group, presents frames, notices
// a lost device and brings it back, and applies changed settings by resetting the device
// (same adapter) or re-creating it (another adapter). Around a reset it unloads the GPU
// resources that die with the device (the reset list: default-pool objects; around a
// re-creation, every resource of the device list) through their load states, waits until
// they are unloaded, and loads them again afterwards. Above the device it offers the
// engine's own drawing vocabulary (States.h); other code may also use the device directly.
//
// Threads: construction, SetSettings, ApplySettings, TestCooperativeLevel and Shutdown
// belong to the main thread; drawing and resource loading run on task threads.
// - The device lock is held for the whole of ApplySettings. GPU resources only try it
//   when they create their device objects and retry later when they cannot have it, so
//   no object is created on a device that is being reset and loading never blocks the
//   main thread.
// - The use count: threads that work with device objects (a frame, a loader filling a
//   buffer) bracket the work with BeginDeviceUse / EndDeviceUse (or a DeviceUse). New
//   users wait while ApplySettings runs; ApplySettings starts once every user has left.
// - The reset list, the device list (with the vertex declarations) and the two work lists
//   of ApplySettings each have their own lock. Lock order: settings lock, device lock,
//   a list lock, the work-list lock, a resource's lock; the device's own mutex comes
//   before the device-list lock (a frame binds layouts while it holds the mutex).
//
// The window's messages go to the message handler (the input manager's); a message it
// does not handle gets the window's default procedure. Messages that mean the window lost
// its contents (WM_PAINT: exposed, WM_SIZE, WM_SHOWWINDOW) first tell the device, which
// otherwise skips presenting a frame that shows what the window already shows.

#include "core/events/Event.h"
#include "core/threading/CriticalSection.h"
#include "platform/gpu/Result.h"
#include "platform/gpu/Types.h"
#include "platform/graphics/DisplayAdapter.h"
#include "platform/graphics/States.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::Debug
{
class Exception;
}

namespace Korvane::Resources
{
class Resource;
}

namespace Korvane::GPU
{
class Device;
}

namespace Korvane::OS
{
class Window;
struct Message;
} // namespace Korvane::OS

namespace Korvane::Graphical
{

class TextureBuffer;
class VertexBuffer;
class VertexDeclaration;

class GraphicalManager
{
public:
    // Returns true when the message was handled.
    using MessageHandler = std::function<bool(const OS::Message& message)>;

    // The main loop sleeps this long per pass while the device is lost.
    static constexpr std::uint32_t LostDeviceRetryMilliseconds = 1000;

    // Opens the window and the device from `settings` (the "Graphical" group; its title
    // and resolution defaults are filled in). Throws "Exception thrown whilst creating
    // GraphicalManager for Windows with DirectX." around the cause.
    explicit GraphicalManager(Collections::KeyValues& settings);
    // Shuts down if that has not happened yet.
    ~GraphicalManager();

    GraphicalManager(const GraphicalManager&) = delete;
    GraphicalManager& operator=(const GraphicalManager&) = delete;

    // Takes a copy of `node` (first call) or merges it into a copy of the held settings;
    // marks the manager changed only when the result differs from what it holds.
    void SetSettings(const Collections::KeyValues& node);
    // Creates, resets or re-creates the device from the held settings.
    void ApplySettings();
    // Once per main-loop pass: announces a lost device once, and resets it when it can be.
    void TestCooperativeLevel();
    // Shows the back buffer. A lost device is noted for TestCooperativeLevel.
    void Present();
    // Clears the whole target; flags are ClearFlags bits; stencil 0.
    void Clear(std::uint32_t flags, std::uint32_t colour, float depth);
    // All four −1: the whole back buffer.
    void SetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void SetState(ClientState state, std::uint32_t value);
    void SetSamplerState(ClientState state, std::uint32_t value);
    void SetTexture(std::uint32_t stage, TextureBuffer* texture);
    // Binds the buffer to stream 0 at offset 0 (null unbinds).
    void SetStreamSource(VertexBuffer* buffer, std::uint32_t stride);
    // Creates the layout's device declaration on first use and sets it.
    void SetVertexDeclaration(VertexDeclaration& layout);
    void DrawPrimitive(PrimitiveType type, std::uint32_t firstVertex, std::uint32_t primitiveCount);

    void BeginDeviceUse();
    void EndDeviceUse();

    // GPU resources that own a device object (the device list), and those whose objects
    // die on every reset (the reset list).
    void RegisterDeviceResource(Resources::Resource* resource);
    void UnregisterDeviceResource(Resources::Resource* resource);
    void RegisterResetResource(Resources::Resource* resource);
    void UnregisterResetResource(Resources::Resource* resource);
    // A layout whose device declaration exists (released before a re-creation).
    void RegisterDeclaration(VertexDeclaration* layout);

    // For GPU resources creating their device objects: takes the device lock if it is
    // free. When it is not, waits a few milliseconds at most for its holder to leave it
    // and returns false, so that a load step that is retried does not spin.
    bool TryEnterDeviceLock();
    void LeaveDeviceLock();
    // A resource that is about to be deleted leaves the work lists of ApplySettings.
    void ForgetResource(Resources::Resource* resource);
    // A resource's load state changed: wakes ApplySettings when it waits for unloads.
    void NotifyResourceProgress();

    // Destroys the window and releases the device. The object itself stays.
    void Shutdown();

    void SetMessageHandler(MessageHandler handler);

    GPU::Device* GetDevice() const { return device.get(); }
    OS::Window* GetWindow() const { return window.get(); }
    std::int32_t GetWidth() const { return width; }
    std::int32_t GetHeight() const { return height; }
    std::uint32_t GetAdapterIndex() const { return adapterIndex; }
    std::uint32_t GetAdapterCount() const { return static_cast<std::uint32_t>(adapters.size()); }
    // Throws "There is no device mode «…»" for an index beyond the list.
    DisplayAdapter& GetAdapter(std::uint32_t index);
    // The held settings; read and change them on the main thread only (or use CopySettings).
    Collections::KeyValues* GetSettings() const { return settings.get(); }
    std::unique_ptr<Collections::KeyValues> CopySettings();
    bool IsChanged() const { return changed; }
    bool IsFullScreen() const { return fullScreen; }
    // 0 fine, 1 Present found the device lost, 2 lost and DeviceLost posted.
    std::int32_t GetLostState() const { return lostState.load(); }

    // Posted with a copy of the "Resolution" node before a reset or re-creation.
    Events::Event& DeviceReleasing() { return deviceReleasing; }
    // Posted with a copy of the "Resolution" node after every successful ApplySettings.
    Events::Event& DeviceReady() { return deviceReady; }
    // Posted once when the device is found lost.
    Events::Event& DeviceLost() { return deviceLost; }
    // Posted before a re-creation on another adapter.
    Events::Event& DeviceRecreating() { return deviceRecreating; }

    // "DXGetErrorDescription: «<description of the result>».", as an exception.
    static Debug::Exception* DescribeError(GPU::Result result);

private:
    struct Parameters; // what ApplySettings reads from the settings

    void CreateWindow();
    void FillAdapters();
    Parameters ReadParameters();
    // ApplySettings' work, with the device lock and the claim on the device held.
    void ApplyClaimedSettings();
    void CreateDevice(const Parameters& parameters);
    void ResetDevice(Parameters& parameters);
    void RecreateDevice(const Parameters& parameters);
    // Sorts the listed resources into the work lists: loading or loaded ones are to be
    // reloaded, unloading or releasing ones only waited for.
    void UnloadForDevice(std::vector<Resources::Resource*>& list, Threads::CriticalSection& listLock);
    void RequestUnloads();
    // Until every resource of the work lists is unloaded (or failed).
    void WaitForUnloads();
    void ReloadAfterDevice();
    void ReleaseDeclarations();
    void SetDefaultDeviceState();
    void ResizeWindow(std::int32_t clientWidth, std::int32_t clientHeight, bool centred);
    std::unique_ptr<Collections::KeyValues> CopyResolution();
    std::intptr_t WindowProcedure(OS::Window& target, const OS::Message& message);

    std::unique_ptr<Collections::KeyValues> settings;
    Threads::CriticalSection settingsLock; // guards `settings`
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t adapterIndex = 0;
    std::vector<DisplayAdapter> adapters;
    bool changed = false;
    bool fullScreen = false;
    std::unique_ptr<OS::Window> window;
    std::unique_ptr<GPU::Device> device;
    std::atomic<std::int32_t> lostState{0};

    // The use count, ApplySettings' claim on the device, and the device lock's releases.
    std::mutex useLock;
    std::condition_variable useChanged;
    std::vector<std::pair<std::thread::id, int>> users; // threads inside a use, with depth
    int useCount = 0;
    bool applying = false;
    std::thread::id applyingThread;
    std::uint64_t deviceLockReleases = 0; // for resources waiting for the device lock

    Threads::CriticalSection deviceLock;

    Threads::CriticalSection resetListLock;
    std::vector<Resources::Resource*> resetList;
    Threads::CriticalSection deviceListLock; // the device list and the declarations
    std::vector<Resources::Resource*> deviceList;
    std::vector<VertexDeclaration*> declarations;
    Threads::CriticalSection workListLock;
    std::vector<Resources::Resource*> reloadList;
    std::vector<Resources::Resource*> waitingList;

    // Counts load-state changes of GPU resources, for the wait for unloads.
    std::mutex progressLock;
    std::condition_variable progressChanged;
    std::uint64_t progress = 0;

    MessageHandler messageHandler;
    std::mutex handlerLock;

    Events::Event deviceReleasing;
    Events::Event deviceReady;
    Events::Event deviceLost;
    Events::Event deviceRecreating;
};

// Brackets work with device objects (BeginDeviceUse / EndDeviceUse).
class DeviceUse
{
public:
    explicit DeviceUse(GraphicalManager& manager) : manager(manager) { manager.BeginDeviceUse(); }
    ~DeviceUse() { manager.EndDeviceUse(); }
    DeviceUse(const DeviceUse&) = delete;
    DeviceUse& operator=(const DeviceUse&) = delete;

private:
    GraphicalManager& manager;
};

} // namespace Korvane::Graphical
