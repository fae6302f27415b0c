// The thoughts reader on arbitrary bytes, and the thought sequence built from whatever it
// read over a small fixed gesture graph: loading must succeed or fail with an engine
// exception; the sequence must start at any chapter, run its specials (variables,
// settings, boosts, skip-if chains, wait-for, force-do, triggers) and end without
// reading past its thoughts, with voice lines that never load.

#include "CharacterFuzzSupport.h"
#include "game/control/CharacterControl.h"
#include "game/control/MovementsFile.h"
#include "game/control/ThoughtsFile.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace
{

using namespace Corvel::Worlds;

using CharacterFuzz::NoOutput;

constexpr const char* Movements =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<gestures>"
    "<gesture name=\"A\" key=\"a\"><link name=\"B\"/><link name=\"C\"/></gesture>"
    "<gesture name=\"B\" key=\"b\"><link name=\"A\"/><timer duration=\"0.1\" "
    "default=\"C\"/></gesture>"
    "<gesture name=\"C\" key=\"c\"><variable name=\"v\" largerthan=\"0\"/><link "
    "copy=\"A\"/></gesture>"
    "<meta start=\"A\"/></gestures>";

Korvane::Core::VirtualFileMan* files = nullptr;
MovementsFile* movements = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argumentCount, char*** arguments)
{
    files = CharacterFuzz::EnterScratchFolder(argumentCount, arguments);
    std::ofstream("m.xml", std::ios::binary) << Movements;
    movements = new MovementsFile(MovementsFile::Load(*files, u"./m.xml"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ThoughtsFile thoughts;
    if (!CharacterFuzz::LoadInput(*files, "t.xml", u"./t.xml", data, size, thoughts))
        return 0;

    NoOutput output;
    CharacterControl control(output);
    control.BuildGestures(*movements, u"./m.xml");
    control.EnterStart();
    control.BuildThoughts(thoughts, u"./t.xml");
    control.SetStartPending();
    std::vector<Korvane::Input::KeyRecord> keys = {
        {0x42, Korvane::Input::KeyState::Pressed, nullptr},
        {0x43, Korvane::Input::KeyState::Clicked, nullptr}};
    for (int frame = 0; frame < 64 && !control.HasFinishedThoughts(); ++frame)
    {
        CharacterControl::Frame step;
        step.seconds = 0.5f;
        step.milliseconds = 500;
        step.keys = frame % 2 ? &keys : nullptr;
        // The first thought's chapter, so that chapters are looked up too.
        if (!thoughts.thoughts.empty())
            step.startChapter = thoughts.thoughts.back().chapter;
        control.Update(step);
        if (control.GetCurrentThought() > std::int32_t(control.GetThoughts().size()))
            std::abort();
    }
    return 0;
}
