/*
 * Owns the window and the GPU device, turns the settings tree into present parameters, and
 * creates, resets or recreates the device whenever settings are applied. ApplySettings holds the
 * device lock and a use claim for its whole run: BeginDeviceUse and EndDeviceUse count the threads
 * drawing, and TryEnterDeviceLock lets resource creation back off instead of blocking. A reset on
 * the same adapter unloads only the reset list, while an adapter change unloads the whole device
 * list and the vertex declarations and builds a new device; afterwards the resources that were
 * loading or loaded are asked to load again. Present and TestCooperativeLevel follow a lost device
 * through lostState: 0 is fine, 1 is lost but not yet announced, 2 is announced. The remaining
 * methods map client state codes, viewports, textures, streams and draws onto the device.
 */
#include "platform/graphics/GraphicalManager.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Assert.h"
#include "core/debug/Exception.h"
#include "core/resources/Resource.h"
#include "core/strings/String.h"
#include "platform/graphics/TextureBuffer.h"
#include "platform/graphics/VertexBuffer.h"
#include "platform/graphics/VertexDeclaration.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Direct3D.h"
#include "platform/gpu/States.h"
#include "platform/os/Message.h"
#include "platform/os/SystemMetrics.h"
#include "platform/os/Time.h"
#include "platform/os/Window.h"

#include <algorithm>

namespace Korvane::Graphical
{

using Collections::KeyValues;
using Debug::Exception;
using Resources::Resource;

// A snapshot that ReadParameters takes under the settings lock, so the device work in
// ApplyClaimedSettings runs without holding that lock.
struct GraphicalManager::Parameters
{
    std::u16string title;
    bool fullScreen = false;       // "Resolution/Full Screen" is 1
    bool windowSizeApplies = true; // "Resolution/Full Screen" is not above 0
    std::uint32_t adapter = 0;
    std::uint32_t behaviour = 0;
    GPU::PresentParameters present;
    std::int32_t windowWidth = 1024;
    std::int32_t windowHeight = 768;
};

namespace
{

// Used both for the window created at start-up and for a window size missing from the settings.
constexpr std::int32_t DefaultWindowWidth = 1024;
constexpr std::int32_t DefaultWindowHeight = 768;
// The highest multisample type that is checked per adapter and accepted from the settings; type 1
// is rejected in both places.
constexpr std::uint32_t MaxMultisampleType = 16;
// How long a resource that cannot take the device lock waits for it maybe to come free,
// before its load step reports that it has to run again.
constexpr std::chrono::milliseconds CreationRetryPause{5};
// The wait for unloads wakes on every load-state change of a GPU resource; this bound is
// only a safety net.
constexpr std::chrono::milliseconds UnloadWaitLimit{100};

// Prefers the node's wide string and widens a narrow one; a null node or a node with neither value
// gives an empty string.
std::u16string TextOf(const KeyValues* node)
{
    if (!node)
        return {};
    if (const char16_t* wide = node->WStringValue())
        return wide;
    if (const char* narrow = node->StringValue())
        return Strings::Widen(narrow);
    return {};
}

// Throws a heap-allocated Exception pointer, which is what the catch blocks in this file and in
// DeviceResource expect.
[[noreturn]] void Raise(const char16_t* message)
{
    throw new Exception(message);
}

// ClientState values, mapped onto the device's render states.

std::uint32_t MapCullMode(std::uint32_t value)
{
    // Codes 1 to 3 map in the order below; 0 and every other value raise.
    switch (value)
    {
    case 1:
        return std::uint32_t(GPU::CullMode::Clockwise);
    case 2:
        return std::uint32_t(GPU::CullMode::CounterClockwise);
    case 3:
        return std::uint32_t(GPU::CullMode::None);
    }
    Raise(u"Unknown CullMode type");
}

std::uint32_t MapFillMode(std::uint32_t value)
{
    switch (value)
    {
    case 1:
        return std::uint32_t(GPU::FillMode::Solid);
    case 2:
        return std::uint32_t(GPU::FillMode::Wireframe);
    case 3:
        return std::uint32_t(GPU::FillMode::Point);
    }
    Raise(u"Unknown FillMode type");
}

// Codes 1 to 6 map in the order below; any other value raises.
std::uint32_t MapAlphaFunction(std::uint32_t value)
{
    switch (value)
    {
    case 1:
        return std::uint32_t(GPU::Comparison::Less);
    case 2:
        return std::uint32_t(GPU::Comparison::LessEqual);
    case 3:
        return std::uint32_t(GPU::Comparison::Greater);
    case 4:
        return std::uint32_t(GPU::Comparison::GreaterEqual);
    case 5:
        return std::uint32_t(GPU::Comparison::Equal);
    case 6:
        return std::uint32_t(GPU::Comparison::NotEqual);
    }
    Raise(u"Unknown AlphaTestFunction type");
}

// Codes 1 to 5; any other value raises, both for the colour and the alpha blend operation.
std::uint32_t MapBlendOperation(std::uint32_t value)
{
    switch (value)
    {
    case 1:
        return std::uint32_t(GPU::BlendOperation::Add);
    case 2:
        return std::uint32_t(GPU::BlendOperation::Subtract);
    case 3:
        return std::uint32_t(GPU::BlendOperation::ReverseSubtract);
    case 4:
        return std::uint32_t(GPU::BlendOperation::Minimum);
    case 5:
        return std::uint32_t(GPU::BlendOperation::Maximum);
    }
    Raise(u"Unknown BlendOperation type");
}

// Matches the client's named BlendFactor constants instead of bare numbers; an unlisted value
// raises.
std::uint32_t MapBlendFactor(std::uint32_t value)
{
    switch (value)
    {
    case BlendFactor::One:
        return std::uint32_t(GPU::BlendFactor::One);
    case BlendFactor::Zero:
        return std::uint32_t(GPU::BlendFactor::Zero);
    case BlendFactor::SourceColour:
        return std::uint32_t(GPU::BlendFactor::SourceColour);
    case BlendFactor::InverseSourceColour:
        return std::uint32_t(GPU::BlendFactor::InverseSourceColour);
    case BlendFactor::SourceAlpha:
        return std::uint32_t(GPU::BlendFactor::SourceAlpha);
    case BlendFactor::InverseSourceAlpha:
        return std::uint32_t(GPU::BlendFactor::InverseSourceAlpha);
    case BlendFactor::DestinationColour:
        return std::uint32_t(GPU::BlendFactor::DestinationColour);
    case BlendFactor::InverseDestinationColour:
        return std::uint32_t(GPU::BlendFactor::InverseDestinationColour);
    case BlendFactor::DestinationAlpha:
        return std::uint32_t(GPU::BlendFactor::DestinationAlpha);
    case BlendFactor::InverseDestinationAlpha:
        return std::uint32_t(GPU::BlendFactor::InverseDestinationAlpha);
    }
    Raise(u"Unknown BlendFactor type");
}

// Filter codes 2 .. 7: point, linear, anisotropic and the pyramidal, gaussian and
// convolution filters, which keep their ordinals on the device.
std::uint32_t MapFilter(std::uint32_t value)
{
    switch (value)
    {
    // Code 1 is refused with its own message, apart from out-of-range codes.
    case 1:
        Raise(u"Illigal sampler state");
    case 2:
        return std::uint32_t(GPU::TextureFilter::Point);
    case 3:
        return std::uint32_t(GPU::TextureFilter::Linear);
    case 4:
        return std::uint32_t(GPU::TextureFilter::Anisotropic);
    case 5:
    case 6:
    case 7:
        // For example code 5 goes to the device as 6 and code 7 as 8.
        return value + 1;
    }
    Raise(u"Unknown sampler state");
}

// Only 0 (diffuse) and 2 (texture) are accepted.
std::uint32_t MapStageArgument(std::uint32_t value)
{
    switch (value)
    {
    case 0:
        return std::uint32_t(GPU::TextureArgument::Diffuse);
    case 2:
        return std::uint32_t(GPU::TextureArgument::Texture);
    }
    Raise(u"Unknown texture stage state");
}

GPU::PrimitiveType MapPrimitive(PrimitiveType type)
{
    switch (type)
    {
    case PrimitiveType::PointList:
        return GPU::PrimitiveType::PointList;
    case PrimitiveType::LineList:
        return GPU::PrimitiveType::LineList;
    case PrimitiveType::LineStrip:
        return GPU::PrimitiveType::LineStrip;
    case PrimitiveType::TriangleList:
        return GPU::PrimitiveType::TriangleList;
    case PrimitiveType::TriangleStrip:
        return GPU::PrimitiveType::TriangleStrip;
    case PrimitiveType::TriangleFan:
        return GPU::PrimitiveType::TriangleFan;
    // DrawPrimitive returns before mapping NoPrimitive, so this raise is only reached from other
    // callers.
    case PrimitiveType::NoPrimitive:
        break;
    }
    Raise(u"Unknown PrimitiveType");
}

// Resources in these states are unloaded before a reset and asked to load again after it.
bool CountsForReload(Resource::State state)
{
    return state == Resource::Loading || state == Resource::Loaded;
}

bool StillUnloading(Resource::State state)
{
    // A releasing resource still owns its device object until its last task deletes it;
    // a reset must wait for it like for any other unload.
    return state == Resource::Unloading || state == Resource::Releasing;
}

void Remove(std::vector<Resource*>& list, Resource* resource)
{
    // Erase-remove drops every occurrence, though the register methods keep each pointer at most
    // once.
    list.erase(std::remove(list.begin(), list.end(), resource), list.end());
}

} // namespace

// Returned rather than thrown, to become the inner exception of a more specific message.
Exception* GraphicalManager::DescribeError(GPU::Result result)
{
    return new Exception(u"DXGetErrorDescription: «" + GPU::DescribeResult(result) + u"».");
}

GraphicalManager::GraphicalManager(KeyValues& initialSettings)
{
    try
    {
        initialSettings.GetInt("Resolution/Width", DefaultWindowWidth);
        initialSettings.GetInt("Resolution/Height", DefaultWindowHeight);
        // Only a title with no value gets the default one; a configured title is kept.
        KeyValues* title = initialSettings.Lookup("Title", true);
        if (!title->HasValue())
            title->SetWString("", u"Nightfold Game");

        // The order matters: ReadParameters needs the window's native handle and the adapter list,
        // and reads settings, which SetSettings has to store first.
        CreateWindow();
        FillAdapters();
        SetSettings(initialSettings);
        ApplySettings();
        window->Show();
    }
    catch (Exception* caught)
    {
        // Shutdown copes with a partly built manager: declarations and device are only touched
        // when present and the window is checked, so it cleans up whatever step threw.
        Shutdown();
        throw new Exception(u"Exception thrown whilst creating GraphicalManager for Windows with DirectX.", caught);
    }
    catch (...)
    {
        Shutdown();
        throw new Exception(u"Unknown error thrown whilst creating GraphicalManager for Windows with DirectX.");
    }
}

GraphicalManager::~GraphicalManager()
{
    Shutdown();
}

void GraphicalManager::CreateWindow()
{
    try
    {
        // Starts untitled at the default size; ApplyClaimedSettings later sets the title and
        // resizes it.
        window = std::make_unique<OS::Window>(u"", DefaultWindowWidth, DefaultWindowHeight);
    }
    catch (Exception* caught)
    {
        // The windowing layer has no error numbers; its reason travels inside.
        throw new Exception(u"::CreateWindow - failed (error #0)", caught);
    }
    // The procedure captures this; Shutdown destroys the window, so it is not called after the
    // manager is gone.
    window->SetProcedure(
        [this](OS::Window& target, const OS::Message& message) { return WindowProcedure(target, message); });
}

void GraphicalManager::FillAdapters()
{
    std::u16string reason;
    // This Direct3D object serves only for these queries and is released when the method returns.
    std::unique_ptr<GPU::Direct3D> direct3D = GPU::Direct3D::Create(&reason);
    if (!direct3D)
        throw new Exception(u"::Direct3DCreate9 - failed.", new Exception(reason));
    adapters.clear();
    for (std::uint32_t ordinal = 0; ordinal < direct3D->GetAdapterCount(); ++ordinal)
    {
        DisplayAdapter adapter;
        adapter.index = ordinal;
        GPU::AdapterIdentifier identifier;
        // A failed identifier query leaves the name empty, and ReadParameters still matches
        // adapters by that name.
        if (GPU::Succeeded(direct3D->GetAdapterIdentifier(ordinal, identifier)))
            adapter.name = Strings::FromUtf8(identifier.description);
        direct3D->GetDeviceCaps(ordinal, adapter.capabilities);
        // Type 1 is stored as false without asking the adapter; type 0 and types 2 to 16 are
        // checked for a full-screen A8R8G8B8 back buffer.
        for (std::uint32_t type = 0; type <= MaxMultisampleType; ++type)
            adapter.multisampleSupport[type] =
                type != 1 && GPU::Succeeded(direct3D->CheckDeviceMultiSampleType(ordinal, GPU::Format::A8R8G8B8, false, type));
        std::uint32_t modeCount = direct3D->GetAdapterModeCount(ordinal, GPU::Format::X8R8G8B8);
        for (std::uint32_t index = 0; index < modeCount; ++index)
        {
            GPU::DisplayMode mode;
            if (GPU::Failed(direct3D->EnumAdapterModes(ordinal, GPU::Format::X8R8G8B8, index, mode)))
                continue;
            // Modes whose enumeration fails are skipped, and modes under 500 pixels in width or
            // height are left out.
            if (mode.width >= 500 && mode.height >= 500)
                adapter.modes.push_back(DisplayMode{mode.width, mode.height, mode.refreshRate});
        }
        adapters.push_back(std::move(adapter));
    }
}

DisplayAdapter& GraphicalManager::GetAdapter(std::uint32_t index)
{
    // The message reports the count, e.g. index 2 on a machine with 2 adapters names «2» and «2».
    if (index >= adapters.size())
        throw new Exception(u"There is no device mode «" + Strings::FormatIntWide(index) + u"», there are «" +
                            Strings::FormatIntWide(adapters.size()) + u"» devices.");
    return adapters[index];
}

// The first call clones node whole; later calls merge node into a copy of the current settings and
// keep the old tree, with changed untouched, when the merge alters nothing.
void GraphicalManager::SetSettings(const KeyValues& node)
{
    Threads::Guard guard(settingsLock);
    std::unique_ptr<KeyValues> result;
    if (!settings)
    {
        result.reset(node.Clone());
    }
    else
    {
        result.reset(settings->Clone());
        result->Merge(node, true);
        if (result->Equals(*settings))
            return;
    }
    settings = std::move(result);
    changed = true;
}

std::unique_ptr<KeyValues> GraphicalManager::CopySettings()
{
    Threads::Guard guard(settingsLock);
    // Null when no settings were ever set.
    return std::unique_ptr<KeyValues>(settings ? settings->Clone() : nullptr);
}

std::unique_ptr<KeyValues> GraphicalManager::CopyResolution()
{
    Threads::Guard guard(settingsLock);
    // Needs settings to exist; the constructor stores them before any apply.
    return std::unique_ptr<KeyValues>(settings->Lookup("Resolution", true)->Clone());
}

GraphicalManager::Parameters GraphicalManager::ReadParameters()
{
    Threads::Guard guard(settingsLock);
    KeyValues& values = *settings;
    Parameters parameters;
    // ReadParameters may write back into the settings (DeviceName), which is why it holds the
    // settings lock while reading.
    parameters.title = TextOf(values.Find("Title"));

    // Full Screen 1 gives full screen without applying the window size; 0 or below gives a window
    // whose size is applied; 2 or more gives a window whose size is not applied when settings are
    // applied again.
    std::int32_t fullScreenValue = values.GetInt("Resolution/Full Screen", 0);
    parameters.fullScreen = fullScreenValue == 1;
    parameters.windowSizeApplies = fullScreenValue <= 0;
    std::int32_t fullWidth = values.GetInt("Resolution/Full Width", 0);
    std::int32_t fullHeight = values.GetInt("Resolution/Full Height", 0);
    std::int32_t windowWidth = values.GetInt("Resolution/Window Width", 0);
    std::int32_t windowHeight = values.GetInt("Resolution/Window Height", 0);
    // The back buffer takes the full-screen size in full screen and the window size otherwise.
    std::int32_t backBufferWidth = parameters.fullScreen ? fullWidth : windowWidth;
    std::int32_t backBufferHeight = parameters.fullScreen ? fullHeight : windowHeight;
    // A missing window size leaves the back buffer at the window's size (0) but sizes
    // the window itself to 1024 × 768.
    parameters.windowWidth = windowWidth > 0 ? windowWidth : DefaultWindowWidth;
    parameters.windowHeight = windowHeight > 0 ? windowHeight : DefaultWindowHeight;

    std::u16string deviceName = TextOf(values.Find("DeviceName"));
    auto chosen = std::find_if(adapters.begin(), adapters.end(),
                               [&](const DisplayAdapter& adapter) { return adapter.name == deviceName; });
    // A missing or unknown device name falls back to the first adapter, whose name is written back
    // so later reads find it directly.
    if (chosen == adapters.end())
    {
        chosen = adapters.begin();
        values.SetWString("DeviceName", std::u16string_view(chosen->name));
    }
    parameters.adapter = chosen->index;
    // Hardware vertex processing only when the adapter reports hardware transform and light; a
    // Device Number above 0 forces software processing.
    bool hardware = (chosen->capabilities.deviceCapabilities & GPU::DeviceCapability::HardwareTransformAndLight) != 0;
    if (values.GetInt("Device Number", 0) > 0)
        hardware = false;
    parameters.behaviour = (hardware ? GPU::CreateFlag::HardwareVertexProcessing
                                     : GPU::CreateFlag::SoftwareVertexProcessing) |
                           GPU::CreateFlag::Multithreaded;

    GPU::PresentParameters& present = parameters.present;
    // Negative sizes clamp to 0.
    present.backBufferWidth = std::uint32_t(std::max(backBufferWidth, 0));
    present.backBufferHeight = std::uint32_t(std::max(backBufferHeight, 0));
    // Code 2 gives X8R8G8B8 and code 3, the default, A8R8G8B8; any other code raises.
    switch (values.GetInt("Back Buffer Format", 3))
    {
    case 2:
        present.backBufferFormat = GPU::Format::X8R8G8B8;
        break;
    case 3:
        present.backBufferFormat = GPU::Format::A8R8G8B8;
        break;
    default:
        Raise(u"Unknown Back Buffer Format");
    }
    present.backBufferCount = std::uint32_t(std::max(values.GetInt("Back Buffer Count", 1), 0));
    std::int32_t multisample = values.GetInt("Multisample Type", 0);
    // Accepted values are 0 and 2 to 16, the same shape as the adapters' multisample tables; e.g.
    // 1 or 17 raise and 4 passes.
    if (multisample < 0 || multisample == 1 || multisample > std::int32_t(MaxMultisampleType))
        Raise(u"Unknown Multisample Type");
    present.multisampleType = std::uint32_t(multisample);
    present.multisampleQuality = 0;
    // Only 0 is accepted, and the discard swap effect is always used.
    if (values.GetInt("Swap Effect", 0) != 0)
        Raise(u"Unknown Swap Effect");
    present.swapEffect = GPU::SwapEffect::Discard;
    present.deviceWindow = window->NativeHandle();
    present.windowed = !parameters.fullScreen;
    // The key is read under the name written here; its default of 1 turns the depth stencil on.
    present.enableAutoDepthStencil = values.GetInt("Enbable Depth Stencil", 1) != 0;
    // Code 1, the default, gives D24S8 and code 2 gives D32; any other code raises.
    switch (values.GetInt("Depth Buffer Format", 1))
    {
    case 1:
        present.autoDepthStencilFormat = GPU::Format::D24S8;
        break;
    case 2:
        present.autoDepthStencilFormat = GPU::Format::D32;
        break;
    default:
        Raise(u"Unknown Depth Buffer Format");
    }
    present.flags = 0;
    std::int32_t refreshRate = values.GetInt("Refresh Rate", 0);
    // The refresh rate is only passed in full screen; a window always asks for 0.
    present.fullScreenRefreshRate = parameters.fullScreen ? std::uint32_t(std::max(refreshRate, 0)) : 0;
    std::int32_t interval = values.GetInt("Presentation Interval", 1);
    if (interval != 0 && interval != 1)
        Raise(u"Unknown Presentation Interval Type");
    present.presentationInterval = GPU::PresentInterval::Default;
    return parameters;
}

void GraphicalManager::ApplySettings()
{
    // The device lock comes first, so no resource starts creating an object while the claim waits
    // for users to leave.
    deviceLock.Enter();
    {
        // Claim the device: new users wait from now on; wait for the current ones.
        std::unique_lock<std::mutex> useGuard(useLock);
        applying = true;
        applyingThread = std::this_thread::get_id();
        // Waits until every BeginDeviceUse has had its EndDeviceUse; from here on new users block,
        // because applying is true.
        useChanged.wait(useGuard, [this] { return useCount == 0; });
    }
    // The device lock goes before the claim: a resource that waited for the claim to end
    // finds the lock free when it tries again.
    auto release = [this] {
        deviceLock.Leave();
        {
            std::lock_guard<std::mutex> useGuard(useLock);
            applying = false;
            applyingThread = std::thread::id();
            // Bumping the release counter wakes resources waiting in TryEnterDeviceLock.
            ++deviceLockReleases;
        }
        useChanged.notify_all();
    };
    // The release runs on both paths, so a failing apply never leaves the device lock or the claim
    // held.
    try
    {
        ApplyClaimedSettings();
    }
    catch (...)
    {
        release();
        throw;
    }
    release();
}

void GraphicalManager::ApplyClaimedSettings()
{
    Parameters parameters = ReadParameters();
    window->SetTitle(parameters.title);
    fullScreen = parameters.fullScreen;

    // The first apply creates the device; later ones reset it on the same adapter or recreate it
    // on another.
    if (!device)
    {
        CreateDevice(parameters);
        adapterIndex = parameters.adapter;
        // The window is centred on the screen only on adapter 0.
        ResizeWindow(parameters.windowWidth, parameters.windowHeight, adapterIndex == 0);
    }
    else
    {
        if (parameters.adapter == adapterIndex)
            ResetDevice(parameters);
        else
            RecreateDevice(parameters);
        // The window is resized twice with a short pause between, the second time centred on
        // adapter 0; with Full Screen at 2 or more it is not resized at all.
        if (parameters.windowSizeApplies)
        {
            ResizeWindow(parameters.windowWidth, parameters.windowHeight, false);
            OS::Sleep(10);
            ResizeWindow(parameters.windowWidth, parameters.windowHeight, adapterIndex == 0);
        }
    }
    // Width and height come from the device's own present parameters, so they hold the real back
    // buffer size even when 0 was asked for.
    GPU::PresentParameters current = device->GetPresentParameters();
    width = std::int32_t(current.backBufferWidth);
    height = std::int32_t(current.backBufferHeight);

    // A reset or a new device starts with its default states, so the material and texture stage
    // setup is made again after every apply.
    SetDefaultDeviceState();
    // The resolution copy leaves its unique_ptr and is handed to the event.
    deviceReady.Post(CopyResolution().release());
    changed = false;
    // The device has just been set up again, so any recorded loss is over.
    lostState = 0;
}

// Uses its own Direct3D object and wraps a refusal with the device's error description.
void GraphicalManager::CreateDevice(const Parameters& parameters)
{
    std::u16string reason;
    std::unique_ptr<GPU::Direct3D> direct3D = GPU::Direct3D::Create(&reason);
    if (!direct3D)
        throw new Exception(u"::Direct3DCreate9 - failed.", new Exception(reason));
    GPU::PresentParameters present = parameters.present;
    std::unique_ptr<GPU::Device> created;
    GPU::Result result =
        direct3D->CreateDevice(parameters.adapter, window->NativeHandle(), parameters.behaviour, present, created);
    if (GPU::Failed(result))
        throw new Exception(u"Device could not be created.", DescribeError(result));
    device = std::move(created);
}

void GraphicalManager::ResetDevice(Parameters& parameters)
{
    // Only the reset list is unloaded: managed-pool objects survive a reset, default-pool ones do
    // not. Resources are sorted first, listeners are told next, then unloads are requested and
    // awaited before the reset.
    UnloadForDevice(resetList, resetListLock);
    deviceReleasing.Post(CopyResolution().release());
    RequestUnloads();
    WaitForUnloads();

    GPU::PresentParameters& present = parameters.present;
    // Only for the error message, e.g. "1024×768, Windowed.".
    std::u16string size = Strings::FormatIntWide(present.backBufferWidth) + u"×" +
                          Strings::FormatIntWide(present.backBufferHeight) + u", " +
                          (present.windowed ? u"Windowed" : u"Fullscreen") + u".";
    GPU::Result result = device->Reset(present);
    if (GPU::Failed(result))
        throw new Exception(u"Device could not be reset as " + size, DescribeError(result));
    ReloadAfterDevice();
}

void GraphicalManager::RecreateDevice(const Parameters& parameters)
{
    // An adapter change drops the whole device, so every device resource is unloaded, and
    // listeners get deviceRecreating as well as deviceReleasing.
    UnloadForDevice(deviceList, deviceListLock);
    deviceReleasing.Post(CopyResolution().release());
    deviceRecreating.Post();
    RequestUnloads();
    WaitForUnloads();

    // Declarations are not resources on the lists, so their device objects are released here,
    // before the live object count is checked.
    ReleaseDeclarations();
    // The old device is only dropped when nothing created on it is still alive.
    if (device->LiveObjectCount() != 0)
        Raise(u"Device was not released, there was a reference left.");
    device.reset();
    CreateDevice(parameters);
    ReloadAfterDevice();
    // The adapter index changes only after the new device is up and reloads have been requested.
    adapterIndex = parameters.adapter;
}

// Takes the list's lock, then the work-list lock, and splits the list: loading or loaded resources
// go to reloadList, unloading or releasing ones to waitingList, and the rest are ignored.
void GraphicalManager::UnloadForDevice(std::vector<Resource*>& list, Threads::CriticalSection& listLock)
{
    Threads::Guard listGuard(listLock);
    Threads::Guard workGuard(workListLock);
    reloadList.clear();
    waitingList.clear();
    for (Resource* resource : list)
    {
        Resource::State state = resource->GetState();
        if (CountsForReload(state))
            reloadList.push_back(resource);
        else if (StillUnloading(state))
            waitingList.push_back(resource);
    }
}

void GraphicalManager::RequestUnloads()
{
    // Under the work-list lock: a resource deleted meanwhile leaves the lists first
    // (ForgetResource), so every pointer here is alive.
    Threads::Guard workGuard(workListLock);
    for (Resource* resource : reloadList)
        Resource::RequestUnload(nullptr, resource);
}

void GraphicalManager::WaitForUnloads()
{
    for (;;)
    {
        // The progress count is read before the states are checked, so a change landing between
        // the check and the wait makes the wait return at once instead of being missed.
        std::uint64_t seen;
        {
            std::lock_guard<std::mutex> progressGuard(progressLock);
            seen = progress;
        }
        {
            Threads::Guard workGuard(workListLock);
            // Failed resources count as done as well, so a resource that cannot unload does not
            // hold up the reset.
            auto unloaded = [](Resource* resource) { return resource->IsUnloadedOrFailed(); };
            if (std::all_of(reloadList.begin(), reloadList.end(), unloaded) &&
                std::all_of(waitingList.begin(), waitingList.end(), unloaded))
                return;
        }
        std::unique_lock<std::mutex> progressGuard(progressLock);
        // Wakes on NotifyResourceProgress or after the limit, then checks all states again.
        progressChanged.wait_for(progressGuard, UnloadWaitLimit, [&] { return progress != seen; });
    }
}

void GraphicalManager::ReloadAfterDevice()
{
    Threads::Guard workGuard(workListLock);
    // Only resources that were loading or loaded before the reset are asked to load again; the
    // work lists are emptied afterwards.
    for (Resource* resource : reloadList)
        Resource::RequestLoad(nullptr, resource);
    reloadList.clear();
    waitingList.clear();
}

void GraphicalManager::ReleaseDeclarations()
{
    // The device mutex before the list's lock, as when a frame binds a layout.
    std::unique_lock<GPU::DeviceMutex> hold;
    // Without a device, e.g. in Shutdown after a failed creation, the declarations are released
    // without the device mutex.
    if (device)
        hold = std::unique_lock<GPU::DeviceMutex>(device->Mutex());
    Threads::Guard guard(deviceListLock);
    for (VertexDeclaration* layout : declarations)
        layout->ReleaseDeviceDeclaration();
    declarations.clear();
}

void GraphicalManager::SetDefaultDeviceState()
{
    // A white material with zero alpha, diffuse colour taken from the vertex's first colour,
    // lighting on, and stage 0 multiplying the texture by the diffuse colour.
    std::lock_guard<GPU::DeviceMutex> hold(device->Mutex());
    GPU::Material material;
    material.diffuse = material.ambient = material.specular = material.emissive = GPU::ColourValue{1.0f, 1.0f, 1.0f, 0.0f};
    material.power = 1.0f;
    device->SetMaterial(material);
    device->SetRenderState(GPU::RenderState::DiffuseMaterialSource, std::uint32_t(GPU::MaterialColourSource::Colour1));
    device->SetRenderState(GPU::RenderState::Lighting, 1);
    device->SetTextureStageState(0, GPU::TextureStageState::ColourOperation, std::uint32_t(GPU::TextureOperation::Modulate));
    device->SetTextureStageState(0, GPU::TextureStageState::ColourArgument1, std::uint32_t(GPU::TextureArgument::Texture));
    device->SetTextureStageState(0, GPU::TextureStageState::ColourArgument2, std::uint32_t(GPU::TextureArgument::Diffuse));
}

// Grows or shrinks the frame evenly around its centre, keeps it below the screen's top, optionally
// centres it, then sets the client size and moves the window by the measured border widths.
void GraphicalManager::ResizeWindow(std::int32_t clientWidth, std::int32_t clientHeight, bool centred)
{
    if (!window)
        return;
    OS::Rectangle frame = window->WindowRectangle();
    OS::Rectangle client = window->ClientRectangle();
    // The frame's sides, assuming equal borders left, right and below.
    std::int32_t side = std::max(0, (frame.Width() - client.Width()) / 2);
    std::int32_t top = std::max(0, frame.Height() - client.Height() - side);

    // E.g. going from 1024×768 to 1280×720: growX 256 moves left by 128 and right by 128; growY
    // −48 moves top by +24 and bottom by −24, because the division truncates towards zero.
    std::int32_t growX = clientWidth - client.Width();
    std::int32_t growY = clientHeight - client.Height();
    frame.left -= growX / 2;
    frame.right += growX - growX / 2;
    frame.top -= growY / 2;
    frame.bottom += growY - growY / 2;
    if (frame.top < 0)
    {
        frame.bottom -= frame.top;
        frame.top = 0;
    }
    if (centred)
    {
        std::int32_t frameWidth = frame.Width();
        std::int32_t frameHeight = frame.Height();
        frame.left = (OS::GetSystemMetrics(OS::SM_CXSCREEN) - frameWidth) / 2;
        frame.top = (OS::GetSystemMetrics(OS::SM_CYSCREEN) - frameHeight) / 2;
    }
    window->SetClientSize(clientWidth, clientHeight);
    window->SetPosition(frame.left + side, frame.top + top);
}

void GraphicalManager::TestCooperativeLevel()
{
    // Does nothing until Present has recorded a loss.
    if (lostState.load() == 0 || !device)
        return;
    GPU::Result result = device->TestCooperativeLevel();
    switch (result)
    {
    case GPU::Result::DeviceLost:
        // The loss is announced once: state 1 posts deviceLost and becomes 2, and later polls only
        // sleep.
        if (lostState.load() == 1)
        {
            deviceLost.Post();
            lostState = 2;
        }
        // The pause keeps a lost device from being polled in a tight loop.
        OS::Sleep(LostDeviceRetryMilliseconds);
        return;
    case GPU::Result::DeviceNotReset:
        // The device can be reset now: applying the current settings resets it, reloads resources
        // and clears lostState.
        ApplySettings();
        return;
    case GPU::Result::Ok:
        // The device came back by itself: nothing to reset.
        lostState = 0;
        return;
    default:
        throw new Exception(u"Device::TestCooperativeLevel failed.", DescribeError(result));
    }
}

void GraphicalManager::Present()
{
    KORVANE_ASSERT(device);
    GPU::Result result = device->Present();
    if (result == GPU::Result::DeviceLost)
    {
        // Only the first report counts: later frames of a lost device must not make
        // TestCooperativeLevel announce the loss again.
        std::int32_t fine = 0;
        lostState.compare_exchange_strong(fine, 1);
        return;
    }
    if (GPU::Failed(result))
        throw new Exception(u"GraphicalManager::Present failed.", DescribeError(result));
}

void GraphicalManager::Clear(std::uint32_t flags, std::uint32_t colour, float depth)
{
    KORVANE_ASSERT(device);
    // Client clear flags are translated bit by bit; unknown bits are ignored.
    std::uint32_t deviceFlags = 0;
    if (flags & ClearFlags::Stencil)
        deviceFlags |= GPU::ClearFlag::Stencil;
    if (flags & ClearFlags::Target)
        deviceFlags |= GPU::ClearFlag::Target;
    if (flags & ClearFlags::Depth)
        deviceFlags |= GPU::ClearFlag::ZBuffer;
    // The stencil is cleared to 0 over the whole target.
    device->Clear(deviceFlags, colour, depth, 0, GPU::ClearRegion::WholeTarget);
}

void GraphicalManager::SetViewport(std::int32_t x, std::int32_t y, std::int32_t viewportWidth,
                                   std::int32_t viewportHeight)
{
    KORVANE_ASSERT(device);
    GPU::Viewport viewport;
    // All four at -1 select the full back buffer, using the size ApplyClaimedSettings read from
    // the device.
    if (x == -1 && y == -1 && viewportWidth == -1 && viewportHeight == -1)
    {
        viewport.width = std::uint32_t(width);
        viewport.height = std::uint32_t(height);
    }
    else
    {
        viewport.x = std::uint32_t(x);
        viewport.y = std::uint32_t(y);
        viewport.width = std::uint32_t(viewportWidth);
        viewport.height = std::uint32_t(viewportHeight);
    }
    viewport.minZ = 0.0f;
    viewport.maxZ = 1.0f;
    device->SetViewport(viewport);
}

void GraphicalManager::SetState(ClientState state, std::uint32_t value)
{
    KORVANE_ASSERT(device);
    GPU::RenderState target;
    // States without a mapper pass the value through unchanged, e.g. AlphaReference 128 reaches
    // the device as 128.
    std::uint32_t mapped = value;
    switch (state)
    {
    case ClientState::CullMode:
        target = GPU::RenderState::CullMode;
        mapped = MapCullMode(value);
        break;
    case ClientState::FillMode:
        target = GPU::RenderState::FillMode;
        mapped = MapFillMode(value);
        break;
    case ClientState::AlphaBlendEnable:
        target = GPU::RenderState::AlphaBlendEnable;
        break;
    case ClientState::AlphaTestEnable:
        target = GPU::RenderState::AlphaTestEnable;
        break;
    case ClientState::AlphaReference:
        target = GPU::RenderState::AlphaReference;
        break;
    case ClientState::AlphaTestFunction:
        target = GPU::RenderState::AlphaFunction;
        mapped = MapAlphaFunction(value);
        break;
    case ClientState::DepthTestEnable:
        target = GPU::RenderState::ZEnable;
        break;
    case ClientState::DepthWriteEnable:
        target = GPU::RenderState::ZWriteEnable;
        break;
    case ClientState::BlendOperation:
        target = GPU::RenderState::BlendOperation;
        mapped = MapBlendOperation(value);
        break;
    case ClientState::AlphaBlendOperation:
        target = GPU::RenderState::BlendOperationAlpha;
        mapped = MapBlendOperation(value);
        break;
    case ClientState::SourceBlend:
        target = GPU::RenderState::SourceBlend;
        mapped = MapBlendFactor(value);
        break;
    case ClientState::DestinationBlend:
        target = GPU::RenderState::DestinationBlend;
        mapped = MapBlendFactor(value);
        break;
    case ClientState::ColourVertex:
        target = GPU::RenderState::ColourVertex;
        break;
    case ClientState::Lighting:
        target = GPU::RenderState::Lighting;
        break;
    default:
        Raise(u"Unknown ClientState");
    }
    device->SetRenderState(target, mapped);
}

void GraphicalManager::SetSamplerState(ClientState state, std::uint32_t value)
{
    KORVANE_ASSERT(device);
    // Every sampler and stage setting goes to stage 0; MaxAnisotropy is passed through unchanged.
    switch (state)
    {
    case ClientState::MinFilter:
        device->SetSamplerState(0, GPU::SamplerState::MinFilter, MapFilter(value));
        return;
    case ClientState::MagFilter:
        device->SetSamplerState(0, GPU::SamplerState::MagFilter, MapFilter(value));
        return;
    case ClientState::MipFilter:
        device->SetSamplerState(0, GPU::SamplerState::MipFilter, MapFilter(value));
        return;
    case ClientState::MaxAnisotropy:
        device->SetSamplerState(0, GPU::SamplerState::MaxAnisotropy, value);
        return;
    case ClientState::AlphaArgument1:
        device->SetTextureStageState(0, GPU::TextureStageState::AlphaArgument1, MapStageArgument(value));
        return;
    default:
        Raise(u"Unknown ClientState");
    }
}

void GraphicalManager::SetTexture(std::uint32_t stage, TextureBuffer* texture)
{
    KORVANE_ASSERT(device);
    // A null texture unbinds the stage.
    device->SetTexture(stage, texture ? texture->GetDeviceObject() : nullptr);
}

void GraphicalManager::SetStreamSource(VertexBuffer* buffer, std::uint32_t stride)
{
    KORVANE_ASSERT(device);
    // Always stream 0 at offset 0; a null buffer unbinds it.
    device->SetStreamSource(0, buffer ? buffer->GetDeviceObject() : nullptr, 0, stride);
}

void GraphicalManager::SetVertexDeclaration(VertexDeclaration& layout)
{
    KORVANE_ASSERT(device);
    // The device mutex before the device-list lock, the same order as ReleaseDeclarations.
    std::lock_guard<GPU::DeviceMutex> hold(device->Mutex());
    Threads::Guard guard(deviceListLock);
    // The device declaration is made on first use and registered, so ReleaseDeclarations can drop
    // it before the device is recreated.
    if (!layout.GetDeviceDeclaration())
    {
        layout.CreateDeviceDeclaration(*device);
        RegisterDeclaration(&layout);
    }
    device->SetVertexDeclaration(layout.GetDeviceDeclaration());
}

void GraphicalManager::DrawPrimitive(PrimitiveType type, std::uint32_t firstVertex, std::uint32_t primitiveCount)
{
    KORVANE_ASSERT(device);
    // NoPrimitive draws nothing and does not raise.
    if (type == PrimitiveType::NoPrimitive)
        return;
    device->DrawPrimitive(MapPrimitive(type), firstVertex, primitiveCount);
}

// Counts uses per thread so that nesting works; e.g. a thread that calls it twice has an entry of
// 2 and adds 2 to useCount, and ApplySettings waits for both matching EndDeviceUse calls.
void GraphicalManager::BeginDeviceUse()
{
    std::unique_lock<std::mutex> guard(useLock);
    std::thread::id self = std::this_thread::get_id();
    auto user = std::find_if(users.begin(), users.end(), [&](const auto& entry) { return entry.first == self; });
    if (user != users.end())
    {
        // Nested in a use of its own: ApplySettings cannot be running.
        ++user->second;
        ++useCount;
        return;
    }
    // The thread that applies settings (a DeviceReady listener, say) may use the device.
    if (!(applying && applyingThread == self))
        useChanged.wait(guard, [this] { return !applying; });
    users.emplace_back(self, 1);
    ++useCount;
}

void GraphicalManager::EndDeviceUse()
{
    {
        std::lock_guard<std::mutex> guard(useLock);
        std::thread::id self = std::this_thread::get_id();
        auto user = std::find_if(users.begin(), users.end(), [&](const auto& entry) { return entry.first == self; });
        KORVANE_ASSERT(user != users.end());
        // A thread's entry goes when its last nested use ends.
        if (--user->second == 0)
            users.erase(user);
        --useCount;
        // Waiters are only woken when the count reaches 0, which is what ApplySettings waits for.
        if (useCount != 0)
            return;
    }
    useChanged.notify_all();
}

bool GraphicalManager::TryEnterDeviceLock()
{
    // The release counter is read before trying, so a release landing between the failed try and
    // the wait ends the wait at once.
    std::uint64_t seen;
    {
        std::lock_guard<std::mutex> guard(useLock);
        seen = deviceLockReleases;
    }
    if (deviceLock.TryEnter())
        return true;
    // Whoever holds the lock (ApplySettings, or another resource creating its object)
    // is let finish before the load step reports that it has to run again, so retries
    // do not spin; the bound keeps a worker from waiting out a whole settings change.
    std::unique_lock<std::mutex> guard(useLock);
    useChanged.wait_for(guard, CreationRetryPause, [&] { return deviceLockReleases != seen; });
    // Returns false even when the lock came free meanwhile; the caller's load step runs again and
    // tries once more.
    return false;
}

void GraphicalManager::LeaveDeviceLock()
{
    // Like the release in ApplySettings: the lock is left, the release counted, and waiting
    // resources woken.
    deviceLock.Leave();
    {
        std::lock_guard<std::mutex> guard(useLock);
        ++deviceLockReleases;
    }
    useChanged.notify_all();
}

void GraphicalManager::RegisterDeviceResource(Resource* resource)
{
    // Registering twice keeps a single entry; the reset list and the declaration list behave the
    // same.
    Threads::Guard guard(deviceListLock);
    if (std::find(deviceList.begin(), deviceList.end(), resource) == deviceList.end())
        deviceList.push_back(resource);
}

void GraphicalManager::UnregisterDeviceResource(Resource* resource)
{
    Threads::Guard guard(deviceListLock);
    Remove(deviceList, resource);
}

void GraphicalManager::RegisterResetResource(Resource* resource)
{
    Threads::Guard guard(resetListLock);
    if (std::find(resetList.begin(), resetList.end(), resource) == resetList.end())
        resetList.push_back(resource);
}

void GraphicalManager::UnregisterResetResource(Resource* resource)
{
    Threads::Guard guard(resetListLock);
    Remove(resetList, resource);
}

void GraphicalManager::RegisterDeclaration(VertexDeclaration* layout)
{
    Threads::Guard guard(deviceListLock);
    if (std::find(declarations.begin(), declarations.end(), layout) == declarations.end())
        declarations.push_back(layout);
}

void GraphicalManager::ForgetResource(Resource* resource)
{
    {
        Threads::Guard guard(workListLock);
        Remove(reloadList, resource);
        Remove(waitingList, resource);
    }
    // Also wakes a waiting reset, so it checks the lists again without the deleted resource.
    NotifyResourceProgress();
}

void GraphicalManager::NotifyResourceProgress()
{
    {
        std::lock_guard<std::mutex> guard(progressLock);
        ++progress;
    }
    progressChanged.notify_all();
}

void GraphicalManager::Shutdown()
{
    // Declarations go first, while the device they were made on still exists.
    ReleaseDeclarations();
    // The device goes before the window: its context lives on the window.
    device.reset();
    if (window)
    {
        window->Destroy();
        window.reset();
    }
}

void GraphicalManager::SetMessageHandler(MessageHandler handler)
{
    // Guarded because WindowProcedure reads the handler from the thread that runs the window
    // procedure.
    std::lock_guard<std::mutex> guard(handlerLock);
    messageHandler = std::move(handler);
}

std::intptr_t GraphicalManager::WindowProcedure(OS::Window& target, const OS::Message& message)
{
    // The window lost what it showed: the next frame is copied onto it even when it did
    // not change (the device skips presenting unchanged frames).
    bool windowLost = message.id == OS::WM_PAINT || message.id == OS::WM_SIZE ||
                      message.id == OS::WM_SHOWWINDOW;
    if (windowLost && device)
        device->InvalidateWindow();
    // A copy taken under the lock is called outside it, so a handler may replace itself without
    // deadlocking.
    MessageHandler handler;
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        handler = messageHandler;
    }
    // A handler that returns true marks the message handled: 1 is returned and the default
    // procedure is skipped.
    if (handler && handler(message))
        return 1;
    return target.DefaultProcedure(message);
}

} // namespace Korvane::Graphical
