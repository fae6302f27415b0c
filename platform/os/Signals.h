#pragma once
// What the process does with the signals the system may send it.
//
// Hang-up (SIGHUP: the terminal closed, the user logged out) is a close request like
// SIGTERM, which the event system turns into WM_CLOSE for every window: the hang-up
// handler only raises SIGTERM, so both take the same orderly way out.
//
// Fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) are the last resort against
// a silent death, most often inside a library that ran out of memory: the handler
// writes one line naming the signal and the program's phase (launch, frame, shutdown)
// to standard error and ends the process with status 128 + the signal number. It calls
// nothing but write(2) and _exit(2); its texts are fixed and the phase is one atomic.

namespace Korvane::OS
{

enum class ProgramPhase : int
{
    Launch = 0,
    Frame = 1,
    Shutdown = 2,
};

// Installs the fault handlers (on an alternate stack for the calling thread, so that a
// stack overflow is reported too). Sanitizer builds keep their own reports instead.
void InstallFaultHandlers();
void SetProgramPhase(ProgramPhase phase);

// Makes SIGHUP raise SIGTERM, unless something else handles SIGHUP already.
void ForwardHangUpToTerminate();

} // namespace Korvane::OS
