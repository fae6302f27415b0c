// The graphical manager on the real device layer: settings, resets and re-creations with
// the GPU resources around them, the lost device, and the engine's state vocabulary.

#include "core/events/Listener.h"
#include "platform/graphics/BufferFlags.h"
#include "platform/graphics/TextureBuffer.h"
#include "platform/graphics/VertexBuffer.h"
#include "platform/graphics/VertexLayouts.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Direct3D.h"
#include "platform/gpu/States.h"
#include "platform/os/Window.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

#include <gmock/gmock.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Korvane::Graphical;
using namespace Korvane::Graphical::Testing;
using Korvane::Collections::KeyValues;
using Korvane::Resources::Resource;
using testing::HasSubstr;
namespace GPU = Korvane::GPU;

namespace
{

// The manager's four events, in the order they were posted.
class EventLog
{
public:
    // Subscribes the four listener fields to the manager's events. The listeners are members, so
    // they already exist when this body runs.
    explicit EventLog(GraphicalManager& manager)
    {
        manager.DeviceReleasing().Subscribe(&releasing);
        manager.DeviceReady().Subscribe(&ready);
        manager.DeviceLost().Subscribe(&lost);
        manager.DeviceRecreating().Subscribe(&recreating);
    }

    // Returns a copy taken under the lock, so the test thread can read the log while an event
    // handler may be appending to it.
    std::string Text()
    {
        std::lock_guard<std::mutex> guard(lock);
        return text;
    }

    // Optional hooks run after the Releasing or Ready entry is recorded. They let a test act from
    // inside the manager's event dispatch; when left empty, nothing else runs.
    std::function<void()> onReleasing;
    std::function<void()> onReady;

private:
    // Appends the name, with a space before it unless it is the first, and then the payload's name
    // in parentheses when a payload is given. For example, Releasing and Ready with a payload
    // named Resolution give "Releasing(Resolution) Ready(Resolution)", while an event without a
    // payload adds only its name, as in "Lost".
    void Record(const char* name, KeyValues* payload)
    {
        std::lock_guard<std::mutex> guard(lock);
        text += (text.empty() ? "" : " ") + std::string(name);
        if (payload)
            text += "(" + payload->Name() + ")";
    }
    // Records first and runs the hook afterwards. Record's guard has ended by then, so a hook that
    // blocks (as one that polls with Eventually does) never holds the log's lock and Text stays
    // readable.
    void OnReleasing(Korvane::Events::Event*, KeyValues* payload)
    {
        Record("Releasing", payload);
        if (onReleasing)
            onReleasing();
    }
    void OnReady(Korvane::Events::Event*, KeyValues* payload)
    {
        Record("Ready", payload);
        if (onReady)
            onReady();
    }
    // Lost and Recreating have no hook; they only add their entry.
    void OnLost(Korvane::Events::Event*, KeyValues* payload) { Record("Lost", payload); }
    void OnRecreating(Korvane::Events::Event*, KeyValues* payload) { Record("Recreating", payload); }

    // Guards text in both Record and Text.
    std::mutex lock;
    std::string text;
    // Declared after lock and text, so they are constructed after both and destroyed before
    // either. Each is bound to this object and one handler.
    Korvane::Events::SmartTypeListener<EventLog> releasing{this, &EventLog::OnReleasing};
    Korvane::Events::SmartTypeListener<EventLog> ready{this, &EventLog::OnReady};
    Korvane::Events::SmartTypeListener<EventLog> lost{this, &EventLog::OnLost};
    Korvane::Events::SmartTypeListener<EventLog> recreating{this, &EventLog::OnRecreating};
};

// Buffers that count their load steps, the ones that made a device object (loads) and
// all of them (retries included), and report their deletion.
class CountedTexture : public TextureBuffer
{
public:
    using TextureBuffer::TextureBuffer;
    // Only load steps that return 0 are counted, so a step that reports more work and is run again
    // does not add to loads.
    std::atomic<int> loads{0};

protected:
    // Passes the base result through unchanged, so counting does not alter how the load step is
    // repeated or finished.
    std::int32_t LoadStep(Korvane::Tasks::Task* task) override
    {
        std::int32_t result = TextureBuffer::LoadStep(task);
        if (result == 0)
            ++loads;
        return result;
    }
};

class CountedVertexBuffer : public VertexBuffer
{
public:
    // Every buffer has the first VertexBuffer argument fixed at 256. When deleted is not null, the
    // destructor sets it to true so a test can see the object was freed; the pointed-to bool must
    // outlive the buffer.
    CountedVertexBuffer(std::uint32_t flags, bool* deleted = nullptr) : VertexBuffer(256, flags), deleted(deleted) {}
    // loadSteps counts every call, including steps the base reports as unfinished, whereas loads
    // counts only those returning 0. A loadSteps value of 2 or more therefore means a step was run
    // again.
    std::atomic<int> loadSteps{0};
    std::atomic<int> loads{0};

    // An unload step that waits until the test lets it go.
    void HoldUnloads()
    {
        // Once set, any unload step blocks in its wait until LetUnloadsGo clears the flag.
        std::lock_guard<std::mutex> guard(holdLock);
        holding = true;
    }
    // The flag is cleared in an inner scope, so holdLock is released before notify_all and the
    // woken step can take it at once. Because UnloadStep waits with a predicate, a notification
    // sent before the step starts waiting is not lost.
    void LetUnloadsGo()
    {
        {
            std::lock_guard<std::mutex> guard(holdLock);
            holding = false;
        }
        holdChanged.notify_all();
    }
    // Set at the start of every unload step, before it blocks. A test can therefore tell that the
    // unload is under way and held.
    std::atomic<bool> unloadEntered{false};

protected:
    // The destructor is protected, so outside code cannot delete the buffer directly; the tests
    // free it through Resource::Release.
    ~CountedVertexBuffer() override
    {
        if (deleted)
            *deleted = true;
    }
    std::int32_t LoadStep(Korvane::Tasks::Task* task) override
    {
        // Counted before the base call, so a step that the base ends early still counts.
        ++loadSteps;
        std::int32_t result = VertexBuffer::LoadStep(task);
        if (result == 0)
            ++loads;
        return result;
    }
    // Marks entry, then waits until holding is false. The lock is dropped before the base step
    // runs, so the real unload never runs with holdLock held and never blocks LetUnloadsGo.
    std::int32_t UnloadStep(Korvane::Tasks::Task* task) override
    {
        unloadEntered = true;
        std::unique_lock<std::mutex> guard(holdLock);
        holdChanged.wait(guard, [this] { return !holding; });
        guard.unlock();
        return VertexBuffer::UnloadStep(task);
    }

private:
    // Not owned; null means the deletion is not reported.
    bool* deleted;
    std::mutex holdLock;
    std::condition_variable holdChanged;
    // Guarded by holdLock. It is false by default, so unloads run straight through unless
    // HoldUnloads was called.
    bool holding = false;
};

using GraphicalManagerTest = GraphicsFixture;

TEST_F(GraphicalManagerTest, OpensWindowAndDeviceFromTheSettings)
{
    // At least one adapter is required, because everything below reads adapter 0 and the last
    // valid index.
    ASSERT_GE(manager->GetAdapterCount(), 1u);
    const DisplayAdapter& first = manager->GetAdapter(0);
    EXPECT_FALSE(first.name.empty());
    EXPECT_TRUE(first.multisampleSupport[0]);
    // Index 1 is false here, matching the Multisample Type 1 that construction rejects in the
    // bad-settings table.
    EXPECT_FALSE(first.multisampleSupport[1]);
    // Every listed mode must be at least 500 by 500; an empty mode list passes trivially.
    for (const DisplayMode& mode : first.modes)
        EXPECT_TRUE(mode.width >= 500 && mode.height >= 500);

    // Without "DeviceName" adapter 0 is used and its name is stored.
    EXPECT_EQ(manager->GetAdapterIndex(), 0u);
    // Both names go through Narrow, so the two sides of the comparison are the same string type.
    EXPECT_EQ(Narrow(manager->GetSettings()->WStringOf("DeviceName", u"")), Narrow(first.name));
    // Missing integer settings are written back with their defaults; the given node got
    // the resolution defaults.
    EXPECT_EQ(manager->GetSettings()->IntOf("Back Buffer Count", -1), 1);
    EXPECT_EQ(manager->GetSettings()->IntOf("Depth Buffer Format", -1), 1);
    // This is the fixture's own settings node, read directly rather than through GetSettings. It
    // holds 1024 by 768, while the window is WindowWidth by WindowHeight.
    EXPECT_EQ(settings->IntOf("Resolution/Width", 0), 1024);
    EXPECT_EQ(settings->IntOf("Resolution/Height", 0), 768);

    EXPECT_EQ(manager->GetWidth(), WindowWidth);
    EXPECT_EQ(manager->GetHeight(), WindowHeight);
    Korvane::OS::Window* window = manager->GetWindow();
    EXPECT_EQ(window->ClientWidth(), WindowWidth);
    EXPECT_EQ(window->ClientHeight(), WindowHeight);
    EXPECT_EQ(Narrow(window->Title()), "Graphics test");
    EXPECT_TRUE(window->IsVisible());
    // A freshly built manager has no pending change.
    EXPECT_FALSE(manager->IsChanged());

    std::uint32_t count = manager->GetAdapterCount();
    // The index is one past the last adapter, and the message repeats it as both the mode and the
    // count. For example, with one adapter it reads "There is no device mode «1», there are «1»
    // devices."
    EXPECT_EQ(ThrownChain([&] { manager->GetAdapter(count); }),
              "- <Exception>:\n  There is no device mode «" + std::to_string(count) + "», there are «" +
                  std::to_string(count) + "» devices.");
}

TEST_F(GraphicalManagerTest, DefaultDeviceStateAfterApplying)
{
    GPU::Device* device = manager->GetDevice();
    GPU::Material material = device->GetMaterial();
    // Alpha is 0 in the expected white, so each material colour is compared on all four channels,
    // not just RGB.
    GPU::ColourValue white{1.0f, 1.0f, 1.0f, 0.0f};
    EXPECT_EQ(material.diffuse, white);
    EXPECT_EQ(material.ambient, white);
    EXPECT_EQ(material.specular, white);
    EXPECT_EQ(material.emissive, white);
    EXPECT_EQ(material.power, 1.0f);
    EXPECT_EQ(device->GetRenderState(GPU::RenderState::DiffuseMaterialSource), 1u);
    EXPECT_EQ(device->GetRenderState(GPU::RenderState::Lighting), 1u);
    EXPECT_EQ(device->GetTextureStageState(0, GPU::TextureStageState::ColourOperation),
              std::uint32_t(GPU::TextureOperation::Modulate));
    EXPECT_EQ(device->GetTextureStageState(0, GPU::TextureStageState::ColourArgument1),
              std::uint32_t(GPU::TextureArgument::Texture));
    EXPECT_EQ(device->GetTextureStageState(0, GPU::TextureStageState::ColourArgument2),
              std::uint32_t(GPU::TextureArgument::Diffuse));
}

TEST_F(GraphicalManagerTest, OnlyDifferentSettingsMarkTheManagerChanged)
{
    EventLog events(*manager);
    // The width and adapter name are the same as the current ones, so SetSettings records no
    // change. The final log holds only one pair, so this call posted no event either.
    KeyValues same("Graphical");
    same.SetInt("Resolution/Window Width", WindowWidth);
    same.SetWString("DeviceName", std::u16string_view(manager->GetAdapter(0).name));
    manager->SetSettings(same);
    EXPECT_FALSE(manager->IsChanged());

    // Only the width differs. The change stays pending until ApplySettings, which clears IsChanged
    // and gives width 80 on both the manager and its window.
    KeyValues wider("Graphical");
    wider.SetInt("Resolution/Window Width", 80);
    manager->SetSettings(wider);
    EXPECT_TRUE(manager->IsChanged());
    manager->ApplySettings();
    EXPECT_FALSE(manager->IsChanged());
    EXPECT_EQ(manager->GetWidth(), 80);
    EXPECT_EQ(manager->GetWindow()->ClientWidth(), 80);
    // A size change is a reset: Releasing and Ready both carry the payload named Resolution, and
    // no Recreating appears between them.
    EXPECT_EQ(events.Text(), "Releasing(Resolution) Ready(Resolution)");
}

// One rejected setting: the key, the value written to it, and the expected inner exception text.
struct BadSetting
{
    const char* key;
    std::int32_t value;
    const char* text;
};

TEST_F(GraphicalManagerTest, UnsupportedSettingsFailTheConstructionWithTheirText)
{
    // Both ends around the valid range are rejected for Back Buffer Format (1 and 4) and for
    // Multisample Type (1 and 17).
    const BadSetting table[] = {
        {"Swap Effect", 1, "Unknown Swap Effect"},
        {"Back Buffer Format", 1, "Unknown Back Buffer Format"},
        {"Back Buffer Format", 4, "Unknown Back Buffer Format"},
        {"Depth Buffer Format", 3, "Unknown Depth Buffer Format"},
        {"Presentation Interval", 2, "Unknown Presentation Interval Type"},
        {"Multisample Type", 1, "Unknown Multisample Type"},
        {"Multisample Type", 17, "Unknown Multisample Type"},
    };
    for (const BadSetting& row : table)
    {
        SCOPED_TRACE(std::string(row.key) + " " + std::to_string(row.value));
        // Fresh settings for each row, so one bad key never carries over into the next
        // construction.
        std::unique_ptr<KeyValues> bad = SmallWindowSettings();
        bad->SetInt(row.key, row.value);
        // The manager lives only inside the lambda. The chain has two levels separated by a blank
        // line: the outer one names the manager and the inner one gives the row's text.
        EXPECT_EQ(ThrownChain([&] { GraphicalManager failing(*bad); }),
                  "- <Exception>:\n  Exception thrown whilst creating GraphicalManager for Windows with DirectX.\n\n"
                  "- <Exception>:\n  " +
                      std::string(row.text));
    }
}

TEST_F(GraphicalManagerTest, AResetRebuildsDefaultPoolTexturesAndKeepsManagedOnes)
{
    // A dynamic texture in the default pool is expected to be built again after the reset, while
    // the managed static one is expected to survive it.
    auto* defaultPool = Loaded(new CountedTexture(1, 8, 8, TextureFormat::A8R8G8B8, TexturePool::Default, TextureUsage::Dynamic));
    auto* managed = Loaded(new CountedTexture(1, 8, 8, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::Static));
    auto* dynamicVertices = Loaded(new CountedVertexBuffer(BufferFlags::Dynamic));
    ASSERT_EQ(defaultPool->GetState(), Resource::Loaded);
    // The managed texture's device object pointer is kept, to check that the very same object is
    // still there after the reset.
    GPU::Texture* managedObject = managed->GetDeviceObject();
    EventLog events(*manager);

    // Only the multisample type changes, when the adapter has another; else the size.
    bool multisample = manager->GetAdapter(0).multisampleSupport[2];
    Apply([&](KeyValues& edits) {
        if (multisample)
            edits.SetInt("Multisample Type", 2);
        else
            edits.SetInt("Resolution/Window Width", 72);
    });
    Settle();
    EXPECT_EQ(events.Text(), "Releasing(Resolution) Ready(Resolution)");
    EXPECT_EQ(manager->GetAdapterIndex(), 0u);
    // Two loads means the first load plus exactly one more after the reset. The dynamic vertex
    // buffer is counted the same way, while the managed texture stays at 1.
    EXPECT_EQ(defaultPool->loads.load(), 2);
    EXPECT_EQ(defaultPool->GetState(), Resource::Loaded);
    EXPECT_EQ(dynamicVertices->loads.load(), 2);
    EXPECT_EQ(managed->loads.load(), 1);
    EXPECT_EQ(managed->GetDeviceObject(), managedObject);
    if (multisample)
    {
        // Checked only on the multisample path, where the present parameters must carry the new
        // type 2.
        EXPECT_EQ(manager->GetDevice()->GetPresentParameters().multisampleType, 2u);
    }

    for (Resource* resource : std::initializer_list<Resource*>{defaultPool, managed, dynamicVertices})
        Resource::Release(resource, nullptr);
}

TEST_F(GraphicalManagerTest, ABufferMadeWhileSettingsAreAppliedWaitsForTheDeviceLock)
{
    // Created inside the Releasing hook, so it stays null until ApplySettings posts that event.
    CountedVertexBuffer* late = nullptr;
    Resource::State stateWhileApplying = Resource::Unloaded;
    int stepsWhileApplying = 0;
    EventLog events(*manager);
    // Makes a new buffer and requests its load during the release phase, while the settings are
    // being applied.
    events.onReleasing = [&] {
        late = new CountedVertexBuffer(BufferFlags::Static);
        Resource::RequestLoad(nullptr, late);
    };
    events.onReady = [&] {
        // Still inside ApplySettings, with the device lock held: the load step finds the
        // lock taken, reports more work and is run again.
        Eventually([&] { return late->loadSteps.load() >= 2; });
        // Eventually's result is ignored here. If the step never runs a second time, the captured
        // count stays below 2 and the expectation after Apply fails.
        stepsWhileApplying = late->loadSteps.load();
        stateWhileApplying = late->GetState();
    };
    // Both hooks run inside this call, so the captured values come from within ApplySettings.
    Apply([](KeyValues& edits) { edits.SetInt("Resolution/Window Height", 40); });
    EXPECT_GE(stepsWhileApplying, 2);
    // Loading, rather than Loaded or Failed: a step that finds the device lock taken leaves the
    // resource still loading.
    EXPECT_EQ(stateWhileApplying, Resource::Loading);

    Settle();
    // Once the lock is free, a repeated step makes the device object and the buffer ends Loaded.
    EXPECT_EQ(late->GetState(), Resource::Loaded);
    EXPECT_NE(late->GetDeviceObject(), nullptr);
    Resource::Release(late, nullptr);
}

TEST_F(GraphicalManagerTest, AResetWaitsForResourcesThatWereAlreadyUnloading)
{
    auto* buffer = Loaded(new CountedVertexBuffer(BufferFlags::Dynamic));
    // The gate is set before the unload is requested, so the unload step blocks right after
    // setting unloadEntered.
    buffer->HoldUnloads();
    Resource::RequestUnload(nullptr, buffer);
    // The unload must be inside its step, and held there, before the reset starts.
    ASSERT_TRUE(Eventually([&] { return buffer->unloadEntered.load(); }));

    std::atomic<bool> letGo{false};
    // Opens the gate from another thread after 200 ms. letGo is set before LetUnloadsGo, so it is
    // already true by the time a reset that waited for the unload returns.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        letGo = true;
        buffer->LetUnloadsGo();
    });
    // The default-pool buffer is still alive while its unload runs; a reset that did not
    // wait for it would be refused by the device.
    Apply([](KeyValues& edits) { edits.SetInt("Resolution/Window Width", 70); });
    // This holds only if Apply returned after the releaser had opened the gate.
    EXPECT_TRUE(letGo.load());
    // Joined before the buffer is released, so the thread has finished with the buffer by then.
    releaser.join();
    Settle();
    EXPECT_EQ(buffer->GetState(), Resource::Unloaded) << "it was unloading: it is not loaded again";
    EXPECT_EQ(manager->GetWidth(), 70);
    Resource::Release(buffer, nullptr);
}

TEST_F(GraphicalManagerTest, FailedBuffersHoldUpNothingAndAreDeletedOnRelease)
{
    bool deleted = false;
    // With flags 0 the buffer ends Failed, as the assert requires. Both later Apply calls must
    // proceed despite it.
    auto* failed = Loaded(new CountedVertexBuffer(0, &deleted));
    ASSERT_EQ(failed->GetState(), Resource::Failed);
    Apply([](KeyValues& edits) { edits.SetInt("Resolution/Window Width", 66); });
    // The second edit names an adapter that does not exist, yet the width stays 66, so this call
    // does not undo the earlier resize.
    Apply([&](KeyValues& edits) { edits.SetWString("DeviceName", u"no such adapter"); });
    EXPECT_EQ(manager->GetWidth(), 66);
    // Releasing a failed buffer must still delete it, which the destructor reports through the
    // deleted flag.
    Resource::Release(failed, nullptr);
    EXPECT_TRUE(deleted);
}

TEST_F(GraphicalManagerTest, ALostDeviceIsAnnouncedOnceAndResetWhenItCanBe)
{
    auto* defaultPool = Loaded(new CountedTexture(1, 4, 4, TextureFormat::A8R8G8B8, TexturePool::Default, TextureUsage::Static));
    EventLog events(*manager);
    // Forces the device lost; the next Present notices it and moves the lost state from 0 to 1.
    manager->GetDevice()->ForceDeviceLost(2);
    manager->Present();
    // State 1 means the loss has been noticed but not announced; the Lost entry first appears in
    // the log after TestCooperativeLevel.
    EXPECT_EQ(manager->GetLostState(), 1);

    manager->TestCooperativeLevel(); // lost: announced
    EXPECT_EQ(manager->GetLostState(), 2);
    manager->Present(); // frames go on meanwhile; they do not announce the loss again
    manager->TestCooperativeLevel(); // still lost
    EXPECT_EQ(events.Text(), "Lost");
    manager->TestCooperativeLevel(); // can be reset now
    EXPECT_EQ(manager->GetLostState(), 0);
    // The reset after a loss posts the same Releasing and Ready pair, with the Resolution payload,
    // as a settings reset does.
    EXPECT_EQ(events.Text(), "Lost Releasing(Resolution) Ready(Resolution)");
    Settle();
    // The default-pool texture is loaded exactly once more by that reset.
    EXPECT_EQ(defaultPool->loads.load(), 2);
    EXPECT_EQ(defaultPool->GetState(), Resource::Loaded);
    manager->Present();
    EXPECT_EQ(manager->GetLostState(), 0);
    Resource::Release(defaultPool, nullptr);
}

class RecreationTest : public GraphicsFixture
{
protected:
    // Configure sets one adapter copy, which is why the test expects two adapters. TearDown puts
    // the count back to 0 only after the base TearDown has run.
    void Configure(KeyValues&) override { GPU::Direct3D::SetAdapterCopiesForTesting(1); }
    void TearDown() override
    {
        GraphicsFixture::TearDown();
        GPU::Direct3D::SetAdapterCopiesForTesting(0);
    }
};

TEST_F(RecreationTest, AnotherAdapterNameRecreatesTheDeviceAndEveryResource)
{
    ASSERT_EQ(manager->GetAdapterCount(), 2u);
    auto* managed = Loaded(new CountedTexture(1, 8, 8, TextureFormat::A8R8G8B8, TexturePool::Managed, TextureUsage::Static));
    auto* staticVertices = Loaded(new CountedVertexBuffer(BufferFlags::Static));
    {
        GPU::Device* device = manager->GetDevice();
        // The vertex declaration is bound with the device mutex held. The braces release the mutex
        // before Apply.
        std::lock_guard<GPU::DeviceMutex> hold(device->Mutex());
        manager->SetVertexDeclaration(Layouts::PositionColour);
    }
    // Binding made the layout's device declaration, which the recreation is expected to clear.
    ASSERT_NE(Layouts::PositionColour.GetDeviceDeclaration(), nullptr);
    EventLog events(*manager);

    std::u16string second = manager->GetAdapter(1).name;
    Apply([&](KeyValues& edits) { edits.SetWString("DeviceName", std::u16string_view(second)); });
    Settle();
    // Changing the adapter adds Recreating, without a payload, between Releasing and Ready.
    EXPECT_EQ(events.Text(), "Releasing(Resolution) Recreating Ready(Resolution)");
    EXPECT_EQ(manager->GetAdapterIndex(), 1u);
    // Unlike a reset, a recreation loads managed textures and static buffers again, so each
    // reaches 2.
    EXPECT_EQ(managed->loads.load(), 2);
    EXPECT_EQ(staticVertices->loads.load(), 2);
    EXPECT_EQ(managed->GetState(), Resource::Loaded);
    EXPECT_EQ(Layouts::PositionColour.GetDeviceDeclaration(), nullptr) << "made again on the next bind";
    {
        GPU::Device* device = manager->GetDevice();
        std::lock_guard<GPU::DeviceMutex> hold(device->Mutex());
        // Binding again builds the declaration on the new device.
        manager->SetVertexDeclaration(Layouts::PositionColour);
    }
    EXPECT_NE(Layouts::PositionColour.GetDeviceDeclaration(), nullptr);

    // Back to the first adapter by name.
    std::u16string first = manager->GetAdapter(0).name;
    Apply([&](KeyValues& edits) { edits.SetWString("DeviceName", std::u16string_view(first)); });
    // Read before Settle: the index is already 0 when Apply returns.
    EXPECT_EQ(manager->GetAdapterIndex(), 0u);
    Settle();
    // The third load covers the first device, the second device, and the first device again.
    EXPECT_EQ(managed->loads.load(), 3);
    Resource::Release(managed, nullptr);
    Resource::Release(staticVertices, nullptr);
}

// One row: the client state, the value given, the device render state that is read, and the value
// expected there.
struct StateRow
{
    ClientState state;
    std::uint32_t value;
    GPU::RenderState target;
    std::uint32_t expected;
};

TEST_F(GraphicalManagerTest, SetStateMapsEveryValueOfTheTable)
{
    using RS = GPU::RenderState;
    // Enumerated states are checked value by value. Boolean and numeric states pass the value
    // straight through; for example, AlphaReference 128 reads back as 128.
    const StateRow table[] = {
        {ClientState::CullMode, 1, RS::CullMode, std::uint32_t(GPU::CullMode::Clockwise)},
        {ClientState::CullMode, 2, RS::CullMode, std::uint32_t(GPU::CullMode::CounterClockwise)},
        {ClientState::CullMode, 3, RS::CullMode, std::uint32_t(GPU::CullMode::None)},
        {ClientState::FillMode, 1, RS::FillMode, std::uint32_t(GPU::FillMode::Solid)},
        {ClientState::FillMode, 2, RS::FillMode, std::uint32_t(GPU::FillMode::Wireframe)},
        {ClientState::FillMode, 3, RS::FillMode, std::uint32_t(GPU::FillMode::Point)},
        {ClientState::AlphaBlendEnable, 1, RS::AlphaBlendEnable, 1},
        {ClientState::AlphaTestEnable, 1, RS::AlphaTestEnable, 1},
        {ClientState::AlphaReference, 128, RS::AlphaReference, 128},
        {ClientState::AlphaTestFunction, 1, RS::AlphaFunction, std::uint32_t(GPU::Comparison::Less)},
        {ClientState::AlphaTestFunction, 2, RS::AlphaFunction, std::uint32_t(GPU::Comparison::LessEqual)},
        {ClientState::AlphaTestFunction, 3, RS::AlphaFunction, std::uint32_t(GPU::Comparison::Greater)},
        {ClientState::AlphaTestFunction, 4, RS::AlphaFunction, std::uint32_t(GPU::Comparison::GreaterEqual)},
        {ClientState::AlphaTestFunction, 5, RS::AlphaFunction, std::uint32_t(GPU::Comparison::Equal)},
        {ClientState::AlphaTestFunction, 6, RS::AlphaFunction, std::uint32_t(GPU::Comparison::NotEqual)},
        {ClientState::DepthTestEnable, 0, RS::ZEnable, 0},
        {ClientState::DepthWriteEnable, 0, RS::ZWriteEnable, 0},
        {ClientState::BlendOperation, 1, RS::BlendOperation, std::uint32_t(GPU::BlendOperation::Add)},
        {ClientState::BlendOperation, 2, RS::BlendOperation, std::uint32_t(GPU::BlendOperation::Subtract)},
        {ClientState::BlendOperation, 3, RS::BlendOperation, std::uint32_t(GPU::BlendOperation::ReverseSubtract)},
        {ClientState::BlendOperation, 4, RS::BlendOperation, std::uint32_t(GPU::BlendOperation::Minimum)},
        {ClientState::BlendOperation, 5, RS::BlendOperation, std::uint32_t(GPU::BlendOperation::Maximum)},
        {ClientState::AlphaBlendOperation, 2, RS::BlendOperationAlpha, std::uint32_t(GPU::BlendOperation::Subtract)},
        {ClientState::AlphaBlendOperation, 5, RS::BlendOperationAlpha, std::uint32_t(GPU::BlendOperation::Maximum)},
        {ClientState::SourceBlend, BlendFactor::One, RS::SourceBlend, std::uint32_t(GPU::BlendFactor::One)},
        {ClientState::SourceBlend, BlendFactor::Zero, RS::SourceBlend, std::uint32_t(GPU::BlendFactor::Zero)},
        {ClientState::SourceBlend, BlendFactor::SourceColour, RS::SourceBlend, std::uint32_t(GPU::BlendFactor::SourceColour)},
        {ClientState::SourceBlend, BlendFactor::InverseSourceColour, RS::SourceBlend,
         std::uint32_t(GPU::BlendFactor::InverseSourceColour)},
        {ClientState::SourceBlend, BlendFactor::SourceAlpha, RS::SourceBlend, std::uint32_t(GPU::BlendFactor::SourceAlpha)},
        {ClientState::SourceBlend, BlendFactor::InverseSourceAlpha, RS::SourceBlend,
         std::uint32_t(GPU::BlendFactor::InverseSourceAlpha)},
        {ClientState::DestinationBlend, BlendFactor::DestinationColour, RS::DestinationBlend,
         std::uint32_t(GPU::BlendFactor::DestinationColour)},
        {ClientState::DestinationBlend, BlendFactor::InverseDestinationColour, RS::DestinationBlend,
         std::uint32_t(GPU::BlendFactor::InverseDestinationColour)},
        {ClientState::DestinationBlend, BlendFactor::DestinationAlpha, RS::DestinationBlend,
         std::uint32_t(GPU::BlendFactor::DestinationAlpha)},
        {ClientState::DestinationBlend, BlendFactor::InverseDestinationAlpha, RS::DestinationBlend,
         std::uint32_t(GPU::BlendFactor::InverseDestinationAlpha)},
        {ClientState::ColourVertex, 0, RS::ColourVertex, 0},
        {ClientState::Lighting, 0, RS::Lighting, 0},
    };
    GPU::Device* device = manager->GetDevice();
    // Rows run in order on the same device, and each is read right after its own SetState, so a
    // later row cannot affect an earlier check.
    for (const StateRow& row : table)
    {
        SCOPED_TRACE("state " + std::to_string(std::uint32_t(row.state)) + " value " + std::to_string(row.value));
        manager->SetState(row.state, row.value);
        EXPECT_EQ(device->GetRenderState(row.target), row.expected);
    }
}

TEST_F(GraphicalManagerTest, SamplerAndStageStatesMapEveryValueOfTheTable)
{
    using SS = GPU::SamplerState;
    struct Row
    {
        ClientState state;
        std::uint32_t value;
        SS target;
        std::uint32_t expected;
    };
    // For MinFilter values 5 to 7, the device value expected is one higher; for example, 5 gives
    // 6.
    const Row table[] = {
        {ClientState::MinFilter, 2, SS::MinFilter, std::uint32_t(GPU::TextureFilter::Point)},
        {ClientState::MinFilter, 3, SS::MinFilter, std::uint32_t(GPU::TextureFilter::Linear)},
        {ClientState::MinFilter, 4, SS::MinFilter, std::uint32_t(GPU::TextureFilter::Anisotropic)},
        {ClientState::MinFilter, 5, SS::MinFilter, 6}, // pyramidal quad
        {ClientState::MinFilter, 6, SS::MinFilter, 7}, // gaussian quad
        {ClientState::MinFilter, 7, SS::MinFilter, 8}, // convolution mono
        {ClientState::MagFilter, 3, SS::MagFilter, std::uint32_t(GPU::TextureFilter::Linear)},
        {ClientState::MagFilter, 4, SS::MagFilter, std::uint32_t(GPU::TextureFilter::Anisotropic)},
        {ClientState::MipFilter, 2, SS::MipFilter, std::uint32_t(GPU::TextureFilter::Point)},
        {ClientState::MipFilter, 3, SS::MipFilter, std::uint32_t(GPU::TextureFilter::Linear)},
        {ClientState::MaxAnisotropy, 4, SS::MaxAnisotropy, 4},
    };
    GPU::Device* device = manager->GetDevice();
    for (const Row& row : table)
    {
        SCOPED_TRACE("state " + std::to_string(std::uint32_t(row.state)) + " value " + std::to_string(row.value));
        manager->SetSamplerState(row.state, row.value);
        // Sampler states are read on sampler 0, since SetSamplerState takes no sampler index.
        EXPECT_EQ(device->GetSamplerState(0, row.target), row.expected);
    }
    // SetSamplerState also routes AlphaArgument1 to the state of texture stage 0: 0 gives Diffuse
    // and 2 gives Texture.
    manager->SetSamplerState(ClientState::AlphaArgument1, 0);
    EXPECT_EQ(device->GetTextureStageState(0, GPU::TextureStageState::AlphaArgument1),
              std::uint32_t(GPU::TextureArgument::Diffuse));
    manager->SetSamplerState(ClientState::AlphaArgument1, 2);
    EXPECT_EQ(device->GetTextureStageState(0, GPU::TextureStageState::AlphaArgument1),
              std::uint32_t(GPU::TextureArgument::Texture));
}

TEST_F(GraphicalManagerTest, UnknownStatesAndValuesRaiseTheirTexts)
{
    struct Row
    {
        bool sampler;
        std::uint32_t state;
        std::uint32_t value;
        const char* text;
    };
    // Raw numbers are cast to ClientState, including values outside a state's range and ids of the
    // wrong kind. For example, state 1 with 0 or 4 fails as a CullMode, while the earlier table
    // accepts 1 to 3.
    const Row table[] = {
        {false, 1, 0, "Unknown CullMode type"},
        {false, 1, 4, "Unknown CullMode type"},
        {false, 2, 4, "Unknown FillMode type"},
        {false, 204, 0, "Unknown AlphaTestFunction type"},
        {false, 204, 7, "Unknown AlphaTestFunction type"},
        {false, 218, 6, "Unknown BlendOperation type"},
        {false, 219, 0, "Unknown BlendOperation type"},
        {false, 220, 11, "Unknown BlendFactor type"},
        {false, 221, 0, "Unknown BlendFactor type"},
        {false, 3, 1, "Unknown ClientState"},
        {false, 101, 2, "Unknown ClientState"}, // a sampler state given to SetState
        {true, 101, 1, "Illigal sampler state"},
        {true, 102, 8, "Unknown sampler state"},
        {true, 103, 0, "Unknown sampler state"},
        {true, 401, 1, "Unknown texture stage state"},
        {true, 401, 3, "Unknown texture stage state"},
        {true, 1, 1, "Unknown ClientState"}, // a render state given to SetSamplerState
        {true, 105, 1, "Unknown ClientState"},
    };
    for (const Row& row : table)
    {
        SCOPED_TRACE(std::string(row.sampler ? "sampler " : "state ") + std::to_string(row.state) + " value " +
                     std::to_string(row.value));
        // Each of these errors is a single-level chain, with no wrapping text around it.
        EXPECT_EQ(ThrownChain([&] {
                      if (row.sampler)
                          manager->SetSamplerState(ClientState(row.state), row.value);
                      else
                          manager->SetState(ClientState(row.state), row.value);
                  }),
                  "- <Exception>:\n  " + std::string(row.text));
    }
    // Both 8 and 0 are rejected as primitive types, while NoPrimitive is accepted and draws
    // nothing.
    EXPECT_EQ(ThrownChain([&] { manager->DrawPrimitive(PrimitiveType(8), 0, 1); }),
              "- <Exception>:\n  Unknown PrimitiveType");
    EXPECT_EQ(ThrownChain([&] { manager->DrawPrimitive(PrimitiveType(0), 0, 1); }),
              "- <Exception>:\n  Unknown PrimitiveType");
    manager->DrawPrimitive(PrimitiveType::NoPrimitive, 0, 1); // draws nothing, raises nothing
}

TEST_F(GraphicalManagerTest, ClearFlagsAndTheWholeViewport)
{
    GPU::Device* device = manager->GetDevice();
    manager->SetViewport(1, 2, 3, 4);
    // Explicit values are kept as given, with the depth range 0 to 1.
    EXPECT_EQ(device->GetViewport(), (GPU::Viewport{1, 2, 3, 4, 0.0f, 1.0f}));
    // All -1 stands for the whole window: origin 0,0 and size WindowWidth by WindowHeight.
    manager->SetViewport(-1, -1, -1, -1);
    EXPECT_EQ(device->GetViewport(),
              (GPU::Viewport{0, 0, std::uint32_t(WindowWidth), std::uint32_t(WindowHeight), 0.0f, 1.0f}));

    // Clear covers the whole target whatever the viewport.
    manager->SetViewport(0, 0, 1, 1);
    // The viewport is 1 by 1, yet the bottom-right pixel, outside it, must take the clear colour.
    manager->Clear(ClearFlags::Target | ClearFlags::Depth, 0xFF336699, 1.0f);
    GPU::Image image;
    ASSERT_EQ(device->ReadBackBuffer(image), GPU::Result::Ok);
    EXPECT_EQ(image.Pixel(WindowWidth - 1, WindowHeight - 1), 0xFF336699u);
    // Stencil and depth alone leave the colour.
    manager->Clear(ClearFlags::Stencil | ClearFlags::Depth, 0xFFFF0000, 1.0f);
    ASSERT_EQ(device->ReadBackBuffer(image), GPU::Result::Ok);
    EXPECT_EQ(image.Pixel(10, 10), 0xFF336699u);
}

} // namespace
