#pragma once
// What every OpenAL call of the audio layer shares: the error check made after each
// call, the process-wide lock around source generation and deletion, and the mapping
// of the readers' format codes to OpenAL buffer formats.

#include "core/threading/CriticalSection.h"

#include <cstdint>

namespace Korvane::Audio
{

// Reads OpenAL's error state and raises "OpenAL failed «Error code: N»" when it holds
// an error. The state belongs to the one context, so a check may also report an error
// left by another thread's call.
void CheckOpenALError();

// Serialises every generation and deletion of OpenAL sources.
Threads::CriticalSection& OpenALObjectLock();

// AL_FORMAT_MONO8, _MONO16, _STEREO8, _STEREO16 for the format codes 0 to 3; -1 (which
// OpenAL rejects) for every other code.
int OpenALFormatOf(std::uint8_t formatCode);

// Whether an OpenAL context is current: false before the audio manager has opened a
// device, after it has shut down, and for the whole run on a machine without sound.
bool HasOpenALContext();

} // namespace Korvane::Audio
