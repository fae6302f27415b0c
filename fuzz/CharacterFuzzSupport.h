#pragma once
// What the character control's fuzz targets share: a scratch working folder with a file
// manager over it, the input written to a file there and read by one of the control's
// readers, and an output that plays, fades and triggers nothing.

#include "FuzzWorkingFolder.h"
#include "core/debug/Exception.h"
#include "game/control/CharacterControl.h"
#include "io/VirtualFileMan.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace CharacterFuzz
{

class NoOutput : public Corvel::Worlds::CharacterControl::Output
{
public:
    void CrossFadeCharacter(Corvel::Worlds::Gesture&, float) override {}
    void CrossFadeExtra(Corvel::Worlds::GestureExtra&, bool, float) override {}
    void SendTrigger(std::u16string_view, std::string_view, std::u16string_view) override {}
    ISoundBuffer* RequestSound(std::u16string_view) override { return nullptr; }
    void PlayVoice(ISoundBuffer*) override {}
};

// Called from LLVMFuzzerInitialize: makes a new scratch folder the working folder (the
// fuzzer's paths kept absolute) and returns a file manager over it, kept for the run.
inline Korvane::Core::VirtualFileMan* EnterScratchFolder(int* argumentCount, char*** arguments)
{
    KeepFuzzerPathsAbsolute(argumentCount, arguments);
    std::string folder = (std::filesystem::temp_directory_path() / "corvelle-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    std::filesystem::current_path(folder);
    return new Korvane::Core::VirtualFileMan();
}

// Writes the input to the file `name` of the working folder and reads it with the
// reader `File::Load`; false when the reader refused it with an engine exception.
template <typename File>
bool LoadInput(Korvane::Core::VirtualFileMan& files, const char* name, std::u16string_view path,
               const std::uint8_t* data, std::size_t size, File& file)
{
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    try
    {
        file = File::Load(files, path);
    }
    catch (Korvane::Debug::Exception* error)
    {
        delete error;
        return false;
    }
    return true;
}

} // namespace CharacterFuzz
