// The movements reader on arbitrary bytes, and the gesture graph built from whatever it
// read: loading must succeed or fail with an engine exception; a graph built from any
// file must enter its start, survive frames with every gesture key pressed (timers,
// copies, links to itself and all) and keep its icons finite, without touching memory
// it does not own.

#include "FuzzWorkingFolder.h"
#include "core/debug/Exception.h"
#include "game/control/CharacterControl.h"
#include "game/control/IconMotion.h"
#include "game/control/MovementsFile.h"
#include "game/control/ThoughtsFile.h"
#include "io/VirtualFileMan.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{

using namespace Corvel::Worlds;

class NoOutput : public CharacterControl::Output
{
public:
    void CrossFadeCharacter(Gesture&, float) override {}
    void CrossFadeExtra(GestureExtra&, bool, float) override {}
    void SendTrigger(std::u16string_view, std::string_view, std::u16string_view) override {}
    ISoundBuffer* RequestSound(std::u16string_view) override { return nullptr; }
    void PlayVoice(ISoundBuffer*) override {}
};

Korvane::Core::VirtualFileMan* files = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argumentCount, char*** arguments)
{
    KeepFuzzerPathsAbsolute(argumentCount, arguments);
    std::string folder = (std::filesystem::temp_directory_path() / "corvelle-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    std::filesystem::current_path(folder);
    files = new Korvane::Core::VirtualFileMan();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out("m.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    MovementsFile movements;
    try
    {
        movements = MovementsFile::Load(*files, u"./m.xml");
    }
    catch (Korvane::Debug::Exception* error)
    {
        delete error;
        return 0;
    }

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
