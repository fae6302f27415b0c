#pragma once
// Shared pieces of the font and dictionary tests: a scratch working folder per test
// (the file manager works relative to the working folder), the DejaVu faces of the
// system linked into it, and a check on thrown engine exceptions.

#include "core/debug/Exception.h"
#include "core/strings/String.h"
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

class TextScratchFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvelle-text-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        std::filesystem::current_path(scratch);
    }

    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }

    static void WriteFile(const std::string& path, const std::string& text)
    {
        const std::filesystem::path target(path);
        if (target.has_parent_path())
            std::filesystem::create_directories(target.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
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
    std::filesystem::path previous;
    std::filesystem::path scratch;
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

inline std::string Utf8(std::u16string_view text)
{
    return Strings::ToUtf8(text);
}

} // namespace Korvane::Tests
