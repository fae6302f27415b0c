/*
 * Lends a fixed set of audio sources to sound players by priority. Fill creates the sources once
 * and owns them in `sources`, while `free` holds those no player has. Register and Unregister move
 * sources between the free list and the players in `active`, which is kept sorted highest priority
 * first.
 */
#include "toolbox/entities/base/sound/SoundSourcePool.h"

#include "platform/audio/AudioManager.h"
#include "platform/audio/Source.h"
#include "toolbox/entities/base/sound/SoundPlayer.h"

#include <algorithm>

namespace Toolbox::Entities::Base
{

SoundSourcePool::SoundSourcePool() = default;

SoundSourcePool::~SoundSourcePool() = default;

void SoundSourcePool::Fill(Korvane::Audio::AudioManager* audio)
{
    if (!audio || !audio->HasSound())
        return;
    // At least one source stays with the audio manager: with a limit of 32 and 4 in use, min(31,
    // 28) = 28 are taken; with none in use, 31.
    std::int32_t wanted =
        std::min(audio->GetSourceLimit() - 1, audio->GetSourceLimit() - audio->GetSourcesInUse());
    for (std::int32_t count = 0; count < wanted; ++count)
    {
        sources.push_back(audio->CreateSource());
        free.push_back(sources.back().get());
    }
}

bool SoundSourcePool::HoldsAllSources() const
{
    return free.size() == sources.size();
}

void SoundSourcePool::Clear()
{
    free.clear();
    sources.clear();
}

void SoundSourcePool::Remove(SoundPlayer* player)
{
    // Every copy of the player is erased, so registering again never lists it twice.
    active.erase(std::remove(active.begin(), active.end(), player), active.end());
}

void SoundSourcePool::Register(SoundPlayer* player)
{
    Remove(player);
    float priority = player->GetPriority();
    // Inserting before the first strictly lower priority puts a newcomer after all players of
    // equal priority.
    auto place =
        std::find_if(active.begin(), active.end(),
                     [priority](SoundPlayer* other) { return other->GetPriority() < priority; });
    std::size_t index = std::size_t(place - active.begin());
    active.insert(place, player);

    if (!player->HasSource())
    {
        if (!free.empty())
        {
            player->SetSource(free.back());
            free.pop_back();
            return;
        }
        // The lowest player below this one that plays gives its source up.
        for (std::size_t below = active.size() - 1; below > index; --below)
        {
            SoundPlayer* other = active[below];
            if (other->HasSource())
            {
                Korvane::Audio::Source* taken = other->GetSource();
                other->SetSource(nullptr);
                player->SetSource(taken);
                return;
            }
        }
        // No player below this one holds a source, or none is below it, so this one waits until a
        // source is returned.
        return;
    }
    // While free sources remain, no player waits, so a player keeping its source has no one to
    // hand it to.
    if (!free.empty())
        return;
    // A player that moved down hands its source to the first player above it that waits.
    for (std::size_t above = 0; above < index; ++above)
    {
        SoundPlayer* other = active[above];
        if (!other->HasSource())
        {
            Korvane::Audio::Source* handed = player->GetSource();
            player->SetSource(nullptr);
            other->SetSource(handed);
            return;
        }
    }
}

void SoundSourcePool::Unregister(SoundPlayer* player)
{
    Remove(player);
    Korvane::Audio::Source* returned = player->GetSource();
    if (!returned)
        return;
    player->SetSource(nullptr);
    // The list is sorted, so the returned source goes to the highest-priority waiting player.
    for (SoundPlayer* other : active)
    {
        if (!other->HasSource())
        {
            other->SetSource(returned);
            return;
        }
    }
    free.push_back(returned);
}

} // namespace Toolbox::Entities::Base
