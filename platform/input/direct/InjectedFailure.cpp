/*
 * Keeps a locked registry of live InjectedFailure objects, which register on construction and
 * unregister on destruction; Check scans it and returns the first matching entry's result.
 */
#include "platform/input/direct/InjectedFailure.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Korvane::Input::Direct
{

namespace
{
std::mutex registryLock;
// Kept in construction order, so when two injections match the same call the older one fires
// first.
std::vector<InjectedFailure*> active;
// Lets every device call skip the lock while no test injects anything.
std::atomic<int> activeCount{0};
} // namespace

InjectedFailure::InjectedFailure(Call call, DeviceKind device, Result result, int times)
    : call(call), device(device), result(result), remaining(times)
{
    std::lock_guard<std::mutex> guard(registryLock);
    active.push_back(this);
    ++activeCount;
}

InjectedFailure::~InjectedFailure()
{
    std::lock_guard<std::mutex> guard(registryLock);
    std::erase(active, this);
    --activeCount;
}

std::optional<Result> InjectedFailure::Check(Call call, DeviceKind device)
{
    if (activeCount.load() == 0)
        return std::nullopt;
    std::lock_guard<std::mutex> guard(registryLock);
    for (InjectedFailure* failure : active)
    {
        // Create failures match on the call alone; an exhausted entry (remaining 0) is passed over
        // so a later match can still fire.
        if (failure->call != call || (call != Call::Create && failure->device != device) ||
            failure->remaining == 0)
            continue;
        // A negative count is never decremented, so that entry fails every matching call.
        if (failure->remaining > 0)
            --failure->remaining;
        ++failure->fired;
        return failure->result;
    }
    return std::nullopt;
}

} // namespace Korvane::Input::Direct
