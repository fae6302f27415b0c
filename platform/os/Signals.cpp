/*
 * Sets up signal handling for the process. Fault signals print a fixed one-line report naming the
 * signal and the phase last set by SetProgramPhase, then exit with status 128 + the signal number.
 * SIGHUP, when it is at its default action, is turned into SIGTERM.
 */
#include "platform/os/Signals.h"

#include <atomic>
#include <csignal>
#include <signal.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVELLE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORVELLE_SANITIZED 1
#endif
#endif

namespace Korvane::OS
{

namespace
{

std::atomic<int> currentPhase{int(ProgramPhase::Launch)};
// The handler may only read an atomic that is lock-free.
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

struct FaultSignal
{
    int number;
    const char* name;
};

constexpr FaultSignal FaultSignals[] = {
    {SIGSEGV, "SIGSEGV (invalid memory access)"},
    {SIGBUS, "SIGBUS (bus error)"},
    {SIGFPE, "SIGFPE (arithmetic fault)"},
    {SIGILL, "SIGILL (illegal instruction)"},
    {SIGABRT, "SIGABRT (aborted)"},
};

constexpr const char* PhaseNames[] = {"launch", "frame", "shutdown"};

// Counts the length itself and loops over partial writes, giving up on any error.
void Write(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    while (length > 0)
    {
        ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= std::size_t(written);
    }
}

void OnFault(int number)
{
    const char* name = "a fault signal";
    for (const FaultSignal& fault : FaultSignals)
        if (fault.number == number)
            name = fault.name;
    int phase = currentPhase.load(std::memory_order_relaxed);
    // An out-of-range phase is reported as launch rather than indexing past PhaseNames.
    if (phase < 0 || phase > 2)
        phase = 0;
    Write("Fatal: ");
    Write(name);
    Write(" during the ");
    Write(PhaseNames[phase]);
    // Where SIGSEGV is 11, the exit status is 139.
    Write("; the program ends.\n");
    ::_exit(128 + number);
}

// Raising SIGTERM sends the hang-up down the same path as a terminate request.
void OnHangUp(int)
{
    ::raise(SIGTERM);
}

} // namespace

void InstallFaultHandlers()
{
#ifndef CORVELLE_SANITIZED
    // A stack overflow leaves no stack to run the handler on: give it its own.
    static char alternateStack[64 * 1024];
    // The alternate stack is registered for the calling thread only.
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action
    {
    };
    action.sa_handler = OnFault;
    sigemptyset(&action.sa_mask);
    // One report: a second fault while reporting ends the process the default way.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (const FaultSignal& fault : FaultSignals)
        ::sigaction(fault.number, &action, nullptr);
#endif
}

void SetProgramPhase(ProgramPhase phase)
{
    currentPhase.store(int(phase), std::memory_order_relaxed);
}

void ForwardHangUpToTerminate()
{
    struct sigaction current
    {
    };
    // A SIGHUP that is already ignored or handled is left as it is.
    if (::sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction action
    {
    };
    action.sa_handler = OnHangUp;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the hang-up resume.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &action, nullptr);
}

} // namespace Korvane::OS
