#pragma once
// Shared pieces of the font and dictionary tests: the file layer's scratch working
// folder, the DejaVu faces of the system linked into it, and a check on thrown engine
// exceptions.

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/IoTestSupport.h"
#include "io/VirtualFileMan.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace Korvane::Tests
{

inline const std::filesystem::path SystemFonts = "/usr/share/fonts/truetype/dejavu";

// The file layer's scratch working folder, with XML and font helpers.
class TextScratchFolder : public ScratchFolder
{
protected:
    static void WriteFile(const std::string& path, const std::string& text)
    {
        WriteHostFile(path, text);
    }

    // An XML file with the declaration line the reader requires.
    static void WriteXml(const std::string& path, const std::string& body)
    {
        WriteFile(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body);
    }

    // Links a system DejaVu face (e.g. "DejaVuSans.ttf") into `folder`.
    static void LinkFont(const std::string& folder, const std::string& name)
    {
        std::filesystem::create_directories(folder);
        std::filesystem::create_symlink(SystemFonts / name, std::filesystem::path(folder) / name);
    }

    Core::VirtualFileMan files;
};

// Runs `action` and returns the thrown engine exception (null, with a test failure, when
// nothing was thrown).
template <typename Action> std::unique_ptr<Debug::Exception> Thrown(Action&& action)
{
    try
    {
        action();
    }
    catch (Debug::Exception* thrown)
    {
        return std::unique_ptr<Debug::Exception>(thrown);
    }
    ADD_FAILURE() << "nothing thrown";
    return nullptr;
}

} // namespace Korvane::Tests
