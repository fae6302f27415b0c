// The thoughts reader on arbitrary bytes, and the thought sequence built from whatever it
// read over a small fixed gesture graph: loading must succeed or fail with an engine
// exception; the sequence must start at any chapter, run its specials (variables,
// settings, boosts, skip-if chains, wait-for, force-do, triggers) and end without
// reading past its thoughts, with voice lines that never load.

#include "FuzzWorkingFolder.h"
#include "core/debug/Exception.h"
#include "game/control/CharacterControl.h"
#include "game/control/MovementsFile.h"
#include "game/control/ThoughtsFile.h"
#include "io/VirtualFileMan.h"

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
    KeepFuzzerPathsAbsolute(argumentCount, arguments);
    std::string folder = (std::filesystem::temp_directory_path() / "corvelle-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    std::filesystem::current_path(folder);
    files = new Korvane::Core::VirtualFileMan();
    std::ofstream("m.xml", std::ios::binary) << Movements;
    movements = new MovementsFile(MovementsFile::Load(*files, u"./m.xml"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out("t.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    ThoughtsFile thoughts;
    try
    {
        thoughts = ThoughtsFile::Load(*files, u"./t.xml");
    }
    catch (Korvane::Debug::Exception* error)
    {
        delete error;
        return 0;
    }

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
