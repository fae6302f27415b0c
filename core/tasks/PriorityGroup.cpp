/*
 * Counts the running and reserved slots of a group and of its parents. Each method holds the
 * group's own lock while it calls the parent, so locks are taken child first and then up the
 * chain. Slots arrive as 0 to 255, and 0 means unlimited.
 */
#include "core/tasks/PriorityGroup.h"

#include <algorithm>

namespace Korvane::Tasks
{

PriorityGroup::PriorityGroup(PriorityGroup* parent, std::uint8_t slots, std::uint32_t priority)
    : parent(parent), slots(slots), priority(priority)
{
}

std::int32_t PriorityGroup::GetSlotCount()
{
    Threads::Guard guard(lock);
    return slots;
}

std::int32_t PriorityGroup::GetTakenSlotCount()
{
    Threads::Guard guard(lock);
    return taken;
}

std::int32_t PriorityGroup::GetReserved()
{
    Threads::Guard guard(lock);
    if (!parent)
        return reserved;
    // Example: own reservations 1, parent's 3 and 2 slots give min(max(3, 1), 2) = 2.
    return std::min(std::max(parent->GetReserved(), reserved), slots);
}

std::int32_t PriorityGroup::FreeSlots()
{
    Threads::Guard guard(lock);
    std::int32_t own = slots - reserved - taken;
    if (!parent)
        return own;
    return std::min(own, parent->FreeSlots());
}

std::int32_t PriorityGroup::FreeSlotsAtLeast()
{
    Threads::Guard guard(lock);
    std::int32_t own = slots - reserved - taken;
    if (!parent)
        return own;
    return std::min(std::max(own, parent->FreeSlotsAtLeast()), slots);
}

std::uint32_t PriorityGroup::GetPriority()
{
    Threads::Guard guard(lock);
    return priority;
}

bool PriorityGroup::Reserve()
{
    Threads::Guard guard(lock);
    // An unlimited group counts nothing itself and only passes the reservation up.
    if (IsUnlimited())
        return !parent || parent->Reserve();
    if (taken + reserved >= slots)
        return false;
    // The parent is asked before the own count changes, so its refusal leaves this group as it
    // was.
    if (parent && !parent->Reserve())
        return false;
    reserved += 1;
    return true;
}

bool PriorityGroup::TryTake()
{
    Threads::Guard guard(lock);
    if (IsUnlimited())
        return !parent || parent->TryTake();
    // Refused once taken minus reserved reaches slots: with 2 slots, 1 taken and 1 reserved the
    // test is 0 >= 2, and it passes.
    if (taken - reserved >= slots)
        return false;
    if (parent && !parent->TryTake())
        return false;
    // A take without a reservation leaves reserved at 0.
    if (reserved > 0)
        reserved -= 1;
    taken += 1;
    return true;
}

void PriorityGroup::Release()
{
    Threads::Guard guard(lock);
    if (parent)
        parent->Release();
    // Unlimited groups never counted the take, so only limited ones give it back.
    if (!IsUnlimited())
        taken -= 1;
}

} // namespace Korvane::Tasks
