// The movements reader on arbitrary bytes, and the gesture graph built from whatever it
// read: loading must succeed or fail with an engine exception; a graph built from any
// file must enter its start, survive frames with every gesture key pressed (timers,
// copies, links to itself and all) and keep its icons finite, without touching memory
// it does not own.

#include "CharacterFuzzSupport.h"
#include "game/control/CharacterControl.h"
#include "game/control/IconMotion.h"
#include "game/control/MovementsFile.h"
#include "game/control/ThoughtsFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{

using namespace Corvel::Worlds;

using CharacterFuzz::NoOutput;

Korvane::Core::VirtualFileMan* files = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argumentCount, char*** arguments)
{
    files = CharacterFuzz::EnterScratchFolder(argumentCount, arguments);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MovementsFile movements;
    if (!CharacterFuzz::LoadInput(*files, "m.xml", u"./m.xml", data, size, movements))
        return 0;

    NoOutput output;
    CharacterControl control(output);
    control.BuildGestures(movements, u"./m.xml");
    control.EnterStart();
    control.SetStartPending();
    std::vector<Korvane::Input::KeyRecord> keys;
    for (const auto& gesture : control.GetGestures())
        keys.push_back({gesture->keyCode, Korvane::Input::KeyState::Pressed, nullptr});
    for (int frame = 0; frame < 8; ++frame)
    {
        CharacterControl::Frame step;
        step.seconds = 0.05f * float(frame % 3);
        step.milliseconds = 50 * (frame % 3);
        step.keys = &keys;
        control.Update(step);
        IconMotion::Step(control, 1.5f, step.seconds,
                         [](Gesture&) { return IconMotion::ScreenPoint{}; });
    }
    for (const auto& gesture : control.GetGestures())
        if (!std::isfinite(gesture->iconPosition[0]) || !std::isfinite(gesture->iconPosition[1]))
            std::abort();
    return 0;
}
