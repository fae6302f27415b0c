#pragma once
// Plays a queue of sound buffers on one OpenAL source: each sound starts with its
// resident chunk (the sound buffer's own OpenAL buffer, never deleted by the source)
// and continues, half a second at a time, from a private clone of its reader, at most
// two chunks ahead. A sound may be repeated a number of times (or for ever) before the
// next queued sound follows.
//
// Players do not own sources: they borrow one from the resource manager's pool while
// they have something to play, and give it back at the first update after they fall
// idle. When there are more active players than sources, players of higher priority
// take the sources of lower ones. A player keeps its own clock, advanced by the frame's
// unscaled time times its pitch, so a player that gets its source late joins in where
// its clock says; the clock, not the source, decides when a sound is over.
//
// Lifetime: created by the resource manager's CreateSoundPlayer and owned by the entity
// that asked for it, which frees it with Delete. Every operation runs in the frame task;
// the manager calls SetSource under its lock during arbitration.

#include <cstdint>
#include <deque>

namespace Korvane::Audio
{
class IBuffer;
class Source;
} // namespace Korvane::Audio

namespace Toolbox::Entities::Interfaces
{
class FrameInfo;
class ISoundBuffer;
} // namespace Toolbox::Entities::Interfaces

namespace Toolbox::Entities::Base
{

class ResourceMan;

class SoundPlayer
{
public:
    using ISoundBuffer = Interfaces::ISoundBuffer;

    explicit SoundPlayer(ResourceMan* manager);

    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Stops the old source and takes everything off it, then keeps the new one (or none).
    virtual void SetSource(Korvane::Audio::Source* source);
    virtual Korvane::Audio::Source* GetSource();
    virtual bool HasSource();
    // Players are always deleted by their entity, never by the manager.
    virtual bool DeletesOnUnregister() { return false; }
    // Once per frame: starts, stops, registers, streams and keeps the clock.
    virtual void Update(Interfaces::FrameInfo* frameInfo);
    // Reset, then Enqueue.
    virtual void PlaySound(ISoundBuffer* sound);
    // Null is ignored. The first sound becomes current, the others wait in the queue;
    // each is acquired once (and released when dropped).
    virtual void Enqueue(ISoundBuffer* sound);
    // Stop, and drop (release) every sound.
    virtual void Reset();
    virtual std::int32_t GetQueueLength();
    virtual void SetPriority(float priority);
    virtual void SetGain(float gain);
    // Also the speed of the clock; 0 pauses the source.
    virtual void SetPitch(float pitch);
    // In listener space.
    virtual void SetPosition(float x, float y, float z);
    virtual void SetReferenceDistance(float distance);
    virtual void SetRolloff(float rolloff);
    // The priority the player is sorted under in the manager's active list.
    virtual float GetPriority();
    // Seconds played of the current sound.
    virtual float GetClock();
    // Starts the current sound `count` times (−1: for ever) at the next update.
    virtual void Play(std::int32_t count);
    virtual void Stop();
    // The current play runs out; no more repeats.
    virtual void CancelRepeats();
    // Plays are left, or a play is under way.
    virtual bool IsActive();
    // Stops and empties the source, leaves the manager's list and frees the player.
    virtual void Delete();

    ISoundBuffer* GetCurrentSound() const { return current; }
    std::int32_t GetPlaysLeft() const { return playsLeft; }
    bool IsPlaying() const { return playing; }
    bool IsRegistered() const { return registered; }
    float GetRequestedPriority() const { return priority; }
    float GetGain() const { return gain; }
    float GetPitch() const { return pitch; }
    void GetPosition(float& x, float& y, float& z) const;
    float GetReferenceDistance() const { return referenceDistance; }
    float GetRolloff() const { return rolloff; }
    // For tests and diagnostics: the buffer the next chunk is cut from.
    Korvane::Audio::IBuffer* GetChunk() const { return chunk; }

protected:
    virtual ~SoundPlayer();

private:
    // Closes and deletes an owned chunk; the chunk becomes `next`.
    void ReplaceChunk(Korvane::Audio::IBuffer* next, bool borrowed);
    // Drops failed sounds from the front (reported once each) so the rest can play.
    void SkipFailedSounds();
    // The current sound, or its successor, is ready to start.
    bool CurrentSoundReady();
    void Resync();
    void Stream(Interfaces::FrameInfo* frameInfo);
    // The reader of the chunk has run out: the next queued sound, a repeat, or nothing.
    void MoveOn();
    // The current sound's resident chunk is queued after `pending` bytes of the play before.
    void StartQueuedPlay(std::int32_t pending);
    void QueueChunk(bool owned, std::int32_t bytes);
    std::int32_t FrameBytes() const;

    ResourceMan* manager;
    Korvane::Audio::IBuffer* chunk = nullptr;
    bool chunkBorrowed = false;
    bool registered = false;
    Korvane::Audio::Source* source = nullptr;
    std::deque<ISoundBuffer*> queue;
    ISoundBuffer* current = nullptr;
    float registeredPriority = 0.0f;
    float priority = 0.0f;
    float gain = 0.0f;
    float pitch = 0.0f;
    float rolloff = 0.0f;
    float referenceDistance = 1.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
    bool stopRequested = false;
    std::int32_t playsLeft = 0;
    bool playing = false;
    bool resyncNeeded = false;
    bool paused = false;
    float clock = 0.0f;
    // Byte counts of the current play, from its start: released (finished playing) and
    // queued (handed to the source). Bytes of the previous play still pending when a
    // sound follows count against the next one, so released bytes may start below 0.
    std::int32_t playedBytes = 0;
    std::int32_t releasedBytes = 0;
    std::int32_t queuedBytes = 0;
};

} // namespace Toolbox::Entities::Base
