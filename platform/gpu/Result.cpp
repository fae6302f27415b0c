/*
 * Turns a Result into text in two ways: a sentence for error messages and the enumerator's name
 * for diagnostics. Both switch over the known codes and fall back to the code as eight upper-case
 * hex digits when the value matches none of them.
 */
#include "platform/gpu/Result.h"

#include "core/strings/String.h"

#include <cstdio>

namespace Korvane::GPU
{

std::u16string DescribeResult(Result result)
{
    switch (result)
    {
    case Result::Ok:
        return u"No error occurred.";
    case Result::DeviceLost:
        return u"The device has been lost but cannot be reset at this time. Drawing is not "
               u"possible until it can be reset.";
    case Result::DeviceNotReset:
        return u"The device has been lost but can be reset at this time.";
    case Result::NotAvailable:
        return u"This device does not support the queried technique.";
    case Result::InvalidCall:
        return u"Invalid call: a parameter has an invalid value or the call is not allowed "
               u"in the device's current state.";
    case Result::DriverInternalError:
        return u"Internal driver error: the graphics driver failed the operation.";
    case Result::OutOfVideoMemory:
        return u"The device does not have enough display memory to perform the operation.";
    case Result::OutOfMemory:
        return u"Not enough memory to complete the operation.";
    }
    // Sixteen bytes hold "0x", eight digits and the terminator; e.g. a code of 1 reads "Unknown
    // result code 0x00000001."
    char number[16];
    std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(result));
    return u"Unknown result code " + Strings::Widen(number) + u".";
}

std::string ResultName(Result result)
{
    switch (result)
    {
    case Result::Ok:
        return "Ok";
    case Result::DeviceLost:
        return "DeviceLost";
    case Result::DeviceNotReset:
        return "DeviceNotReset";
    case Result::NotAvailable:
        return "NotAvailable";
    case Result::InvalidCall:
        return "InvalidCall";
    case Result::DriverInternalError:
        return "DriverInternalError";
    case Result::OutOfVideoMemory:
        return "OutOfVideoMemory";
    case Result::OutOfMemory:
        return "OutOfMemory";
    }
    // Same formatting as DescribeResult without the surrounding sentence, so an unknown code's
    // name is just its number.
    char number[16];
    std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(result));
    return number;
}

} // namespace Korvane::GPU
