/*
 * CheckOpenALError turns a pending alGetError code into a thrown exception. The object lock is a
 * function-local static, so it exists on first use from any file.
 */
#include "platform/audio/OpenAL.h"

#include "core/debug/Exception.h"
#include "core/strings/String.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace Korvane::Audio
{

void CheckOpenALError()
{
    ALenum code = alGetError();
    if (code != AL_NO_ERROR)
        throw new Debug::Exception(u"OpenAL failed «Error code: " + Strings::FormatIntWide(code) +
                                   u"»");
}

Threads::CriticalSection& OpenALObjectLock()
{
    // Built on the first call, thread-safely under C++11 rules, so its construction cannot race
    // with other static initialisers.
    static Threads::CriticalSection lock;
    return lock;
}

int OpenALFormatOf(std::uint8_t formatCode)
{
    switch (formatCode)
    {
    case 0:
        return AL_FORMAT_MONO8;
    case 1:
        return AL_FORMAT_MONO16;
    case 2:
        return AL_FORMAT_STEREO8;
    case 3:
        return AL_FORMAT_STEREO16;
    default:
        return -1;
    }
}

bool HasOpenALContext()
{
    return alcGetCurrentContext() != nullptr;
}

} // namespace Korvane::Audio
