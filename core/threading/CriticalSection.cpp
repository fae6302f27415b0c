/*
 * Gives each thread, at its first call, the next id counting from one.
 */
#include "core/threading/CriticalSection.h"

#include <atomic>

namespace Korvane::Threads
{

std::uint32_t CurrentThreadId()
{
    static std::atomic<std::uint32_t> nextId{1};
    thread_local const std::uint32_t id = nextId.fetch_add(1);
    return id;
}

} // namespace Korvane::Threads
