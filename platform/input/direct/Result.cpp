/*
 * Maps each known Result to a fixed UTF-16 description. Any value outside the enumerators falls
 * past the switch, which has no default, and is described by its hexadecimal number instead.
 */
#include "platform/input/direct/Result.h"

#include "core/strings/String.h"

#include <cstdio>

namespace Korvane::Input::Direct
{

std::u16string DescribeResult(Result result)
{
    switch (result)
    {
    case Result::Ok:
        return u"The operation completed successfully.";
    case Result::BufferOverflow:
        // BufferOverflow and NoEffect share one value, so this one text names both meanings.
        return u"The device buffer overflowed and some input was lost, or the operation had no "
               u"effect.";
    case Result::NotAcquired:
        return u"The operation cannot be performed unless the device is acquired.";
    case Result::NotInitialized:
        return u"This object has not been initialized.";
    case Result::InputLost:
        return u"Access to the input device has been lost. It must be reacquired.";
    case Result::InvalidParam:
        return u"An invalid parameter was passed to the returning function.";
    case Result::Acquired:
        return u"The operation cannot be performed while the device is acquired.";
    case Result::OldDirectInputVersion:
        return u"The application requires a newer version of DirectInput.";
    case Result::BetaDirectInputVersion:
        return u"The application was written for an unsupported prerelease version of DirectInput.";
    case Result::DeviceNotRegistered:
        return u"The device or device instance is not registered with DirectInput.";
    case Result::NotBuffered:
        return u"The device is not buffered. Set the DIPROP_BUFFERSIZE property to enable "
               u"buffering.";
    }
    char number[16];
    // Eight uppercase hex digits, zero-padded: a code of 0x1234 reads "0x00001234", ten
    // characters, which fits the 16-byte buffer with its terminator.
    std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(result));
    return u"Unknown result code " + Strings::Widen(number) + u".";
}

} // namespace Korvane::Input::Direct
