#pragma once
// The storage of a loaded XML document: its decoded text, which the strings of its
// nodes borrow from, and blocks from which its nodes and attributes are carved one
// after another. Nothing in it is freed on its own; the document releases the whole
// storage at once after its tree has let go of whatever it owns (strings set or copied
// later, nodes and attributes added through the node operations).

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace Korvane::IO
{

class XmlArena
{
public:
    XmlArena() = default;
    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;

    // The text buffer (uninitialised), `units` long.
    char16_t* MakeText(std::size_t units);

    // A new XmlNode or XmlAttribute, marked as living here.
    template <typename T> T* New()
    {
        static_assert(alignof(T) <= Alignment);
        T* made = ::new (Allocate(sizeof(T))) T();
        made->inDocument = true;
        return made;
    }

private:
    static constexpr std::size_t Alignment = alignof(void*);

    void* Allocate(std::size_t size)
    {
        size = (size + Alignment - 1) & ~(Alignment - 1);
        if (std::size_t(blockEnd - cursor) < size)
            AddBlock(size);
        void* place = cursor;
        cursor += size;
        return place;
    }
    void AddBlock(std::size_t atLeast);

    std::unique_ptr<char16_t[]> text;
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    std::byte* cursor = nullptr;
    std::byte* blockEnd = nullptr;
};

} // namespace Korvane::IO
