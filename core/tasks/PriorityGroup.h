#pragma once
// A priority group limits how many of its tasks run at once and orders tasks queued in
// the same millisecond (a larger priority runs first, compared unsigned).
//
// A group has slots (0 means unlimited), a count of taken slots (its running tasks) and
// a count of reserved slots held back for tasks that have announced themselves. A group
// may have a parent: a task of the child takes a slot of the child and of every group
// above it, so an unlimited child under a 3-slot parent runs at most 3 tasks. The
// parent is asked only after the group's own test has passed, while the group's lock
// is held (locks are taken child before parent); a refusal of the parent leaves the
// child unchanged.
//
// Groups are owned by whoever created them and must outlive every task queued in them.

#include "core/threading/CriticalSection.h"

#include <cstdint>

namespace Korvane::Tasks
{

class PriorityGroup
{
public:
    PriorityGroup(PriorityGroup* parent, std::uint8_t slots, std::uint32_t priority);
    virtual ~PriorityGroup() = default;

    PriorityGroup(const PriorityGroup&) = delete;
    PriorityGroup& operator=(const PriorityGroup&) = delete;

    virtual std::int32_t GetSlotCount();
    virtual std::int32_t GetTakenSlotCount();
    // With a parent: the larger of the parent's and the own reservations, at most the
    // slot count; else the own reservations.
    virtual std::int32_t GetReserved();
    // Slots neither taken nor reserved; with a parent, the smaller of that and the
    // parent's free slots.
    virtual std::int32_t FreeSlots();
    // Slots neither taken nor reserved; with a parent, the larger of that and the
    // parent's, at most the slot count.
    virtual std::int32_t FreeSlotsAtLeast();
    virtual std::uint32_t GetPriority();
    // Holds back one slot (and one of each parent) for a task that will take it later.
    virtual bool Reserve();
    // Takes a slot for a task about to run, consuming a reservation if there is one.
    virtual bool TryTake();
    // Gives back the slot of a finished task (and the parents' slots).
    virtual void Release();

    PriorityGroup* Parent() const { return parent; }
    bool IsUnlimited() const { return slots == 0; }

private:
    PriorityGroup* parent;
    Threads::CriticalSection lock;
    std::int32_t slots;
    std::int32_t taken = 0;
    std::int32_t reserved = 0;
    std::uint32_t priority;
};

} // namespace Korvane::Tasks
