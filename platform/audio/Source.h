#pragma once
// One OpenAL source for its whole life, with the queue of OpenAL buffers it plays, so a
// sound can be played whole or streamed chunk by chunk. Sources come from the audio
// manager, which counts them against the device's limit; destroying one gives its slot
// back. A source is used by one thread at a time, and must be destroyed before the
// audio manager that made it.
//
// The queue mirrors OpenAL's: the oldest buffer first, each with a flag telling whether
// the source owns (and so deletes) the OpenAL buffer once it leaves the queue. Every
// OpenAL call is followed by the layer's error check.
//
// A streaming owner keeps a few short buffers queued; when it is too slow, the source
// runs dry and OpenAL stops it. The next Queue then restarts it with the new buffer
// (and counts a restart), after taking the buffers that already played off the queue
// so that they are neither played again nor lost to ReleaseProcessed's count.

#include <cstdint>
#include <deque>

namespace Korvane::Audio
{

class AudioManager;
class IBuffer;

class Source
{
public:
    virtual ~Source();

    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    void SetPosition(float x, float y, float z);
    // Gain and pitch are sent only when they differ from the value last sent.
    void SetGain(float gain);
    void SetPitch(float pitch);
    void SetReferenceDistance(float distance);
    void SetRolloff(float rolloff);

    std::int32_t GetSampleOffset();
    bool IsPlaying();
    // Buffers queued that have not finished playing.
    std::int32_t PendingBuffers();

    // Starts OpenAL only when something is pending; the owner wants playback either way.
    void Play();
    // Back to the start of the queue, then Play.
    void Restart();
    void Pause();
    void Stop();

    void Queue(IBuffer* buffer, bool owned);
    // Takes the buffers that finished playing off the queue and returns their bytes.
    std::int32_t ReleaseProcessed();
    // Takes every buffer off the queue. OpenAL refuses this for buffers still pending
    // on a playing or paused source: stop it first.
    void UnqueueAll();

    std::uint32_t GetALSource() const { return name; }
    std::int32_t GetQueuedCount() const { return queuedCount; }
    bool IsPlayRequested() const { return playing; }
    std::int32_t GetRestarts() const { return restarts; }

private:
    friend class AudioManager;

    struct Entry
    {
        std::uint32_t buffer;
        bool owned;
    };

    explicit Source(AudioManager& manager);

    std::int32_t State();
    // Unqueues the oldest entry, deleting its OpenAL buffer when owned.
    void DropOldest();
    // Takes every entry but the newest off a source that ran dry.
    void DropPlayedBeforeNewest();

    AudioManager& manager;
    std::uint32_t name = 0;
    std::deque<Entry> queue;
    std::int32_t queuedCount = 0;
    bool playing = false;
    std::int32_t restarts = 0;
    float pitch = 1.0f;
    float gain = 1.0f;
    // Bytes of buffers taken off early by a restart, counted by the next ReleaseProcessed.
    std::int32_t releasedEarly = 0;
};

} // namespace Korvane::Audio
