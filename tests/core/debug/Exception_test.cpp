/*
 * Tests the exception type, whose Describe output puts each message under a header with an
 * optional file and line, and whose wrappers chain to a cause. Exceptions are thrown as heap
 * pointers, and deleting the outermost one must free the whole chain. Each exception records the
 * thread that built it. The assertion tests check the framed text MakeAssertionText builds and
 * that a failing KORVANE_ASSERT throws that text as a heap WString.
 */
#include "core/debug/Assert.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

using Korvane::Debug::Exception;
using Korvane::Strings::WString;

namespace
{

TEST(Exceptions, DescribeTexts)
{
    const struct
    {
        const char16_t* message;
        const char* file;
        int line;
        const char16_t* expected;
    } cases[] = {
        {u"Out of memory", nullptr, 0, u"- <Exception>:\n  Out of memory"},
        {u"Out of memory", "core/Root.cpp", 0, u"- <Exception>:\n  Out of memory"},
        {u"Bad «x»", "core/Root.cpp", 57, u"- <Exception>:\nIn core/Root.cpp, l. 57\n  Bad «x»"},
        {u"", "F", -3, u"- <Exception>:\nIn F, l. -3\n  "},
    };
    for (const auto& c : cases)
    {
        const Exception exception(c.message, c.file, c.line);
        EXPECT_EQ(exception.Describe(), c.expected);
        EXPECT_EQ(exception.GetMessage(), c.message);
    }
    // With no file given, GetFile returns a placeholder text rather than null.
    EXPECT_STREQ(Exception(u"x").GetFile(), "No file info");
    EXPECT_EQ(Exception(u"x").GetLine(), 0);
    EXPECT_STREQ(Exception(u"x").TypeName(), "Exception");
}

TEST(Exceptions, WrappersReadFromTheOutermostContextToTheCause)
{
    try
    {
        try
        {
            // The catcher receives a raw pointer and becomes its owner, which is why the outer
            // handler wraps it in unique_ptr.
            throw new Exception(u"File missing", "io/Pack.cpp", 12);
        }
        catch (Exception* cause)
        {
            // The wrapper holds the cause; Describe prints the outer text, a blank line, then the
            // cause's own description.
            throw new Exception(u"Loading scene", cause);
        }
    }
    catch (Exception* caught)
    {
        const std::unique_ptr<Exception> outer(caught);
        EXPECT_EQ(outer->Describe(), u"- <Exception>:\n  Loading scene\n\n"
                                     u"- <Exception>:\nIn io/Pack.cpp, l. 12\n  File missing");
        ASSERT_NE(outer->Inner(), nullptr);
        EXPECT_EQ(outer->Inner()->GetMessage(), u"File missing");
        EXPECT_STREQ(outer->GetFile(), "No file info");
    }
    EXPECT_EQ(Exception::DescribeOrEmpty(nullptr), u"");
}

TEST(Exceptions, DeletingAWrapperDeletesTheChain)
{
    struct Counted : Exception
    {
        Counted(int& alive, Exception* inner) : Exception(u"counted", inner), alive(alive)
        {
            ++alive;
        }
        ~Counted() override { --alive; }
        int& alive;
    };
    int alive = 0;
    // Each Counted constructor adds one and each destructor subtracts one, so reaching 0 after
    // deleting only the outermost shows every inner link was deleted too.
    delete new Counted(alive, new Counted(alive, new Counted(alive, nullptr)));
    EXPECT_EQ(alive, 0);
}

TEST(Exceptions, RecordTheConstructingThread)
{
    const Exception here(u"here");
    const Exception alsoHere(u"also here");
    std::uint32_t there = 0;
    // The exception is built inside the thread, so its id must differ from the two built here.
    std::thread([&there] { there = Exception(u"there").GetThreadId(); }).join();
    EXPECT_EQ(here.GetThreadId(), alsoHere.GetThreadId());
    EXPECT_NE(here.GetThreadId(), there);
}

// Only the text after the last '/' or '\\' is shown, and a trailing separator leaves an empty
// name.
TEST(Assertions, FrameTheFileNameLineAndCondition)
{
    const struct
    {
        const char* file;
        const char16_t* shownFile;
    } cases[] = {
        {"/home/build/corvelle/core/Root.cpp", u"Root.cpp"},
        {"C:\\Source\\Korvane\\Root.cpp", u"Root.cpp"},
        {"mixed/path\\Root.cpp", u"Root.cpp"},
        {"Root.cpp", u"Root.cpp"},
        {"trailing/", u""},
    };
    for (const auto& c : cases)
    {
        const std::unique_ptr<WString> text(
            Korvane::Debug::MakeAssertionText(c.file, 42, "count > 0"));
        EXPECT_EQ(text->ToStd(), std::u16string(u"|------------------------\n| ") + c.shownFile +
                                     u"\n|   line 42\n|------------------------\n\n"
                                     u"Fatal Assertion failed:\n Assert(count > 0);")
            << c.file;
    }
}

TEST(Assertions, FailedConditionThrowsTheFramedText)
{
    const int count = 0;
    // 120 + 3 = 123, the line of the KORVANE_ASSERT, which the thrown text must report.
    const int line = __LINE__ + 3;
    try
    {
        // The string literal is always true, so only count > 0 decides; the text quotes the whole
        // expression as written.
        KORVANE_ASSERT(count > 0 && "needs items");
        FAIL() << "the assertion did not throw";
    }
    catch (WString* thrown)
    {
        const std::unique_ptr<WString> text(thrown);
        const std::u16string expectedStart =
            u"|------------------------\n| Exception_test.cpp\n|   line " +
            Korvane::Strings::FormatIntWide(line) + u"\n";
        EXPECT_EQ(text->ToStd().rfind(expectedStart, 0), 0u)
            << Korvane::Strings::ToUtf8(text->GetView());
        EXPECT_NE(text->ToStd().find(u" Assert(count > 0 && \"needs items\");"),
                  std::u16string::npos);
    }
    EXPECT_NO_THROW(KORVANE_ASSERT(count == 0));
}

} // namespace
