/*
 * Owns the OpenAL device and context and counts the audio sources handed out. Initialise copies
 * the settings and opens the device named by "DeviceName"; if the device, the context or making it
 * current fails, the handles opened so far are released and the game runs silent. After a
 * successful open, the source limit is measured by generating sources until OpenAL refuses.
 * CreateSource reserves a slot under sourceLock before generating a source, and ReturnSource gives
 * the slot back. Shutdown releases the context, then the device, and also runs from the
 * destructor.
 */
#include "platform/audio/AudioManager.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Assert.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "platform/audio/OpenAL.h"
#include "platform/audio/Source.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <cstdio>
#include <string>
#include <vector>

namespace Korvane::Audio
{

AudioManager::AudioManager() : settings(std::make_unique<Collections::KeyValues>("Audio")) {}

AudioManager::~AudioManager()
{
    if (opened)
        Shutdown();
}

void AudioManager::SetSettings(const Collections::KeyValues* newSettings)
{
    // Passing the tree already held does nothing; null gives an empty "Audio" tree, and any other
    // tree is cloned.
    if (newSettings == settings.get())
        return;
    settings.reset(newSettings ? newSettings->Clone() : new Collections::KeyValues("Audio"));
}

void AudioManager::Initialise(const Collections::KeyValues* newSettings)
{
    SetSettings(newSettings);
    Open();
}

void AudioManager::Open()
{
    // Marked open before any attempt, so after a silent failure the destructor still calls
    // Shutdown, which skips null handles.
    KORVANE_ASSERT(!opened);
    opened = true;
    const char* configured = settings->GetString("DeviceName", "");
    // A null setting becomes an empty name.
    std::string deviceName = configured ? configured : "";
    device = alcOpenDevice(deviceName.c_str());
    if (device == nullptr)
    {
        ReportSilence(("no sound device could be opened (\"" + deviceName + "\")").c_str());
        return;
    }
    context = alcCreateContext(static_cast<ALCdevice*>(device), nullptr);
    if (context == nullptr)
    {
        alcCloseDevice(static_cast<ALCdevice*>(device));
        device = nullptr;
        ReportSilence("the sound device refused to create a context");
        return;
    }
    if (!alcMakeContextCurrent(static_cast<ALCcontext*>(context)))
    {
        // Released in the reverse order of creation.
        alcDestroyContext(static_cast<ALCcontext*>(context));
        context = nullptr;
        alcCloseDevice(static_cast<ALCdevice*>(device));
        device = nullptr;
        ReportSilence("the sound context could not be made current");
        return;
    }
    alDistanceModel(AL_INVERSE_DISTANCE);
    CheckOpenALError();
    std::int32_t limit = MeasureSourceLimit();
    // The count is reset and the limit stored under sourceLock, the lock CreateSource checks them
    // with.
    Threads::Guard lock(sourceLock);
    sourcesInUse = 0;
    sourceLimit = limit;
}

void AudioManager::ReportSilence(const char* reason)
{
    std::fprintf(stderr, "Audio: %s; the game runs without sound.\n", reason);
}

std::int32_t AudioManager::MeasureSourceLimit()
{
    std::vector<ALuint> probes;
    probes.reserve(SourceProbeLimit);
    Threads::Guard lock(OpenALObjectLock());
    alGetError(); // a stale error would end the probe before it began
    // Stops at the first failing generation or at SourceProbeLimit: if the 33rd generation fails,
    // the limit is 32. All probes are then deleted again.
    while (std::int32_t(probes.size()) < SourceProbeLimit)
    {
        ALuint probe = 0;
        alGenSources(1, &probe);
        if (alGetError() != AL_NO_ERROR)
            break;
        probes.push_back(probe);
    }
    if (!probes.empty())
    {
        alDeleteSources(ALsizei(probes.size()), probes.data());
        CheckOpenALError();
    }
    return std::int32_t(probes.size());
}

void AudioManager::Shutdown()
{
    if (context != nullptr)
    {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context));
        context = nullptr;
    }
    if (device != nullptr)
    {
        alcCloseDevice(static_cast<ALCdevice*>(device));
        device = nullptr;
    }
    opened = false;
}

std::int32_t AudioManager::GetSourceLimit() const
{
    Threads::Guard lock(sourceLock);
    return sourceLimit;
}

std::int32_t AudioManager::GetSourcesInUse() const
{
    Threads::Guard lock(sourceLock);
    return sourcesInUse;
}

std::unique_ptr<Source> AudioManager::CreateSource()
{
    {
        Threads::Guard lock(sourceLock);
        // Example: with a limit of 32 and 32 in use, the request throws and the count stays 32.
        if (sourcesInUse >= sourceLimit)
            throw new Debug::Exception(u"Requested Audio source, but maximum was reached «" +
                                       Strings::FormatIntWide(sourceLimit));
        ++sourcesInUse;
    }
    // From here on the source gives its slot back when it is destroyed, also when the
    // generation below fails.
    std::unique_ptr<Source> source(new Source(*this));
    Threads::Guard lock(OpenALObjectLock());
    CheckOpenALError();
    ALuint name = 0;
    alGenSources(1, &name);
    CheckOpenALError();
    source->name = name;
    return source;
}

void AudioManager::ReturnSource()
{
    Threads::Guard lock(sourceLock);
    // Undoes the increment made in CreateSource.
    --sourcesInUse;
}

} // namespace Korvane::Audio
