// The process's signals: a fault raised anywhere ends the program with one line naming
// the signal and the phase, never silently; a hang-up becomes SIGTERM, the close request.
// Each case runs in a child process (death tests), so the handlers never touch the test
// program itself.

#include "platform/os/Signals.h"

#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace Korvane::Tests
{
namespace
{

using OS::ProgramPhase;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

void Fault(int number, ProgramPhase phase)
{
    OS::InstallFaultHandlers();
    OS::SetProgramPhase(phase);
    std::raise(number);
}

TEST(FaultSignalsDeathTest, AFaultEndsWithOneLineNamingTheSignalAndThePhase)
{
    if (Sanitized)
        GTEST_SKIP() << "sanitizer builds keep their own fault reports";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        int number;
        ProgramPhase phase;
        const char* line;
    } cases[] = {
        {SIGSEGV, ProgramPhase::Launch,
         "^Fatal: SIGSEGV \\(invalid memory access\\) during the launch; the program ends\\.\n$"},
        {SIGABRT, ProgramPhase::Frame,
         "^Fatal: SIGABRT \\(aborted\\) during the frame; the program ends\\.\n$"},
        {SIGBUS, ProgramPhase::Shutdown,
         "^Fatal: SIGBUS \\(bus error\\) during the shutdown; the program ends\\.\n$"},
        {SIGFPE, ProgramPhase::Frame, "SIGFPE"},
        {SIGILL, ProgramPhase::Frame, "SIGILL"},
    };
    for (const auto& example : cases)
    {
        SCOPED_TRACE(example.number);
        EXPECT_EXIT(Fault(example.number, example.phase),
                    testing::ExitedWithCode(128 + example.number), example.line);
    }
}

// A real invalid access, not a raised signal: the handler runs on its own stack.
TEST(FaultSignalsDeathTest, AStackOverflowIsReportedToo)
{
    if (Sanitized)
        GTEST_SKIP() << "sanitizer builds keep their own fault reports";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OS::InstallFaultHandlers();
            OS::SetProgramPhase(ProgramPhase::Frame);
            int depth = 0;
            std::function<void()> deeper = [&]
            {
                volatile char block[4096];
                block[0] = char(++depth);
                deeper();
                block[1] = block[0];
            };
            deeper();
        },
        testing::ExitedWithCode(128 + SIGSEGV), "SIGSEGV .* during the frame");
}

TEST(HangUpDeathTest, AHangUpIsATerminateRequest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_DFL);
            std::signal(SIGTERM, [](int) { std::_Exit(42); });
            OS::ForwardHangUpToTerminate();
            std::raise(SIGHUP);
            std::_Exit(0);
        },
        testing::ExitedWithCode(42), "");
}

} // namespace
} // namespace Korvane::Tests
