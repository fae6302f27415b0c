#pragma once
// The base of every resource the resource manager shares by path: textures, materials,
// models, model instances, helper sets, shaders and animations. The manager counts the
// holders (reference count) and remembers whether any holder needs the resource now
// (the foreground flag, which stays set once set); loading itself is the load-state
// machine of Korvane::Resources::Resource.
//
// Composite resources (a material with its texture, a model with its materials and
// buffers) answer IsLoaded, IsUnloaded, HasFailed and GetError for their parts too.
//
// A load step that has to wait for a part it requested (a GPU buffer, a shared model)
// names the part with WaitForPart and reports more work: the next step is queued to run
// only after the part's pending load step, so waiting costs no spinning.

#include "core/resources/Resource.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Korvane::Debug
{
class Exception;
}

namespace Toolbox::Entities::Base
{

class ResourceMan;
class RenderContext;

class IResource : public Korvane::Resources::Resource
{
public:
    IResource(ResourceMan* owner, std::u16string path);

    // Reference count − 1 (used by the manager).
    virtual void ReleaseRef();
    // Reference count + 1; the foreground flag is or-ed with `foreground`.
    virtual void AddRef(bool foreground);
    // The manager's Acquire(this, background = not foreground).
    virtual void Acquire(bool foreground);
    // The manager's Release(this): one holder gives the resource up.
    virtual void Release();
    virtual std::int32_t GetRefCount();
    virtual bool IsForeground();
    virtual bool IsLoaded();
    virtual bool IsUnloaded();
    virtual bool HasFailed();
    // The exception of the failed load (of the part that failed first), or null.
    virtual Korvane::Debug::Exception* GetError();
    virtual const std::u16string& GetPath() const;
    virtual ResourceMan* GetManager() const;

    // The last load task id of this resource (0 before the first); see WaitForPart.
    std::uint32_t GetLastLoadTaskId() const { return lastLoadTaskId.load(); }

protected:
    ~IResource() override;

    // The next load step waits for the pending load step of `taskId`'s resource.
    void WaitForTask(std::uint32_t taskId);
    // The next load step runs after `part`'s pending load step (parts that are IResources).
    void WaitForPart(IResource* part);
    // Whether a GPU part this resource made (its load task `loadTaskId`) has loaded. While
    // the part is on its way the next step waits for that task and the answer is false; a
    // failed part raises `failure` followed by the part's error.
    bool PartLoaded(Korvane::Resources::Resource& part, std::uint32_t loadTaskId,
                    const std::u16string& failure);

    Korvane::Tasks::Task* CreateLoadTask() override;

    // "File «path» was not found for loading of material." unless the file exists.
    void RequireFile(const std::u16string& path) const;

private:
    ResourceMan* owner;
    std::u16string path;
    std::atomic<std::int32_t> referenceCount{0};
    std::atomic<bool> foreground{false};
    std::atomic<std::uint32_t> lastLoadTaskId{0};
    std::mutex waitLock;
    std::vector<std::uint32_t> waits; // for the next load task
};

} // namespace Toolbox::Entities::Base
