/*
 * Reference-counted key-value block shared by several holders through Handle objects. Each live
 * handle adds one to a count kept under its own lock. Every tree access goes through the tree
 * lock. The block deletes itself when the last handle is released.
 */
#include "toolbox/entities/base/world/SharedKeyValues.h"

#include <utility>

namespace Toolbox::Entities::Base
{

using Korvane::Threads::Guard;

SharedKeyValues::Handle::Handle(SharedKeyValues* block) : block(block)
{
    if (block)
        block->AddHandle();
}

// Delegates to the pointer constructor, so a copy adds one to the count just as a new handle does.
SharedKeyValues::Handle::Handle(const Handle& other) : Handle(other.block) {}

// A move takes over the pointer and leaves the source empty, so the count does not change.
SharedKeyValues::Handle::Handle(Handle&& other) noexcept
    : block(std::exchange(other.block, nullptr))
{
}

// The parameter is taken by value, so copy and move assignment both end up here. After the swap,
// the handle's old block goes out with `other` when it is destroyed, which releases it.
SharedKeyValues::Handle& SharedKeyValues::Handle::operator=(Handle other) noexcept
{
    std::swap(block, other.block);
    return *this;
}

SharedKeyValues::Handle::~Handle()
{
    Reset();
}

void SharedKeyValues::Handle::Reset()
{
    // The pointer is cleared before the release, so this handle never points at a block that the
    // release may have deleted.
    if (SharedKeyValues* released = std::exchange(block, nullptr))
        released->ReleaseHandle();
}

SharedKeyValues::Handle SharedKeyValues::Create()
{
    // The block starts with a count of zero; the handle's constructor raises it to one.
    return Handle(new SharedKeyValues());
}

void SharedKeyValues::SetFloat(std::string_view path, float value)
{
    Guard guard(lock);
    tree.SetFloat(path, value);
}

float SharedKeyValues::GetFloat(std::string_view path, float defaultValue)
{
    Guard guard(lock);
    return tree.GetFloat(path, defaultValue);
}

void SharedKeyValues::SetInt(std::string_view path, std::int32_t value)
{
    Guard guard(lock);
    tree.SetInt(path, value);
}

std::int32_t SharedKeyValues::GetInt(std::string_view path, std::int32_t defaultValue)
{
    Guard guard(lock);
    return tree.GetInt(path, defaultValue);
}

std::int32_t SharedKeyValues::GetHandleCount()
{
    Guard guard(countLock);
    return handleCount;
}

void SharedKeyValues::AddHandle()
{
    Guard guard(countLock);
    ++handleCount;
}

void SharedKeyValues::ReleaseHandle()
{
    // The decision is taken under the count lock, but the deletion happens after the guard has
    // released that lock, because the lock is a member of the object being deleted.
    bool last;
    {
        Guard guard(countLock);
        last = --handleCount == 0;
    }
    // Only the holder of the last handle can reach the block now.
    if (last)
        delete this;
}

} // namespace Toolbox::Entities::Base
