#pragma once
// One scene file's entities: created and read on a load task, then updated, sorted into
// rendering passes and rendered by the world's frame while the scene is active, and
// unloaded and destroyed on an unload task when the world's last reference goes.
//
// A scene may be drawn in front of a sky-box scene (another scene file, shared by path
// through the world). Every per-frame operation runs the sky-box scene's first; name
// lookups try the scene's own entities first, trigger delivery reaches the sky box's
// matches first. A sky-box chain that leads back to a scene of the chain is refused
// when the closing scene loads, and a sky-box scene takes part in frames only once it
// has finished loading.
//
// Triggers fired by entities wait in the scene's queue; each frame their delays run
// down by the scaled frame time, and due records are delivered in up to 20 passes, so
// chains of zero-delay triggers complete within the frame.
//
// Threads: Load and Unload run on worker threads (the world's tasks); the per-frame
// operations run in the frame task. The scene lock guards the entity list and the state
// flags during loading, activation, entity addition and unloading.

#include "core/threading/CriticalSection.h"
#include "toolbox/entities/base/entity/IEntity.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Toolbox::Entities::Interfaces
{
class FrameInfo;
class IViewpoint;
class LoadingInterface;
} // namespace Toolbox::Entities::Interfaces

namespace Toolbox::Entities::Base
{

class RenderContext;
class World;

class Scene
{
public:
    using FrameInfo = Interfaces::FrameInfo;
    using IViewpoint = Interfaces::IViewpoint;

    static constexpr int TriggerPasses = 20;
    // The sky box is drawn at this scale and follows the camera by (1 − scale).
    static constexpr float SkyBoxScale = 0.05f;

    // Nothing is read until Load runs.
    Scene(std::u16string_view path, World* world);
    virtual ~Scene();

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    virtual const std::u16string& GetPath() const;
    virtual bool IsLoaded() const;
    // Reads the file and loads the entities in their stages; raises "Error loading a
    // scene." around the cause.
    virtual void Load();
    // Unloads and destroys every entity, then releases the sky-box scene.
    virtual void Unload();
    virtual void ActivateEntities();
    virtual void Acquire(bool preload);
    virtual void Release();
    virtual std::int32_t GetRefCount();
    virtual IViewpoint* GetDefaultViewpoint();
    virtual IViewpoint* GetCurrentViewpoint();
    virtual void SetCurrentViewpoint(IViewpoint* viewpoint);
    // The sky-box scene's colour when there is one, else this scene's.
    virtual std::uint32_t GetBackgroundColour();
    virtual void Update(FrameInfo* frameInfo);
    virtual void UpdateEntities(FrameInfo* frameInfo);
    // Post and background lists by priority, transparent entities far to near, opaque
    // entities in scene order except that consecutive models go near to far.
    virtual void BuildRenderLists(FrameInfo* frameInfo);
    virtual void PrepareRender(FrameInfo* frameInfo);
    // Sky box (shrunk, following the camera), depth clear, background, opaque and
    // transparent lists.
    virtual void RenderMain(RenderContext* context);
    virtual void RenderPost(RenderContext* context);
    virtual void AfterRender(FrameInfo* frameInfo);
    virtual void ProcessTriggers(FrameInfo* frameInfo, int passes);
    // Adds an entity at run time (or while another entity reads its XML); it catches up
    // with the stages the scene has passed.
    virtual void AddEntity(IEntity* entity);
    virtual void FindByType(std::vector<IEntity*>& list, std::u16string_view typeName);
    virtual IEntity* FindByName(const OptionalWString& name);
    virtual void FindAllByName(std::vector<IEntity*>& list, const OptionalWString& name);
    virtual void QueueTriggerNow(IEntity* source, const OptionalWString& targetId,
                                 std::string_view eventName, const OptionalWString& values);
    virtual void QueueTrigger(float delay, IEntity* source, const OptionalWString& targetId,
                              std::string_view eventName, const OptionalWString& values);
    virtual void PickDefaultViewpoint();
    virtual bool HasViewpointChanged();
    virtual void ClearViewpointChanged();

    // The first entity of type `typeName` listed in the scene file at `path`, created
    // through the factory registry, named by its "id" and read from its element with
    // `loading`: an entity of no scene, owned by the caller. Null when the file does not
    // exist or lists no entity of that type. The world reads its own sound groups so.
    static std::unique_ptr<IEntity> ReadFirstEntity(Korvane::Core::VirtualFileMan& files,
                                                    std::u16string_view path,
                                                    std::u16string_view typeName,
                                                    Interfaces::LoadingInterface* loading);

    // The scene and its sky-box chain have finished loading.
    bool IsChainLoaded() const;
    bool IsActive() const { return active.load(); }
    std::int32_t GetLoadStage() const { return loadStage.load(); }
    World* GetWorld() const { return world; }
    Scene* GetSkyBoxScene() const { return skyBoxScene.load(); }
    const std::u16string& GetSkyBoxRef() const { return skyBoxRef; }
    // The entity list (frame task or after loading only).
    const std::vector<IEntity*>& GetEntities() const { return entities; }
    const std::vector<IEntity*>& GetBackgroundList() const { return backgroundList; }
    const std::vector<IEntity*>& GetOpaqueList() const { return opaqueList; }
    const std::vector<IEntity*>& GetTransparentList() const { return transparentList; }
    const std::vector<IEntity*>& GetPostList() const { return postList; }
    std::size_t GetQueuedTriggerCount() const { return triggerQueue.size(); }
    // The task that loads the scene (its unload task waits for it); 0 for none.
    std::uint32_t GetLoadTaskId() const { return loadTaskId.load(); }
    void SetLoadTaskId(std::uint32_t id) { loadTaskId = id; }

protected:
    struct QueuedTrigger
    {
        float delay = 0.0f;
        IEntity* source = nullptr;
        OptionalWString targetId;
        OptionalWString values;
        std::string eventName;
    };

    // Hands one due record to its targets.
    void Deliver(const QueuedTrigger& record, FrameInfo* frameInfo);
    // The sky-box scene when it may take part in this frame (loaded), else null.
    Scene* LoadedSkyBox() const;
    // Load's steps 2 to 12, without the wrapping of errors.
    void LoadSteps(bool activeAtStart);
    void ReadMeta(const Korvane::IO::XmlNode& root);
    void ActivateEntitiesLocked();

    std::u16string path;
    World* world;
    Korvane::Threads::CriticalSection lock;
    std::int32_t refCount = 0;
    std::atomic<bool> active{false};
    std::atomic<bool> loaded{false};
    std::atomic<std::int32_t> loadStage{0};
    std::uint32_t backgroundColour = 0;
    std::atomic<Scene*> skyBoxScene{nullptr};
    std::u16string skyBoxRef;
    std::vector<IEntity*> entities;
    std::vector<IEntity*> firstFrameList;
    std::vector<IEntity*> backgroundList;
    std::vector<IEntity*> opaqueList;
    std::vector<IEntity*> transparentList;
    std::vector<IEntity*> postList;
    // Sort keys kept beside the sorted lists (priority, or distance to the camera).
    std::vector<std::int32_t> backgroundKeys;
    std::vector<std::int32_t> postKeys;
    std::vector<float> transparentKeys;
    std::vector<std::pair<float, IEntity*>> opaqueKeys; // reused by the near-to-far order
    std::vector<IEntity*> viewpoints;
    IViewpoint* currentViewpoint = nullptr;
    bool viewpointChanged = false;
    std::vector<QueuedTrigger> triggerQueue;
    std::atomic<std::uint32_t> loadTaskId{0};
};

} // namespace Toolbox::Entities::Base
