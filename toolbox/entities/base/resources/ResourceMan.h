#pragma once
// The one way entities obtain shared resources. Each resource is shared by its path (the
// key as given, case-sensitive) among all holders, counted, loaded on worker threads
// through three priority groups, and unloaded when its last holder releases it.
//
// Groups: the foreground group (3 slots, priority 100) for what a holder needs now; the
// preload group under it (1 slot, priority 0) for scenes that load in the background;
// the unload group under it (no limit of its own, priority 1000). A resource first asked
// for in the background and later in the foreground is queued again, which moves a load
// that has not started into the foreground group.
//
// Nothing is loaded or unloaded by Get and Release themselves: Update (once per frame)
// hands the queued resources to the task manager, and deletes unloaded ones. A resource
// whose load failed stays listed (GetFailedResource) and is never retried; releasing it
// deletes it at once, so it never keeps the manager from emptying.
//
// Also held here: the texture quality settings (a change reloads every texture; their
// materials show the default texture meanwhile), the default texture and a streaming
// vertex buffer for screen quads.
//
// Sound: sound buffers are shared by path like every other resource; sound players are
// created here and borrow their OpenAL sources from the manager's pool, which arbitrates
// between them by priority under the manager's lock (SoundSourcePool).
//
// Threads: every operation takes the manager's lock; Get, Acquire and Release come from
// worker threads and the frame task, Update from the frame task. Lock order: the
// manager's lock before a resource's lock and the task manager's.

#include "core/threading/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Korvane::Tasks
{
class PriorityGroup;
}

namespace Toolbox::Graphical
{
class StreamingVertexBuffer;
}

namespace Toolbox::Entities::Base
{

class Animation;
class DefaultTexture;
class Helpers;
class IResource;
class Material;
class RenderableModel;
class RiggedModel;
class RiggedModelRef;
class Shader;
class SoundBuffer;
class SoundPlayer;
class SoundSourcePool;
class Texture;

class ResourceMan
{
public:
    static constexpr std::int32_t DefaultSizeBias = 0;
    static constexpr std::int32_t DefaultMinimumSize = 64;
    static constexpr std::int32_t DefaultFilter = 4; // anisotropic
    static constexpr std::int32_t DefaultMaximumAnisotropy = 4;

    // Resources read their files through `files`, which must outlive the manager.
    explicit ResourceMan(Korvane::Core::VirtualFileMan& files);
    virtual ~ResourceMan();

    ResourceMan(const ResourceMan&) = delete;
    ResourceMan& operator=(const ResourceMan&) = delete;

    // Creates the groups, sets the texture settings to their defaults, and requests the
    // default texture and the streaming vertex buffer.
    virtual void Initialise();
    // Releases the defaults, runs scheduling steps of the task manager until nothing is
    // unloading (rethrowing a task error), then checks that no load task still holds a
    // group slot and deletes the groups. Called when no resource is left.
    virtual void Deinitialise();

    // A change of either reloads every texture.
    virtual void SetTextureSize(std::int32_t sizeBias, std::int32_t minimumSize);
    // Applied at the next bind.
    virtual void SetTextureFilter(std::int32_t minification, std::int32_t magnification,
                                  std::int32_t maximumAnisotropy);
    // Every cached texture is unloaded (foreground group) and loaded again afterwards.
    virtual void ReloadTextures();

    // Once per frame: finished loads leave the loading list, unloaded resources are
    // deleted, reloaded textures are queued, released resources get their unload tasks
    // and queued ones their load tasks.
    virtual void Update();

    // Each returns the resource with one more reference (created and queued for loading
    // on first use). `background`: the holder does not need it now.
    virtual RenderableModel* GetRenderableModel(std::u16string_view path, bool background);
    virtual Material* GetMaterial(std::u16string_view path, bool background);
    virtual Texture* GetTexture(std::u16string_view path, bool background);
    virtual Animation* GetAnimation(std::u16string_view path, bool background);
    virtual RiggedModel* GetRiggedModel(std::u16string_view path, bool background);
    // Always a new instance (never shared) over the shared rigged model of the path.
    virtual RiggedModelRef* GetRiggedModelRef(std::u16string_view path, bool background);
    virtual Shader* GetShader(std::u16string_view path, bool background);
    virtual Helpers* GetHelpers(std::u16string_view path, bool background);
    virtual SoundBuffer* GetSoundBuffer(std::u16string_view path, bool background);
    // A new player, owned by the caller (freed with its Delete).
    virtual SoundPlayer* CreateSoundPlayer();
    // Called by players only: RegisterSoundPlayer.
    virtual void AddSoundPlayer(SoundPlayer* player);
    // Called by players only: sorts the player into the active list by its priority and
    // arbitrates the sources (SoundSourcePool).
    virtual void RegisterSoundPlayer(SoundPlayer* player);
    // Called by players only: the player's source goes to a waiting player or the pool.
    virtual void UnregisterSoundPlayer(SoundPlayer* player);

    // One more reference; a foreground acquisition of a resource that was not needed in
    // the foreground yet queues it again, so that its load moves to the foreground.
    virtual void Acquire(IResource* resource, bool background);
    // One reference less; the last one sends the resource to the unload queue.
    virtual void Release(IResource* resource);

    virtual std::int32_t GetResourceCount();
    virtual std::int32_t GetTextureSizeBias();
    virtual std::int32_t GetTextureMinimumSize();
    virtual std::int32_t GetTextureMinFilter();
    virtual std::int32_t GetTextureMagFilter();
    virtual std::int32_t GetTextureMaximumAnisotropy();
    virtual Graphical::StreamingVertexBuffer* GetStreamingVertexBuffer();

    virtual Korvane::Tasks::PriorityGroup* GetForegroundGroup();
    virtual Korvane::Tasks::PriorityGroup* GetPreloadGroup();
    virtual Korvane::Tasks::PriorityGroup* GetUnloadGroup();

    // The streaming vertex buffer and the default texture are loaded.
    virtual bool AreDefaultsLoaded();
    // The load checks count a resource whose load failed as finished: it is never retried,
    // and waiting for it would never end. Its failure is told by GetFailedResource (a
    // sound's by its players).
    // Every resource needed in the foreground is loaded or failed.
    virtual bool IsForegroundLoaded();
    // Asked by a still world before every wait and step, so they are kept cheap (as is
    // GetFailedResource): an answer is remembered with the change count
    // (Resource::ChangeCount) it was found at, and looked for again only once a
    // resource's state, its foreground flag or the list has changed since.
    virtual bool IsAllLoaded();
    // Finished foreground resources ÷ foreground resources (0 ÷ 0 gives NaN).
    virtual float GetForegroundProgress();
    // Finished resources ÷ all resources.
    virtual float GetOverallProgress();
    // No resource is left and nothing is unloading.
    virtual bool IsEmpty();
    // The first resource whose load failed, or null. Sound buffers are left out: their
    // players skip a failed sound and the scene goes on.
    virtual IResource* GetFailedResource();
    // Sets the default texture on the texture stage.
    virtual void BindDefaultTexture(std::uint32_t stage);

    Korvane::Core::VirtualFileMan& GetFiles() const { return files; }
    DefaultTexture* GetDefaultTexture() const { return defaultTexture; }
    // The audio sources and the active players. Initialise fills it from the root's
    // audio manager; programs without the launch (tests) fill it from their own.
    SoundSourcePool* GetSoundSources() const { return soundSources.get(); }
    // Whether any sound player is active (playing, or waiting for a source).
    bool HasActiveSoundPlayers();

    // For tests and diagnostics: the lengths of the work lists.
    struct QueueLengths
    {
        std::size_t load = 0, unload = 0, reload = 0, loading = 0, unloading = 0;
    };
    QueueLengths GetQueueLengths();
    // For tests and diagnostics: how often the load checks have looked at the resources.
    std::uint64_t GetLoadCheckLooks() const { return allLoadedLooks.load(); }

protected:
    // Looks `path` up in `cache`, or creates the resource with `create` and queues it;
    // either way acquires it. Takes the lock.
    template <typename Type, typename Create>
    Type* GetShared(std::vector<Type*>& cache, std::u16string_view path, bool background,
                    Create create);
    // Appends a new resource to the lists; the lock is held.
    void AddLocked(IResource* resource);
    void AcquireLocked(IResource* resource, bool background);
    // Removes the resource from its type cache; the lock is held.
    void ForgetCachedLocked(IResource* resource);
    void ReloadTexturesLocked();

    Korvane::Core::VirtualFileMan& files;
    Korvane::Threads::CriticalSection lock;

    std::vector<IResource*> allResources;
    std::vector<IResource*> loadQueue;
    std::vector<IResource*> unloadQueue;
    std::vector<Texture*> reloadQueue;
    std::vector<IResource*> loading;
    std::vector<IResource*> unloading;

    std::vector<Texture*> textures;
    std::vector<Material*> materials;
    std::vector<RenderableModel*> renderableModels;
    std::vector<Shader*> shaders;
    std::vector<Animation*> animations;
    std::vector<RiggedModel*> riggedModels;
    std::vector<RiggedModelRef*> riggedModelRefs;
    std::vector<Helpers*> helpers;
    std::vector<SoundBuffer*> soundBuffers;
    std::unique_ptr<SoundSourcePool> soundSources;

    std::unique_ptr<Korvane::Tasks::PriorityGroup> foregroundGroup;
    std::unique_ptr<Korvane::Tasks::PriorityGroup> preloadGroup;
    std::unique_ptr<Korvane::Tasks::PriorityGroup> unloadGroup;

    std::int32_t sizeBias = DefaultSizeBias;
    std::int32_t minimumSize = DefaultMinimumSize;
    std::int32_t minFilter = DefaultFilter;
    std::int32_t magFilter = DefaultFilter;
    std::int32_t maximumAnisotropy = DefaultMaximumAnisotropy;

    // The load checks' last answers (lowest bit) and the change count each was found at
    // (the bits above); 0 matches no count. RememberedCheck answers from them, or runs
    // `look` under the lock and remembers what it found.
    template <typename Look> bool RememberedCheck(std::atomic<std::uint64_t>& remembered, Look look);
    std::atomic<std::uint64_t> allLoadedAnswer{0};
    std::atomic<std::uint64_t> foregroundLoadedAnswer{0};
    std::atomic<std::uint64_t> allLoadedLooks{0};
    // GetFailedResource's last answer and the change count it was found at; the lock.
    IResource* failedSeen = nullptr;
    std::uint64_t failedSeenAt = 0;

    DefaultTexture* defaultTexture = nullptr;
    Graphical::StreamingVertexBuffer* streamingVertexBuffer = nullptr;
};

} // namespace Toolbox::Entities::Base
