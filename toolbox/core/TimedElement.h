#pragma once
// Something the environment updates at a period: menus, entities, the game's menu
// manager. The environment's walk (Environment::RunTimedUpdates) calls TimedUpdate when
// the element is active and due, holding the element's own lock and not the list's, so
// the update may schedule or unschedule elements, itself included. The walk still holds
// the element's lock when the update returns: an element never deletes itself, it
// retires (Environment::RetireTimed) and the environment deletes it once the walk has
// let go of it. After an element unscheduled or retired itself the walk does not touch
// it again.
//
// The schedule (due time, period) belongs to the environment: it is read and written
// only under the environment's timed-list lock.

#include "core/threading/CriticalSection.h"

#include <atomic>
#include <cstdint>

namespace Toolbox::Core
{

class TimedElement
{
public:
    static constexpr std::int32_t NotScheduled = -1;

    virtual ~TimedElement() = default;

    virtual void TimedUpdate() = 0;

    // States 0 and 3 are inactive: the element is skipped while it is in one.
    std::int32_t GetTimedState() const { return timedState.load(); }
    void SetTimedState(std::int32_t state) { timedState = state; }
    // Sets `desired` when the state is `expected`; otherwise `expected` receives it.
    bool ExchangeTimedState(std::int32_t& expected, std::int32_t desired)
    {
        return timedState.compare_exchange_strong(expected, desired);
    }
    bool IsTimedActive() const
    {
        std::int32_t state = timedState.load();
        return state != 0 && state != 3;
    }
    Korvane::Threads::CriticalSection& TimedLock() { return timedLock; }
    // The schedule, for diagnostics (read it under the environment's timed-list lock
    // when elements may be scheduled meanwhile).
    std::uint32_t GetDueTime() const { return dueTime; }
    std::int32_t GetPeriod() const { return period; }

private:
    friend class Environment;

    Korvane::Threads::CriticalSection timedLock;
    std::atomic<std::int32_t> timedState{1};
    std::uint32_t dueTime = 0;                // milliseconds since start
    std::int32_t period = NotScheduled;       // milliseconds
};

} // namespace Toolbox::Core
