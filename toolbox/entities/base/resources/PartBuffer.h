#pragma once
// A GPU buffer that a resource makes for itself (a texture's texture buffer, a model's
// vertex and index buffers): the platform buffer plus the id of its last load task, so
// that the owner's next load step can wait for the buffer's creation instead of polling.

#include "core/tasks/Task.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace Toolbox::Entities::Base
{

template <typename Buffer> class PartBuffer : public Buffer
{
public:
    template <typename... Arguments>
    explicit PartBuffer(Arguments&&... arguments) : Buffer(std::forward<Arguments>(arguments)...)
    {
    }

    std::uint32_t GetLastLoadTaskId() const { return lastLoadTaskId.load(); }

protected:
    ~PartBuffer() override = default;

    Korvane::Tasks::Task* CreateLoadTask() override
    {
        Korvane::Tasks::Task* task = Buffer::CreateLoadTask();
        lastLoadTaskId.store(task->Id());
        return task;
    }

private:
    std::atomic<std::uint32_t> lastLoadTaskId{0};
};

} // namespace Toolbox::Entities::Base
