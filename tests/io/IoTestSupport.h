#pragma once
// Shared pieces of the file-layer tests: a scratch working folder per test (the file
// manager works relative to the working folder) and checks on thrown engine exceptions.

#include "core/debug/Exception.h"
#include "core/strings/String.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace Korvane::Tests
{

// Makes a fresh folder under the system's temporary folder the working folder for the
// test's life (ctest runs tests as parallel processes: each gets its own folder).
class ScratchFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvelle-io-XXXXXX").string();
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

    static void WriteHostFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::path target(path);
        if (target.has_parent_path())
            std::filesystem::create_directories(target.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    static std::string ReadHostFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path previous;
    std::filesystem::path scratch;
};

// Runs `action`, expects an engine exception of type E with `message`, and returns its
// Describe() text (empty when the expectation failed).
template <typename E, typename Action>
std::u16string ExpectThrows(Action&& action, std::u16string_view message)
{
    try
    {
        action();
    }
    catch (Debug::Exception* thrown)
    {
        std::unique_ptr<Debug::Exception> owned(thrown);
        EXPECT_NE(dynamic_cast<E*>(thrown), nullptr) << thrown->TypeName();
        EXPECT_EQ(Strings::ToUtf8(thrown->GetMessage()), Strings::ToUtf8(message));
        return thrown->Describe();
    }
    ADD_FAILURE() << "nothing thrown, expected: " << Strings::ToUtf8(message);
    return {};
}

inline std::string Utf8(std::u16string_view text)
{
    return Strings::ToUtf8(text);
}

} // namespace Korvane::Tests
