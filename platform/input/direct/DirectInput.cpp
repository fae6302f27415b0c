/*
 * Creates the input object and its two devices. Each creator first clears its output and asks
 * InjectedFailure whether to fail, so tests can reach the error paths. Create also requires
 * exactly the expected interface version and a working video system. The devices are built without
 * using the DirectInput object's state.
 */
#include "platform/input/direct/DirectInput.h"

#include "platform/input/direct/InjectedFailure.h"
#include "platform/input/direct/Mouse.h"
#include "platform/os/Video.h"

namespace Korvane::Input::Direct
{

Result DirectInput::Create(std::uint32_t version, std::unique_ptr<DirectInput>& created)
{
    created.reset();
    // Check ignores the device kind for Call::Create, so only the call matters here.
    if (auto failure = InjectedFailure::Check(Call::Create, DeviceKind::Mouse))
        return *failure;
    // Only an exact match passes: 0x0700 gives OldDirectInputVersion and 0x0900 gives
    // BetaDirectInputVersion.
    if (version < Version)
        return Result::OldDirectInputVersion;
    if (version > Version)
        return Result::BetaDirectInputVersion;
    if (!OS::TryInitialiseVideo())
        return Result::NotInitialized;
    // Plain new rather than make_unique, because the constructor is private.
    created.reset(new DirectInput());
    return Result::Ok;
}

Result DirectInput::CreateMouse(std::unique_ptr<Mouse>& device)
{
    device.reset();
    if (auto failure = InjectedFailure::Check(Call::CreateDevice, DeviceKind::Mouse))
        return *failure;
    device = std::make_unique<Mouse>();
    return Result::Ok;
}

Result DirectInput::CreateKeyboard(std::unique_ptr<Device>& device)
{
    device.reset();
    if (auto failure = InjectedFailure::Check(Call::CreateDevice, DeviceKind::Keyboard))
        return *failure;
    device = std::make_unique<Device>(DeviceKind::Keyboard);
    return Result::Ok;
}

} // namespace Korvane::Input::Direct
