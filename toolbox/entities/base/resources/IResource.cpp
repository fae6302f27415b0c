/*
 * Base of the shared resources: it keeps the owning manager, the path, an atomic reference count
 * and a foreground flag, and routes Acquire and Release through the manager. Resources that depend
 * on other parts record those parts' load task ids with WaitForTask, WaitForPart or PartLoaded.
 * CreateLoadTask then makes the next load task wait for every recorded id and clears the list, so
 * each id is attached to one task.
 */
#include "toolbox/entities/base/resources/IResource.h"

#include "core/debug/Exception.h"
#include "io/VirtualFileMan.h"
#include "toolbox/entities/base/resources/ResourceMan.h"

namespace Toolbox::Entities::Base
{

IResource::IResource(ResourceMan* owner, std::u16string path) : owner(owner), path(std::move(path))
{
}

IResource::~IResource() = default;

void IResource::ReleaseRef()
{
    // Only changes the count; nothing here unloads or deletes the resource when the count reaches
    // zero.
    referenceCount.fetch_sub(1);
}

void IResource::AddRef(bool needed)
{
    referenceCount.fetch_add(1);
    // Nothing in this file clears the flag, so once any reference asks for the resource as needed,
    // it stays foreground.
    if (needed)
        foreground.store(true);
}

void IResource::Acquire(bool needed)
{
    // The manager receives the opposite of `needed`, so a needed acquire passes false.
    owner->Acquire(this, !needed);
}

void IResource::Release()
{
    owner->Release(this);
}

std::int32_t IResource::GetRefCount()
{
    return referenceCount.load();
}

bool IResource::IsForeground()
{
    return foreground.load();
}

bool IResource::IsLoaded()
{
    return GetState() == Loaded;
}

bool IResource::IsUnloaded()
{
    return GetState() == Unloaded;
}

bool IResource::HasFailed()
{
    return GetState() == Failed;
}

Korvane::Debug::Exception* IResource::GetError()
{
    return Resource::GetError();
}

const std::u16string& IResource::GetPath() const
{
    return path;
}

ResourceMan* IResource::GetManager() const
{
    return owner;
}

void IResource::WaitForTask(std::uint32_t taskId)
{
    // An id of 0 is not queued, so WaitForPart on a part that reports 0 adds no wait.
    if (taskId == 0)
        return;
    std::lock_guard<std::mutex> guard(waitLock);
    waits.push_back(taskId);
}

void IResource::WaitForPart(IResource* part)
{
    if (part)
        WaitForTask(part->GetLastLoadTaskId());
}

bool IResource::PartLoaded(Korvane::Resources::Resource& part, std::uint32_t loadTaskId,
                           const std::u16string& failure)
{
    // A loaded part passes. A failed part throws with `failure` followed by the part's error
    // description. Any other state queues the part's load task as a wait and returns false.
    switch (part.GetState())
    {
    case Loaded:
        return true;
    case Failed:
        throw new Korvane::Debug::Exception(
            failure + Korvane::Debug::Exception::DescribeOrEmpty(part.GetError()));
    default:
        WaitForTask(loadTaskId);
        return false;
    }
}

Korvane::Tasks::Task* IResource::CreateLoadTask()
{
    Korvane::Tasks::Task* task = Resource::CreateLoadTask();
    {
        // Ids of tasks that have already finished drop out of the wait list by themselves.
        std::lock_guard<std::mutex> guard(waitLock);
        for (std::uint32_t id : waits)
            task->AddWaitFor(id);
        waits.clear();
    }
    // Recorded so that WaitForPart on this resource makes other loads wait for this task.
    lastLoadTaskId.store(task->Id());
    return task;
}

void IResource::RequireFile(const std::u16string& file) const
{
    // Checked through the manager's file system, so a missing file makes the load step throw
    // before any reading starts.
    if (!owner->GetFiles().Exists(file))
        throw new Korvane::Debug::Exception(u"File \u00AB" + file +
                                            u"\u00BB was not found for loading of material.");
}

} // namespace Toolbox::Entities::Base
