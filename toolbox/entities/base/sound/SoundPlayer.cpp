#include "toolbox/entities/base/sound/SoundPlayer.h"

#include "core/strings/String.h"
#include "platform/audio/Buffer.h"
#include "platform/audio/IBuffer.h"
#include "platform/audio/Source.h"
#include "toolbox/entities/base/resources/IResource.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/sound/SoundBuffer.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/ISoundBuffer.h"

#include <algorithm>
#include <cmath>

namespace Toolbox::Entities::Base
{

SoundPlayer::SoundPlayer(ResourceMan* manager) : manager(manager) {}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::SetSource(Korvane::Audio::Source* newSource)
{
    if (source)
    {
        source->Stop();
        source->UnqueueAll();
    }
    source = newSource;
}

Korvane::Audio::Source* SoundPlayer::GetSource()
{
    return source;
}

bool SoundPlayer::HasSource()
{
    return source != nullptr;
}

void SoundPlayer::PlaySound(ISoundBuffer* sound)
{
    Reset();
    Enqueue(sound);
}

void SoundPlayer::Enqueue(ISoundBuffer* sound)
{
    if (!sound)
        return;
    if (!current)
        current = sound;
    else
        queue.push_back(sound);
    sound->Acquire(false);
}

void SoundPlayer::Reset()
{
    Stop();
    for (ISoundBuffer* sound : queue)
        sound->Release();
    queue.clear();
    if (current)
        current->Release();
    current = nullptr;
    ReplaceChunk(nullptr, false);
}

std::int32_t SoundPlayer::GetQueueLength()
{
    return std::int32_t(queue.size());
}

void SoundPlayer::SetPriority(float value)
{
    priority = value;
}

void SoundPlayer::SetGain(float value)
{
    gain = value;
}

void SoundPlayer::SetPitch(float value)
{
    pitch = value;
}

void SoundPlayer::SetPosition(float x, float y, float z)
{
    position[0] = x;
    position[1] = y;
    position[2] = z;
}

void SoundPlayer::GetPosition(float& x, float& y, float& z) const
{
    x = position[0];
    y = position[1];
    z = position[2];
}

void SoundPlayer::SetReferenceDistance(float distance)
{
    referenceDistance = distance;
}

void SoundPlayer::SetRolloff(float value)
{
    rolloff = value;
}

float SoundPlayer::GetPriority()
{
    return registeredPriority;
}

float SoundPlayer::GetClock()
{
    return clock;
}

void SoundPlayer::Play(std::int32_t count)
{
    stopRequested = true;
    playsLeft = count;
    playing = false;
}

void SoundPlayer::Stop()
{
    clock = 0.0f;
    stopRequested = true;
    playing = false;
    playsLeft = 0;
    playedBytes = releasedBytes = queuedBytes = 0;
}

void SoundPlayer::CancelRepeats()
{
    playsLeft = 0;
}

bool SoundPlayer::IsActive()
{
    return playsLeft != 0 || playing;
}

void SoundPlayer::Delete()
{
    // The source stays with the player until the manager takes it back below.
    if (source)
    {
        source->Stop();
        source->UnqueueAll();
    }
    // The entity normally empties its players first; whatever is left is released here
    // so no sound buffer outlives its last user.
    Reset();
    if (registered)
    {
        manager->UnregisterSoundPlayer(this);
        registered = false;
    }
    source = nullptr;
    delete this;
}

void SoundPlayer::ReplaceChunk(Korvane::Audio::IBuffer* next, bool borrowed)
{
    // An owned chunk's OpenAL buffers belong to the source they were queued on; only the
    // reader and the object go here.
    if (chunk && !chunkBorrowed)
    {
        chunk->Close();
        delete chunk;
    }
    chunk = next;
    chunkBorrowed = borrowed;
}

std::int32_t SoundPlayer::FrameBytes() const
{
    auto* buffer = dynamic_cast<Korvane::Audio::Buffer*>(chunk);
    if (!buffer || !buffer->GetReader())
        return 1;
    std::int32_t bytes =
        buffer->GetReader()->GetBitsPerSample() / 8 * buffer->GetReader()->GetChannels();
    return bytes > 0 ? bytes : 1;
}

void SoundPlayer::SkipFailedSounds()
{
    // A sound that failed to load has nothing to play: the player goes on with the next
    // one, and the failure is told once per sound buffer.
    while (current && current->HasFailed())
    {
        if (auto* buffer = dynamic_cast<SoundBuffer*>(current))
            buffer->ReportFailureOnce();
        current->Release();
        current = nullptr;
        if (!queue.empty())
        {
            current = queue.front();
            queue.pop_front();
        }
    }
}

bool SoundPlayer::CurrentSoundReady()
{
    SkipFailedSounds();
    // A sound still loading waits: the player starts it once it is there.
    return current && current->IsLoaded() && current->GetBuffer();
}

void SoundPlayer::Update(Interfaces::FrameInfo* frameInfo)
{
    float seconds = frameInfo ? frameInfo->GetRealFrameTime() : 0.0f;

    // 1. A stop (or a new Play) takes effect.
    if (stopRequested)
    {
        clock = 0.0f;
        playedBytes = releasedBytes = queuedBytes = 0;
        playing = false;
        resyncNeeded = false;
        if (source)
        {
            source->Stop();
            source->UnqueueAll();
        }
        stopRequested = false;
    }

    // 2. Start the current sound, or give the source back when there is nothing to play.
    bool justStarted = false;
    if (!playing)
    {
        if (playsLeft != 0 && CurrentSoundReady())
        {
            clock = 0.0f;
            playedBytes = releasedBytes = 0;
            --playsLeft;
            playing = true;
            resyncNeeded = false;
            ReplaceChunk(current->GetBuffer(), true);
            queuedBytes = 0;
            justStarted = true;
        }
        if (!playing)
        {
            // Idle players leave the active list, so their source goes to a waiting
            // player or back to the pool.
            if (registered)
            {
                manager->UnregisterSoundPlayer(this);
                registered = false;
            }
            return;
        }
    }

    // 3. Registration, and re-arbitration when the priority changed.
    if (!registered)
    {
        registeredPriority = priority;
        manager->AddSoundPlayer(this);
        registered = true;
    }
    else if (registeredPriority != priority)
    {
        registeredPriority = priority;
        manager->RegisterSoundPlayer(this);
    }

    // 4. The clock.
    clock += seconds * pitch;
    float length = current->GetLength();
    if (clock >= length)
    {
        if (playsLeft != 0)
        {
            // The clock runs into the next play before the stream has queued it (no
            // source, or one that ran dry): the repeat starts here, and a source joins
            // it where the clock says.
            clock -= length;
            --playsLeft;
            resyncNeeded = true;
            if (source)
            {
                source->Stop();
                source->UnqueueAll();
            }
        }
        else if (queue.empty())
        {
            clock = 0.0f;
            playing = false;
        }
    }

    // 5. Pitch 0 pauses.
    if (pitch == 0.0f)
    {
        if (!paused && source)
            source->Pause();
        paused = true;
        return;
    }

    // 6. Waiting for a source: join in later where the clock says.
    if (!source)
    {
        resyncNeeded = true;
        return;
    }

    // 7. The source follows the player's settings.
    source->SetPosition(position[0], position[1], position[2]);
    source->SetGain(gain);
    source->SetPitch(pitch);
    source->SetReferenceDistance(referenceDistance);
    source->SetRolloff(rolloff);
    if (paused && !resyncNeeded)
        source->Play();
    paused = false;
    if (justStarted)
    {
        Korvane::Audio::IBuffer* resident = chunk;
        std::int32_t residentBytes = resident->GetTotalBytes() - resident->GetRemainingBytes();
        source->Queue(resident, false);
        queuedBytes = residentBytes;
        source->Restart();
    }

    // 8. A source that came late plays from the clock's position.
    if (resyncNeeded)
        Resync();

    // 9. Streaming.
    if (chunk && source->PendingBuffers() < 2)
        Stream(frameInfo);

    // 10. Finished buffers go.
    releasedBytes += source->ReleaseProcessed();

    // 11. Endless stays endless.
    if (playsLeft < 0)
        playsLeft = -1;
}

void SoundPlayer::Resync()
{
    if (!chunk)
        ReplaceChunk(current->GetBuffer(), true);
    resyncNeeded = false;
    std::int32_t byteRate = chunk->GetByteRate();
    std::int32_t frameBytes = FrameBytes();
    std::int32_t total = chunk->GetTotalBytes();
    // One second of audio from the clock's position, in whole frames and never past the
    // end of the sound: a clock near the end leaves less than a second to cut.
    std::int64_t offset = std::llround(double(byteRate) * double(clock));
    offset = std::clamp<std::int64_t>(offset, 0, total);
    offset -= offset % frameBytes;
    std::int32_t bytes = std::min<std::int32_t>(byteRate, total - std::int32_t(offset));
    bytes -= bytes % frameBytes;
    releasedBytes = std::int32_t(offset);
    queuedBytes = std::int32_t(offset);
    if (bytes <= 0)
    {
        // Nothing left to cut at the clock's position: the next sound or repeat follows.
        MoveOn();
        if (source->PendingBuffers() > 0)
            source->Restart();
        return;
    }
    if (chunkBorrowed)
        ReplaceChunk(chunk->TakeChunkAt(std::int32_t(offset), bytes, true).release(), false);
    else
        chunk->FillAt(std::int32_t(offset), bytes, false);
    QueueChunk(true, bytes);
    source->Restart();
}

void SoundPlayer::Stream(Interfaces::FrameInfo* frameInfo)
{
    float seconds = frameInfo ? frameInfo->GetRealFrameTime() : 0.0f;
    std::int32_t byteRate = chunk->GetByteRate();
    if (byteRate > 0)
    {
        // a. The clock follows what the source has really played.
        playedBytes = releasedBytes + source->GetSampleOffset() * FrameBytes();
        clock = float(playedBytes) / float(byteRate) + seconds * pitch;
    }

    // b. Half a second, or all that is left when less than three quarters remain.
    std::int32_t frameBytes = FrameBytes();
    std::int32_t left = chunk->GetRemainingBytes();
    left -= left % frameBytes;
    std::int32_t size = byteRate / 2;
    if (left < byteRate / 4 + byteRate / 2)
        size = left;
    size -= size % frameBytes;

    // c. This sound's data is all queued.
    if (size <= 0)
    {
        MoveOn();
        return;
    }

    // d. The next chunk, from the player's own reader.
    if (chunkBorrowed)
        ReplaceChunk(chunk->TakeChunk(size, true).release(), false);
    else
        chunk->Fill(size, false);
    QueueChunk(true, size);
}

void SoundPlayer::MoveOn()
{
    ReplaceChunk(nullptr, false);
    // Bytes of the play just finished that are still pending play before the next one.
    std::int32_t pending = queuedBytes - releasedBytes;
    while (!queue.empty())
    {
        ISoundBuffer* next = queue.front();
        queue.pop_front();
        if (!next->IsLoaded() || !next->GetBuffer())
        {
            // A queued sound that failed (or is not there yet) is dropped rather than
            // stalling the queue behind it.
            if (auto* buffer = dynamic_cast<SoundBuffer*>(next); buffer && next->HasFailed())
                buffer->ReportFailureOnce();
            next->Release();
            continue;
        }
        clock -= current->GetLength();
        current->Release();
        current = next;
        StartQueuedPlay(pending);
        return;
    }
    if (playsLeft != 0)
    {
        --playsLeft;
        clock -= current->GetLength();
        StartQueuedPlay(pending);
    }
}

void SoundPlayer::StartQueuedPlay(std::int32_t pending)
{
    ReplaceChunk(current->GetBuffer(), true);
    playedBytes = 0;
    releasedBytes = -pending;
    queuedBytes = 0;
    QueueChunk(false, chunk->GetTotalBytes() - chunk->GetRemainingBytes());
}

void SoundPlayer::QueueChunk(bool owned, std::int32_t bytes)
{
    source->Queue(chunk, owned);
    queuedBytes += bytes;
}

} // namespace Toolbox::Entities::Base
