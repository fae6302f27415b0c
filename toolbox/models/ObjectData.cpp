/*
 * Checks the bounds of slices taken from the loaded data bytes.
 */
#include "toolbox/models/ObjectData.h"

#include "core/debug/Exception.h"
#include "core/strings/String.h"

namespace Toolbox::Models
{

const std::uint8_t* ObjectData::Take(std::uint64_t offset, std::uint64_t length,
                                     std::u16string_view what) const
{
    // Comparing length with size minus offset avoids overflow in offset plus length. With size
    // 100, offset 90 and length 20, 20 exceeds 10 and fails, while offset 100 with length 0
    // passes.
    if (offset > size || length > size - offset)
        throw new Korvane::Debug::Exception(
            std::u16string(what) + u" (" + Korvane::Strings::FormatIntWide((long long)length) +
            u" bytes at offset " + Korvane::Strings::FormatIntWide((long long)offset) +
            u") lies outside the data file of " + Korvane::Strings::FormatIntWide((long long)size) +
            u" bytes.");
    return bytes + offset;
}

} // namespace Toolbox::Models
