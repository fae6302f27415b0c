#include "platform/audio/Source.h"

#include "core/debug/Assert.h"
#include "platform/audio/AudioManager.h"
#include "platform/audio/IBuffer.h"
#include "platform/audio/OpenAL.h"

#include <AL/al.h>

namespace Korvane::Audio
{

Source::Source(AudioManager& manager) : manager(manager) {}

Source::~Source()
{
    // A destructor cannot raise: OpenAL errors met while taking the source down are
    // cleared instead of being left for another caller's check.
    if (name != 0 && HasOpenALContext())
    {
        alSourceStop(name);
        // Stopped, or never started, a source lets go of its whole queue at once.
        alSourcei(name, AL_BUFFER, 0);
        for (const Entry& entry : queue)
        {
            if (entry.owned)
                alDeleteBuffers(1, &entry.buffer);
        }
        {
            Threads::Guard lock(OpenALObjectLock());
            alDeleteSources(1, &name);
        }
        alGetError();
    }
    manager.ReturnSource();
}

std::int32_t Source::State()
{
    ALint state = AL_INITIAL;
    alGetSourcei(name, AL_SOURCE_STATE, &state);
    CheckOpenALError();
    return state;
}

void Source::SetPosition(float x, float y, float z)
{
    alSource3f(name, AL_POSITION, x, y, z);
    CheckOpenALError();
}

void Source::SetGain(float newGain)
{
    if (newGain == gain)
        return;
    alSourcef(name, AL_GAIN, newGain);
    CheckOpenALError();
    gain = newGain;
}

void Source::SetPitch(float newPitch)
{
    if (newPitch == pitch)
        return;
    alSourcef(name, AL_PITCH, newPitch);
    CheckOpenALError();
    pitch = newPitch;
}

void Source::SetReferenceDistance(float distance)
{
    alSourcef(name, AL_REFERENCE_DISTANCE, distance);
    CheckOpenALError();
}

void Source::SetRolloff(float rolloff)
{
    alSourcef(name, AL_ROLLOFF_FACTOR, rolloff);
    CheckOpenALError();
}

std::int32_t Source::GetSampleOffset()
{
    ALint offset = 0;
    alGetSourcei(name, AL_SAMPLE_OFFSET, &offset);
    CheckOpenALError();
    return offset;
}

bool Source::IsPlaying()
{
    return State() == AL_PLAYING;
}

std::int32_t Source::PendingBuffers()
{
    ALint processed = 0;
    alGetSourcei(name, AL_BUFFERS_PROCESSED, &processed);
    CheckOpenALError();
    return queuedCount - processed;
}

void Source::Play()
{
    if (PendingBuffers() > 0)
    {
        alSourcePlay(name);
        CheckOpenALError();
    }
    playing = true;
}

void Source::Restart()
{
    alSourceRewind(name);
    CheckOpenALError();
    Play();
}

void Source::Pause()
{
    alSourcePause(name);
    CheckOpenALError();
}

void Source::Stop()
{
    alSourceStop(name);
    CheckOpenALError();
    playing = false;
}

void Source::Queue(IBuffer* buffer, bool owned)
{
    KORVANE_ASSERT(buffer != nullptr);
    ALuint bufferName = buffer->GetALBuffer();
    alSourceQueueBuffers(name, 1, &bufferName);
    CheckOpenALError();
    queue.push_back({bufferName, owned});
    ++queuedCount;

    if (!playing)
        return;
    std::int32_t state = State();
    if (state == AL_PLAYING)
        return;
    if (state == AL_STOPPED)
    {
        // OpenAL counts every buffer of a stopped source as processed, the new one too,
        // and would play the queue from its start: drop what already played and rewind,
        // so that the new buffer is pending and plays next.
        DropPlayedBeforeNewest();
        alSourceRewind(name);
        CheckOpenALError();
    }
    Play();
    ++restarts;
}

void Source::DropOldest()
{
    ALuint oldest = queue.front().buffer;
    alSourceUnqueueBuffers(name, 1, &oldest);
    CheckOpenALError();
    if (queue.front().owned)
    {
        alDeleteBuffers(1, &oldest);
        CheckOpenALError();
    }
    queue.pop_front();
}

void Source::DropPlayedBeforeNewest()
{
    while (queue.size() > 1)
    {
        --queuedCount;
        ALint size = 0;
        alGetBufferi(queue.front().buffer, AL_SIZE, &size);
        CheckOpenALError();
        DropOldest();
        releasedEarly += size;
    }
}

std::int32_t Source::ReleaseProcessed()
{
    ALint processed = 0;
    alGetSourcei(name, AL_BUFFERS_PROCESSED, &processed);
    CheckOpenALError();
    std::int32_t count = std::int32_t(queue.size()) + processed - queuedCount;
    std::int32_t bytes = releasedEarly;
    releasedEarly = 0;
    for (; count > 0 && !queue.empty(); --count)
    {
        --queuedCount;
        ALint size = 0;
        alGetBufferi(queue.front().buffer, AL_SIZE, &size);
        CheckOpenALError();
        DropOldest();
        bytes += size;
    }
    return bytes;
}

void Source::UnqueueAll()
{
    if (queue.empty())
        return;
    if (State() == AL_INITIAL)
    {
        // A source that never started keeps its buffers pending even after a stop, and
        // OpenAL refuses to unqueue them one by one; it lets go of the whole queue at once.
        alSourcei(name, AL_BUFFER, 0);
        CheckOpenALError();
        while (!queue.empty())
        {
            --queuedCount;
            if (queue.front().owned)
            {
                alDeleteBuffers(1, &queue.front().buffer);
                CheckOpenALError();
            }
            queue.pop_front();
        }
        return;
    }
    while (!queue.empty())
    {
        --queuedCount;
        DropOldest();
    }
}

} // namespace Korvane::Audio
