#pragma once
// The resource manager's audio sources and the sound players that want them. Sources
// are scarce and fixed: the pool takes all but one of the audio manager's sources once,
// lends them to players while they have something to play, and decides by priority who
// plays when there are more active players than sources.
//
// The active list is ordered by registered priority, highest first; players of equal
// priority keep the order they registered in. When the free pool is empty, a player
// that registers without a source takes the source of the last (lowest) player that has
// one below it, and a player that registers with one hands it to the first player above
// it that waits. A player that leaves gives its source to the first waiting player, or
// back to the pool.
//
// No lock of its own: the resource manager calls it under its lock.

#include <cstddef>
#include <memory>
#include <vector>

namespace Korvane::Audio
{
class AudioManager;
class Source;
} // namespace Korvane::Audio

namespace Toolbox::Entities::Base
{

class SoundPlayer;

class SoundSourcePool
{
public:
    SoundSourcePool();
    ~SoundSourcePool();

    SoundSourcePool(const SoundSourcePool&) = delete;
    SoundSourcePool& operator=(const SoundSourcePool&) = delete;

    // Takes all but one of the sources `audio` can still hand out into the pool (none
    // without a manager or without a sound device).
    void Fill(Korvane::Audio::AudioManager* audio);
    // Every source the pool took is back in it.
    bool HoldsAllSources() const;
    // Destroys every source (they must all be back); the audio manager gets them back.
    void Clear();

    // Sorts the player into the active list by its registered priority, and gives it a
    // source from the pool or from a player below it; a player that keeps its source
    // while the pool is empty hands it to the first waiting player above it.
    void Register(SoundPlayer* player);
    // Takes the player out of the list and its source back, for the first waiting
    // player or the pool.
    void Unregister(SoundPlayer* player);

    std::size_t GetSourceCount() const { return sources.size(); }
    std::size_t GetFreeCount() const { return free.size(); }
    const std::vector<SoundPlayer*>& GetActivePlayers() const { return active; }

private:
    void Remove(SoundPlayer* player);

    std::vector<std::unique_ptr<Korvane::Audio::Source>> sources;
    std::vector<Korvane::Audio::Source*> free;
    std::vector<SoundPlayer*> active;
};

} // namespace Toolbox::Entities::Base
