/*
 * Shares resources by path in typed caches and moves them through load, unload and deletion with
 * three priority groups, all under one lock. Get calls find or create a resource, count a
 * reference and queue it for loading; Release of the last reference takes it out of every list and
 * queues its unload. Update, run between frames and by Deinitialise's drain loop, does the queued
 * work in a fixed order: it prunes ended loads, deletes unloaded resources, re-queues textures
 * that a quality change unloaded, requests unloads, then requests loads. The load checks and the
 * failure query remember their answer until Resource's change count moves.
 */
#include "toolbox/entities/base/resources/ResourceMan.h"

#include "core/Root.h"
#include "core/debug/Assert.h"
#include "core/debug/Exception.h"
#include "core/tasks/PriorityGroup.h"
#include "core/tasks/TaskManager.h"
#include "platform/graphics/GraphicalManager.h"
#include "toolbox/entities/base/resources/Animation.h"
#include "toolbox/entities/base/resources/DefaultTexture.h"
#include "toolbox/entities/base/resources/Helpers.h"
#include "toolbox/entities/base/resources/Material.h"
#include "toolbox/entities/base/resources/RenderableModel.h"
#include "toolbox/entities/base/resources/RiggedModel.h"
#include "toolbox/entities/base/resources/RiggedModelRef.h"
#include "toolbox/entities/base/resources/Shader.h"
#include "toolbox/entities/base/resources/Texture.h"
#include "toolbox/entities/base/sound/SoundBuffer.h"
#include "toolbox/entities/base/sound/SoundPlayer.h"
#include "toolbox/entities/base/sound/SoundSourcePool.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include <algorithm>
#include <limits>

namespace Toolbox::Entities::Base
{

using Korvane::Resources::Resource;
using Korvane::Tasks::PriorityGroup;
using Korvane::Threads::Guard;

namespace
{

// The assertions of the manager's exit name this source.
constexpr const char* AssertionSource = "Base Resource Manager";

template <typename List, typename Item> bool Contains(const List& list, Item* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename List, typename Item> void Remove(List& list, Item* item)
{
    // Erases every entry equal to item, not just the first.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The resource's own load state, without its parts.
Resource::State OwnState(IResource* resource)
{
    // The state of the resource itself; composite resources report their parts only through
    // IsLoaded and the other overrides.
    return resource->GetState();
}

// Loaded, or failed for good: a failed load is never retried, so every check that waits
// for loads (the foreground, the preload, the loading bar) counts it as done. Its error
// is reported by GetFailedResource, or by the players of a sound.
bool IsFinished(IResource* resource)
{
    return resource->IsLoaded() || resource->HasFailed();
}

} // namespace

ResourceMan::ResourceMan(Korvane::Core::VirtualFileMan& files)
    : files(files), soundSources(std::make_unique<SoundSourcePool>())
{
}

ResourceMan::~ResourceMan() = default;

void ResourceMan::Initialise()
{
    Guard guard(lock);
    // The preload and unload groups are children of the foreground group, which Deinitialise
    // resets last.
    foregroundGroup = std::make_unique<PriorityGroup>(nullptr, 3, 100);
    preloadGroup = std::make_unique<PriorityGroup>(foregroundGroup.get(), 1, 0);
    unloadGroup = std::make_unique<PriorityGroup>(foregroundGroup.get(), 0, 1000);
    sizeBias = DefaultSizeBias;
    minimumSize = DefaultMinimumSize;
    minFilter = DefaultFilter;
    magFilter = DefaultFilter;
    maximumAnisotropy = DefaultMaximumAnisotropy;
    // The default texture and streaming vertex buffer are requested outside any group and are
    // never in allResources, so the load checks and the progress values ignore them;
    // AreDefaultsLoaded reports on them instead.
    defaultTexture = new DefaultTexture();
    streamingVertexBuffer = new Graphical::StreamingVertexBuffer();
    Resource::RequestLoad(nullptr, defaultTexture);
    Resource::RequestLoad(nullptr, streamingVertexBuffer);
    // Fills the sound source pool from the root's audio; Deinitialise asserts that every source is
    // back.
    soundSources->Fill(Korvane::Core::Root::Get()->GetAudio());
}

void ResourceMan::Deinitialise()
{
    {
        Guard guard(lock);
        // Dropped under the lock, and the pointers cleared, so later BindDefaultTexture and
        // AreDefaultsLoaded calls see none.
        Resource::Release(defaultTexture, nullptr);
        Resource::Release(streamingVertexBuffer, nullptr);
        defaultTexture = nullptr;
        streamingVertexBuffer = nullptr;
    }
    Korvane::Core::TaskManager* tasks = Korvane::Core::Root::Get()->GetTaskManager();
    for (;;)
    {
        // The frames have ended: the manager's own steps hand out the unloads of
        // resources released since the last frame and delete unloaded (or failed) ones.
        Update();
        {
            Guard guard(lock);
            // The loop ends only when no released resource waits to unload or to be deleted; loads
            // still pending do not hold it.
            if (unloading.empty() && unloadQueue.empty())
                break;
        }
        // Runs one task on this thread so the requested unloads progress; a task error is rethrown
        // as taken from the task manager.
        tasks->RunOne();
        if (tasks->HasError())
            throw tasks->TakeError();
    }
    // After the loop every task slot of the foreground and preload groups should be free; a taken
    // one fails an assertion with the given expression text.
    if (foregroundGroup && foregroundGroup->GetTakenSlotCount() != 0)
        Korvane::Debug::FailAssertion(AssertionSource, __LINE__,
                                      "ResourceManProps.MainResPriorityGroup->GetTakenSlotCount() == 0");
    if (preloadGroup && preloadGroup->GetTakenSlotCount() != 0)
        Korvane::Debug::FailAssertion(AssertionSource, __LINE__,
                                      "ResourceManProps.PreResPriorityGroup->GetTakenSlotCount() == 0");
    Guard guard(lock);
    if (!soundSources->HoldsAllSources())
        Korvane::Debug::FailAssertion(AssertionSource, __LINE__,
                                      "this->ResourceManProps.SoundPlayerSources.Count() == MaxSources");
    soundSources->Clear();
    unloadGroup.reset();
    preloadGroup.reset();
    foregroundGroup.reset();
}

void ResourceMan::SetTextureSize(std::int32_t newSizeBias, std::int32_t newMinimumSize)
{
    Guard guard(lock);
    // Unchanged settings cause no reload; any change unloads and re-queues every cached texture.
    if (newSizeBias == sizeBias && newMinimumSize == minimumSize)
        return;
    sizeBias = newSizeBias;
    minimumSize = newMinimumSize;
    ReloadTexturesLocked();
}

void ResourceMan::SetTextureFilter(std::int32_t minification, std::int32_t magnification,
                                   std::int32_t anisotropy)
{
    Guard guard(lock);
    // No reload is needed, because Material::Bind reads the filters from the manager on each bind.
    minFilter = minification;
    magFilter = magnification;
    maximumAnisotropy = anisotropy;
}

void ResourceMan::ReloadTextures()
{
    Guard guard(lock);
    ReloadTexturesLocked();
}

void ResourceMan::ReloadTexturesLocked()
{
    for (Texture* texture : textures)
    {
        // The unload runs in the foreground group; Update's third step queues the load again once
        // the texture has reached Unloaded.
        Resource::RequestUnload(foregroundGroup.get(), texture);
        // A second quality change before the first has finished does not add the texture twice.
        if (!Contains(reloadQueue, texture))
            reloadQueue.push_back(texture);
        // A load that has not been handed out yet would only be undone again.
        Remove(loadQueue, static_cast<IResource*>(texture));
    }
}

void ResourceMan::Update()
{
    Guard guard(lock);

    // 1. Loads that have ended (loaded, failed, or undone by a reload's unload).
    loading.erase(std::remove_if(loading.begin(), loading.end(),
                                 [](IResource* resource) {
                                     // Only a resource still loading or unloading stays in the
                                     // list; steps 3 and 4 wait on its membership.
                                     Resource::State state = OwnState(resource);
                                     return state != Resource::Loading && state != Resource::Unloading;
                                 }),
                  loading.end());

    // 2. Unloaded resources are deleted.
    unloading.erase(std::remove_if(unloading.begin(), unloading.end(),
                                   [](IResource* resource) {
                                       // A resource still unloading stays; one that is unloaded or
                                       // failed is released without a group and leaves the list.
                                       if (!resource->IsUnloadedOrFailed())
                                           return false;
                                       Resource::Release(resource, nullptr);
                                       return true;
                                   }),
                    unloading.end());

    // 3. Textures whose quality change has unloaded them load again. One that a holder
    // has loaded again meanwhile, or whose load failed (never retried), leaves the queue.
    reloadQueue.erase(std::remove_if(reloadQueue.begin(), reloadQueue.end(),
                                     [this](Texture* texture) {
                                         // Example: a texture still in loading, or whose unload
                                         // has not finished, stays queued; once it is Unloaded it
                                         // moves to loadQueue, which step 5 of this same call
                                         // hands out.
                                         if (Contains(loading, static_cast<IResource*>(texture)))
                                             return false;
                                         Resource::State state = OwnState(texture);
                                         if (state == Resource::Loaded || state == Resource::Failed)
                                             return true;
                                         if (state != Resource::Unloaded)
                                             return false;
                                         if (!Contains(loadQueue, static_cast<IResource*>(texture)))
                                             loadQueue.push_back(texture);
                                         return true;
                                     }),
                      reloadQueue.end());

    // 4. Released resources are unloaded once their load has ended.
    unloadQueue.erase(std::remove_if(unloadQueue.begin(), unloadQueue.end(),
                                     [this](IResource* resource) {
                                         // A resource whose load is still tracked waits for a
                                         // later Update; no unload is requested in the middle of
                                         // that load.
                                         if (Contains(loading, resource))
                                             return false;
                                         Resource::RequestUnload(unloadGroup.get(), resource);
                                         unloading.push_back(resource);
                                         return true;
                                     }),
                      unloadQueue.end());

    // 5. Queued resources get their load tasks.
    for (IResource* resource : loadQueue)
    {
        // The group follows the foreground flag at hand-out time, so a resource queued in the
        // background and then acquired in the foreground is requested in the foreground group.
        Resource::RequestLoad(resource->IsForeground() ? foregroundGroup.get() : preloadGroup.get(),
                              resource);
        // A resource re-queued while loading is requested again but listed only once.
        if (!Contains(loading, resource))
            loading.push_back(resource);
    }
    loadQueue.clear();
}

template <typename Type, typename Create>
Type* ResourceMan::GetShared(std::vector<Type*>& cache, std::u16string_view path, bool background,
                             Create create)
{
    Guard guard(lock);
    // Linear search by exact path; the first cached resource with that path is shared.
    for (Type* resource : cache)
    {
        if (resource->GetPath() == path)
        {
            AcquireLocked(resource, background);
            return resource;
        }
    }
    // Creation runs under the lock; the create lambdas capture path by reference, which stays
    // valid for the whole call.
    Type* resource = create();
    cache.push_back(resource);
    // The reference count starts at 0, so AcquireLocked gives the new resource its first
    // reference.
    AddLocked(resource);
    AcquireLocked(resource, background);
    return resource;
}

void ResourceMan::AddLocked(IResource* resource)
{
    allResources.push_back(resource);
    // The change count moves so that the remembered load checks look again, now including the new
    // resource.
    Resource::CountChange();
    loadQueue.push_back(resource);
}

RenderableModel* ResourceMan::GetRenderableModel(std::u16string_view path, bool background)
{
    return GetShared(renderableModels, path, background,
                     [&] { return new RenderableModel(this, std::u16string(path)); });
}

Material* ResourceMan::GetMaterial(std::u16string_view path, bool background)
{
    return GetShared(materials, path, background, [&] { return new Material(this, std::u16string(path)); });
}

Texture* ResourceMan::GetTexture(std::u16string_view path, bool background)
{
    return GetShared(textures, path, background, [&] { return new Texture(this, std::u16string(path)); });
}

Animation* ResourceMan::GetAnimation(std::u16string_view path, bool background)
{
    return GetShared(animations, path, background, [&] { return new Animation(this, std::u16string(path)); });
}

RiggedModel* ResourceMan::GetRiggedModel(std::u16string_view path, bool background)
{
    return GetShared(riggedModels, path, background,
                     [&] { return new RiggedModel(this, std::u16string(path)); });
}

RiggedModelRef* ResourceMan::GetRiggedModelRef(std::u16string_view path, bool background)
{
    // The instance holds one reference to the shared model; it is never shared itself.
    RiggedModel* model = GetRiggedModel(path, background);
    // GetRiggedModel takes and drops the lock itself before this call locks again.
    Guard guard(lock);
    auto* instance = new RiggedModelRef(this, std::u16string(path), model);
    // Each call makes a new instance, so riggedModelRefs can hold several with the same path.
    riggedModelRefs.push_back(instance);
    AddLocked(instance);
    AcquireLocked(instance, background);
    return instance;
}

Shader* ResourceMan::GetShader(std::u16string_view path, bool background)
{
    return GetShared(shaders, path, background, [&] { return new Shader(this, std::u16string(path)); });
}

Helpers* ResourceMan::GetHelpers(std::u16string_view path, bool background)
{
    return GetShared(helpers, path, background, [&] { return new Helpers(this, std::u16string(path)); });
}

SoundBuffer* ResourceMan::GetSoundBuffer(std::u16string_view path, bool background)
{
    return GetShared(soundBuffers, path, background, [&] { return new SoundBuffer(this, std::u16string(path)); });
}

SoundPlayer* ResourceMan::CreateSoundPlayer()
{
    // The player is only created here; AddSoundPlayer or RegisterSoundPlayer enters it into the
    // source pool.
    return new SoundPlayer(this);
}

void ResourceMan::AddSoundPlayer(SoundPlayer* player)
{
    RegisterSoundPlayer(player);
}

void ResourceMan::RegisterSoundPlayer(SoundPlayer* player)
{
    Guard guard(lock);
    soundSources->Register(player);
}

void ResourceMan::UnregisterSoundPlayer(SoundPlayer* player)
{
    Guard guard(lock);
    soundSources->Unregister(player);
}

void ResourceMan::Acquire(IResource* resource, bool background)
{
    Guard guard(lock);
    AcquireLocked(resource, background);
}

void ResourceMan::AcquireLocked(IResource* resource, bool background)
{
    // Example: a resource first acquired in the background and then in the foreground is queued
    // for loading, becomes foreground and moves the change count; a second foreground acquire only
    // adds a reference.
    if (!background)
    {
        // A background load that has not started moves to the foreground group.
        bool wasForeground = resource->IsForeground();
        if (!wasForeground && !Contains(loadQueue, resource))
            loadQueue.push_back(resource);
        resource->AddRef(true);
        if (!wasForeground)
            Resource::CountChange(); // the foreground check has one more to wait for
    }
    else
        resource->AddRef(false);
}

void ResourceMan::Release(IResource* resource)
{
    // A null resource is ignored.
    if (!resource)
        return;
    Guard guard(lock);
    resource->ReleaseRef();
    // Only the last holder's release removes the resource; while references are left nothing else
    // changes.
    if (resource->GetRefCount() >= 1)
        return;
    // The resource leaves every cache, list and queue at once, so a later request for the same
    // path creates a new resource, and it is queued for unload just once.
    ForgetCachedLocked(resource);
    Remove(allResources, resource);
    Resource::CountChange();
    Remove(loading, resource);
    reloadQueue.erase(std::remove_if(reloadQueue.begin(), reloadQueue.end(),
                                     [resource](Texture* texture) {
                                         return static_cast<IResource*>(texture) == resource;
                                     }),
                      reloadQueue.end());
    Remove(loadQueue, resource);
    if (!Contains(unloadQueue, resource))
        unloadQueue.push_back(resource);
}

void ResourceMan::ForgetCachedLocked(IResource* resource)
{
    // A generic lambda lets one eraser serve each typed cache; pointers are compared as IResource.
    auto forget = [resource](auto& cache) {
        cache.erase(std::remove_if(cache.begin(), cache.end(),
                                   [resource](auto* cached) { return static_cast<IResource*>(cached) == resource; }),
                    cache.end());
    };
    forget(textures);
    forget(materials);
    forget(renderableModels);
    forget(shaders);
    forget(animations);
    forget(riggedModels);
    forget(riggedModelRefs);
    forget(helpers);
    forget(soundBuffers);
}

std::int32_t ResourceMan::GetResourceCount()
{
    Guard guard(lock);
    return static_cast<std::int32_t>(allResources.size());
}

std::int32_t ResourceMan::GetTextureSizeBias()
{
    Guard guard(lock);
    return sizeBias;
}

std::int32_t ResourceMan::GetTextureMinimumSize()
{
    Guard guard(lock);
    return minimumSize;
}

std::int32_t ResourceMan::GetTextureMinFilter()
{
    Guard guard(lock);
    return minFilter;
}

std::int32_t ResourceMan::GetTextureMagFilter()
{
    Guard guard(lock);
    return magFilter;
}

std::int32_t ResourceMan::GetTextureMaximumAnisotropy()
{
    Guard guard(lock);
    return maximumAnisotropy;
}

Graphical::StreamingVertexBuffer* ResourceMan::GetStreamingVertexBuffer()
{
    Guard guard(lock);
    return streamingVertexBuffer;
}

PriorityGroup* ResourceMan::GetForegroundGroup()
{
    Guard guard(lock);
    return foregroundGroup.get();
}

PriorityGroup* ResourceMan::GetPreloadGroup()
{
    Guard guard(lock);
    return preloadGroup.get();
}

PriorityGroup* ResourceMan::GetUnloadGroup()
{
    Guard guard(lock);
    return unloadGroup.get();
}

bool ResourceMan::AreDefaultsLoaded()
{
    Guard guard(lock);
    // False before Initialise and after Deinitialise, when the pointers are null.
    return defaultTexture && streamingVertexBuffer && defaultTexture->GetState() == Resource::Loaded &&
           streamingVertexBuffer->GetState() == Resource::Loaded;
}

template <typename Look> bool ResourceMan::RememberedCheck(std::atomic<std::uint64_t>& remembered, Look look)
{
    // The count is read before the look: a change during the look leaves the answer
    // marked with an older count, so the next call looks again.
    std::uint64_t count = Resource::ChangeCount();
    std::uint64_t answer = remembered.load(std::memory_order_acquire);
    // Example: count 5 with found true stores 11; while the count stays 5, 11 >> 1 equals 5 and
    // the low bit 1 is returned without locking.
    if (answer >> 1 == count)
        return (answer & 1) != 0;
    bool found;
    {
        Guard guard(lock);
        found = look();
    }
    // allLoadedLooks counts the looks actually taken, by both checks.
    ++allLoadedLooks;
    remembered.store(count << 1 | (found ? 1 : 0), std::memory_order_release);
    return found;
}

bool ResourceMan::IsForegroundLoaded()
{
    return RememberedCheck(foregroundLoadedAnswer, [this] {
        // A resource not needed in the foreground never holds this check back.
        return std::all_of(allResources.begin(), allResources.end(), [](IResource* resource)
                           { return !resource->IsForeground() || IsFinished(resource); });
    });
}

bool ResourceMan::IsAllLoaded()
{
    return RememberedCheck(allLoadedAnswer,
                           [this] { return std::all_of(allResources.begin(), allResources.end(), IsFinished); });
}

bool ResourceMan::HasActiveSoundPlayers()
{
    Guard guard(lock);
    // A pool with no active players, or no pool at all, reports false.
    return soundSources && !soundSources->GetActivePlayers().empty();
}

float ResourceMan::GetForegroundProgress()
{
    Guard guard(lock);
    std::int32_t needed = 0;
    std::int32_t loaded = 0;
    for (IResource* resource : allResources)
    {
        if (!resource->IsForeground())
            continue;
        // needed counts the foreground resources and loaded those of them that have loaded or
        // failed; for example, 3 of 4 gives 0.75.
        ++needed;
        if (IsFinished(resource))
            ++loaded;
    }
    // 0 ÷ 0 stays what it is; the loading overlay shows it only with foreground resources.
    return static_cast<float>(loaded) / static_cast<float>(needed);
}

float ResourceMan::GetOverallProgress()
{
    Guard guard(lock);
    std::int32_t loaded =
        static_cast<std::int32_t>(std::count_if(allResources.begin(), allResources.end(), IsFinished));
    // Every registered resource counts, foreground or not; with none registered the division is 0
    // ÷ 0.
    return static_cast<float>(loaded) / static_cast<float>(allResources.size());
}

bool ResourceMan::IsEmpty()
{
    Guard guard(lock);
    // True only when nothing is registered and no released resource is still waiting to unload or
    // to be deleted.
    return allResources.empty() && unloading.empty() && unloadQueue.empty();
}

IResource* ResourceMan::GetFailedResource()
{
    Guard guard(lock);
    // Remembered like the load checks: a failure, and the release that deletes a failed
    // resource, both change the count.
    std::uint64_t count = Resource::ChangeCount();
    // The remembered answer may be null, meaning no failure was seen at this count.
    if (failedSeenAt == count)
        return failedSeen;
    failedSeen = nullptr;
    // A sound that failed is skipped by its players, which tell the failure once; the
    // scene goes on without it.
    for (IResource* resource : allResources)
        if (resource->HasFailed() && !dynamic_cast<SoundBuffer*>(resource))
        {
            failedSeen = resource;
            break;
        }
    failedSeenAt = count;
    return failedSeen;
}

void ResourceMan::BindDefaultTexture(std::uint32_t stage)
{
    Korvane::Graphical::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics();
    DefaultTexture* texture = nullptr;
    {
        Guard guard(lock);
        texture = defaultTexture;
    }
    if (graphics)
        graphics->SetTexture(stage, texture && texture->GetState() == Resource::Loaded ? texture : nullptr);
}

ResourceMan::QueueLengths ResourceMan::GetQueueLengths()
{
    Guard guard(lock);
    // The counts are given in the order load, unload, reload, loading, unloading, all read under
    // the one lock.
    return QueueLengths{loadQueue.size(), unloadQueue.size(), reloadQueue.size(), loading.size(),
                        unloading.size()};
}

} // namespace Toolbox::Entities::Base
