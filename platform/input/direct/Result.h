#pragma once
// Result codes of the input devices, with the texts the engine shows in its error
// messages ("DXGetErrorDescription: «…»."). Codes keep the values of the API the engine
// was written against, so a native back end can pass its own codes straight through.

#include <cstdint>
#include <string>

namespace Korvane::Input::Direct
{

enum class Result : std::uint32_t
{
    Ok = 0,
    // A success code with two meanings, as on the original platform: a read whose data
    // are complete but whose buffer overflowed since the last read (newer items were
    // lost), or a call that had nothing to do (acquiring an acquired device).
    BufferOverflow = 1,
    NotAcquired = 0x8007000C,
    NotInitialized = 0x80070015,
    InputLost = 0x8007001E,
    InvalidParam = 0x80070057,
    Acquired = 0x800700AA,
    OldDirectInputVersion = 0x8007047E,
    BetaDirectInputVersion = 0x80070481,
    DeviceNotRegistered = 0x80040154,
    NotBuffered = 0x80040207,
};

inline constexpr Result NoEffect = Result::BufferOverflow;

// Only Ok and the buffer-overflow / no-effect code count as success.
inline bool Succeeded(Result result)
{
    return std::uint32_t(result) < 0x80000000u;
}

// The code's description text; codes this layer does not know are described by number.
std::u16string DescribeResult(Result result);

} // namespace Korvane::Input::Direct
