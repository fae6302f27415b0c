#pragma once
// The object that creates the input devices, created the way the engine's input manager
// expects: with the interface version it was written for. The system mouse and keyboard
// are the only devices.

#include "platform/input/direct/Result.h"

#include <cstdint>
#include <memory>

namespace Korvane::Input::Direct
{

class Device;
class Mouse;

class DirectInput
{
public:
    static constexpr std::uint32_t Version = 0x0800;

    // Needs `version` 0x0800 and the window system (video is started when needed; the
    // devices read its events). NotInitialized when no display can be opened.
    static Result Create(std::uint32_t version, std::unique_ptr<DirectInput>& created);

    Result CreateMouse(std::unique_ptr<Mouse>& device);
    Result CreateKeyboard(std::unique_ptr<Device>& device);

private:
    DirectInput() = default;
};

} // namespace Korvane::Input::Direct
