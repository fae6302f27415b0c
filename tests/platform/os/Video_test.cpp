// The start of video, in a child process each (it happens once per process): a display
// that cannot be opened fails the start with a clear message instead of SDL's silent
// fall-back to a driver that shows nothing, unless that driver was asked for.

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "platform/os/Video.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// Starts video with DISPLAY and SDL_VIDEODRIVER as given (null: unset), prints the driver
// or the error's text and ends the process: 0 started, 3 failed.
[[noreturn]] void StartVideoAndExit(const char* display, const char* driver)
{
    setenv("DISPLAY", display, 1);
    if (driver)
        setenv("SDL_VIDEODRIVER", driver, 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    try
    {
        Korvane::OS::InitialiseVideo();
        std::fprintf(stderr, "[driver %s]\n", Korvane::OS::VideoDriverName().c_str());
        std::fflush(stderr);
        std::_Exit(0);
    }
    catch (Korvane::Debug::Exception* caught)
    {
        std::unique_ptr<Korvane::Debug::Exception> owned(caught);
        std::fprintf(stderr, "[error %s]\n", Korvane::Strings::ToUtf8(owned->GetMessage()).c_str());
        std::fflush(stderr);
        std::_Exit(3);
    }
}

class VideoDeathTest : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(VideoDeathTest, ADisplayThatCannotBeOpenedFailsTheStartUnlessNoScreenWasAskedFor)
{
    EXPECT_EXIT(StartVideoAndExit(":9417", nullptr), testing::ExitedWithCode(3),
                testing::HasSubstr("[error Cannot start the video system: the display \":9417\" "
                                   "cannot be opened"));
    EXPECT_EXIT(StartVideoAndExit(":9417", "offscreen"), testing::ExitedWithCode(0),
                testing::HasSubstr("[driver offscreen]"));
}

} // namespace
