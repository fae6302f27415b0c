#pragma once
// A re-entrant lock with the semantics of a Windows critical section: the owning
// thread may enter again, and must leave as often as it entered. Usable with
// std::lock_guard / std::unique_lock (lock, unlock, try_lock).

#include <cstdint>
#include <mutex>

namespace Korvane::Threads
{

class CriticalSection
{
public:
    void Enter() { mutex.lock(); }
    void Leave() { mutex.unlock(); }
    bool TryEnter() { return mutex.try_lock(); }

    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex mutex;
};

using Guard = std::lock_guard<CriticalSection>;

// A small number that names the calling thread for diagnostics (the thread id stored
// in exceptions); stable for the thread's life.
std::uint32_t CurrentThreadId();

} // namespace Korvane::Threads
