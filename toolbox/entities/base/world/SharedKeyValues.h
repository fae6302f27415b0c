#pragma once
// A reference-counted KeyValues block through which a scene object and a GUI menu
// exchange requests without calling each other (the world and its loading overlay, the
// screen-text entities and their surfaces). The tree (root named "nameless") is guarded
// by the block's lock: every access, reads included (KeyValues reads with a default
// write), happens under it. The count has a lock of its own.
//
// Each holder keeps one handle. Creating a handle adds one to the count, releasing it
// takes one away, and the holder that releases the last handle deletes the block.

#include "core/collections/KeyValues.h"
#include "core/threading/CriticalSection.h"

#include <cstdint>

namespace Toolbox::Entities::Base
{

class SharedKeyValues
{
public:
    // One holder's handle: copying makes another handle, destruction releases it.
    class Handle
    {
    public:
        Handle() = default;
        explicit Handle(SharedKeyValues* block);
        Handle(const Handle& other);
        Handle(Handle&& other) noexcept;
        Handle& operator=(Handle other) noexcept;
        ~Handle();

        SharedKeyValues* operator->() const { return block; }
        SharedKeyValues* Get() const { return block; }
        explicit operator bool() const { return block != nullptr; }
        void Reset();

    private:
        SharedKeyValues* block = nullptr;
    };

    // A new block and its first handle.
    static Handle Create();

    SharedKeyValues(const SharedKeyValues&) = delete;
    SharedKeyValues& operator=(const SharedKeyValues&) = delete;

    // Lock and tree, for a group of accesses: hold GetLock() while using GetTree().
    Korvane::Threads::CriticalSection& GetLock() { return lock; }
    Korvane::Collections::KeyValues& GetTree() { return tree; }

    // Single accesses under the lock.
    void SetFloat(std::string_view path, float value);
    float GetFloat(std::string_view path, float defaultValue);
    void SetInt(std::string_view path, std::int32_t value);
    std::int32_t GetInt(std::string_view path, std::int32_t defaultValue);

    std::int32_t GetHandleCount();

private:
    SharedKeyValues() = default;
    ~SharedKeyValues() = default;

    void AddHandle();
    void ReleaseHandle();

    Korvane::Threads::CriticalSection lock;
    Korvane::Collections::KeyValues tree{"nameless"};
    Korvane::Threads::CriticalSection countLock;
    std::int32_t handleCount = 0;
};

} // namespace Toolbox::Entities::Base
