#pragma once
// The bytes of a ".nfdat" data file as the readers see them. Every offset and count taken
// from a header goes through Take, which fails the load with a clear message instead of
// letting a reader run past the end of the data.

#include <cstdint>
#include <string_view>

namespace Toolbox::Models
{

class ObjectData
{
public:
    ObjectData(const std::uint8_t* bytes, std::uint64_t size) : bytes(bytes), size(size) {}

    // The `length` bytes at `offset`; `what` names them in the failure message.
    const std::uint8_t* Take(std::uint64_t offset, std::uint64_t length,
                             std::u16string_view what) const;

    std::uint64_t GetSize() const { return size; }

private:
    const std::uint8_t* bytes;
    std::uint64_t size;
};

} // namespace Toolbox::Models
