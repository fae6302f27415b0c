#include "core/tasks/Task.h"

#include <atomic>

namespace Korvane::Tasks
{

namespace
{
// Ids are unique for the process (there is one task manager); the first is 1. Zero and
// the cancelled marker are skipped when the counter wraps.
std::atomic<std::uint32_t> lastId{0};

std::uint32_t NextId()
{
    for (;;)
    {
        std::uint32_t candidate = lastId.fetch_add(1, std::memory_order_relaxed) + 1;
        if (candidate != 0 && candidate != Task::CancelledId)
            return candidate;
    }
}
} // namespace

Task::Task() : id(NextId()) {}

// Links that were never handed to the manager (the task did not finish) are owned here.
Task::~Task()
{
    for (TaskLink& link : children)
        delete link.task;
    for (TaskLink& link : followers)
        delete link.task;
}

void Task::AddChild(Task* child, PriorityGroup* childGroup, std::int32_t value, bool flag)
{
    children.push_back(TaskLink{child, childGroup, value, flag});
}

void Task::AddFollower(Task* follower, PriorityGroup* followerGroup, std::int32_t value, bool flag)
{
    followers.push_back(TaskLink{follower, followerGroup, value, flag});
}

void Task::AddWaitFor(std::uint32_t taskId)
{
    waitList.push_back(taskId);
}

} // namespace Korvane::Tasks
