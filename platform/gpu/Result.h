#pragma once
// Result codes of every device call, with the texts the engine shows in its error
// messages ("DXGetErrorDescription: «…»."). Codes keep the values of the API the engine
// was written against, so a native back end can pass its own codes straight through.

#include <cstdint>
#include <string>

namespace Korvane::GPU
{

enum class Result : std::uint32_t
{
    Ok = 0,
    // The device is lost and cannot be reset yet; drawing does nothing meanwhile.
    DeviceLost = 0x88760868,
    // The device was lost and can now be reset.
    DeviceNotReset = 0x88760869,
    NotAvailable = 0x8876086A,
    InvalidCall = 0x8876086C,
    DriverInternalError = 0x88760827,
    OutOfVideoMemory = 0x8876017C,
    OutOfMemory = 0x8007000E,
};

inline bool Succeeded(Result result)
{
    return result == Result::Ok;
}

inline bool Failed(Result result)
{
    return result != Result::Ok;
}

// The code's description text, e.g. u"Device lost"; codes the layer does not know are
// described by their number.
std::u16string DescribeResult(Result result);

// The code's symbolic name, e.g. "DeviceLost", for diagnostics and test output.
std::string ResultName(Result result);

} // namespace Korvane::GPU
