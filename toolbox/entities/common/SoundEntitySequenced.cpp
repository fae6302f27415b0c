/*
 * Registers the "SequencedSound" entity and drives its segments. LoadXml turns each "Intro" and
 * "Sample" into a segment owned as a sub-sound, with sequences holding plain pointers to them;
 * LoadResources then adds the second player and cues the starting sequence. Each frame Update gets
 * the next segment from NextSegment, either queued on the main player or started early on the
 * swapped-in other player, and steps the cross-fade whose level ApplyGroup applies to the second
 * player's gain. The two player pointers trade roles, so the second player is the one being left.
 */
#include "toolbox/entities/common/SoundEntitySequenced.h"

#include "core/Random.h"
#include "core/collections/KeyValues.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/sound/SoundBuffer.h"
#include "toolbox/entities/base/sound/SoundPlayer.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

#include <algorithm>
#include <cwctype>

namespace Toolbox::Entities::Common
{

namespace
{

Base::Technical::EntityFactory<SoundEntitySequenced> factory(u"SequencedSound");

using EntityValues::FindChild;

// Prefers the wide text, then converts narrow UTF-8 text; a null node, or one with neither, gives
// an empty string.
std::u16string TextOf(Base::IEntity::KeyValues* node)
{
    if (!node)
        return {};
    if (const char16_t* wide = node->WStringValue())
        return wide;
    if (const char* narrow = node->StringValue())
        return Korvane::Strings::FromUtf8(narrow);
    return {};
}

// A text that a float read would take a number from.
bool LooksNumeric(const std::u16string& text)
{
    // Skips spaces and tabs, one sign and one '.', then needs a digit: " -.5" and "+3" pass, while
    // ".", "fast" and "" fail.
    std::size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        ++at;
    if (at < text.size() && text[at] == u'.')
        ++at;
    return at < text.size() && text[at] >= u'0' && text[at] <= u'9';
}

} // namespace

SoundEntitySequenced::SoundEntitySequenced() = default;

SoundEntitySequenced::~SoundEntitySequenced() = default;

bool SoundEntitySequenced::HandleEvent(std::string_view eventName, FrameInfo* frameInfo,
                                       IEntity* source, KeyValues* values)
{
    static const Base::EventTable<SoundEntitySequenced> table{
        {"SetSequence", &SoundEntitySequenced::OnSetSequence}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           SoundEntity::HandleEvent(eventName, frameInfo, source, values);
}

void SoundEntitySequenced::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    SoundEntity::LoadXml(element, loading);
    XmlNode* sound = FindChild(element, u"Sound");
    if (!sound)
        return;
    // Segments are added with no id, so the base names them itself; a missing "path" gives an
    // empty path, and a missing "end" gives 0, which makes a back-to-back segment.
    auto segmentOf = [this](XmlNode* node)
    {
        const std::u16string* path = node->GetAttribute(u"path");
        const std::u16string* end = node->GetAttribute(u"end");
        auto* segment = static_cast<Segment*>(
            AddSubSound(path ? *path : std::u16string(), Base::OptionalWString(), new Segment()));
        segment->end = end ? Korvane::Strings::ParseFloat(*end) : 0.0f;
        return segment;
    };
    for (XmlNode* child = sound->GetFirstChild(); child; child = child->GetNext())
    {
        // A missing "id" gives the empty name, which is what a "SetSequence" without "Sequence"
        // selects.
        if (child->GetText() || child->GetName() != u"Sequence")
            continue;
        const std::u16string* id = child->GetAttribute(u"id");
        Sequence* sequence = AddSequence(id ? *id : std::u16string());
        // Only the first "Intro" counts, and it is not among the samples, so NextSegment never
        // returns to it; the samples keep document order.
        if (XmlNode* intro = FindChild(child, u"Intro"))
            sequence->intro = segmentOf(intro);
        for (XmlNode* sample = child->GetFirstChild(); sample; sample = sample->GetNext())
            if (!sample->GetText() && sample->GetName() == u"Sample")
                sequence->AddSample(segmentOf(sample));
    }
    // Names the sequence that LoadResources cues; without it, the empty name is used.
    if (XmlNode* play = FindChild(sound, u"Play"))
        if (const std::u16string* name = play->GetAttribute(u"sequence"))
            sequenceName = *name;
}

void SoundEntitySequenced::LoadResources(LoadingInterface* loading)
{
    SoundEntity::LoadResources(loading);
    // The second player is appended after the main one, so the base treats it as one of its
    // players; without a resource manager there is none, and the swaps trade a player with null.
    Base::ResourceMan* resources = loading ? loading->resourceMan : nullptr;
    if (resources)
    {
        secondPlayer = resources->CreateSoundPlayer();
        players.push_back(secondPlayer);
    }
    // A copy is passed because SetSequence overwrites sequenceName while it still reads `name`.
    // With fade 0, the new player goes in front and the old main player is stopped.
    SetSequence(std::u16string(sequenceName), 0.0f);
}

// Needs currentSequence, which Update checks. An intro or null current segment, and a single
// sample, both give the first sample. With more samples, the pick skips the current index: for 3
// samples and current 1, pick is 0 or 1, and 1 becomes 2.
SoundEntitySequenced::Segment* SoundEntitySequenced::NextSegment() const
{
    const std::vector<Segment*>& samples = currentSequence->samples;
    if (samples.empty())
        return nullptr;
    auto found = std::find(samples.begin(), samples.end(), currentSegment);
    if (samples.size() >= 2 && found != samples.end())
    {
        std::size_t current = std::size_t(found - samples.begin());
        std::size_t pick = std::size_t(Korvane::Core::Random()) % (samples.size() - 1);
        if (pick >= current)
            ++pick;
        return samples[pick];
    }
    return samples.front();
}

void SoundEntitySequenced::Update(FrameInfo* frameInfo)
{
    float end = currentSegment ? currentSegment->end : 0.0f;
    // While a back-to-back segment still has one waiting in the queue, nothing more is added.
    bool queued = end == 0.0f && mainPlayer && mainPlayer->GetQueueLength() > 0;
    if (!queued && currentSequence && mainPlayer)
    {
        float realSeconds = frameInfo ? frameInfo->GetRealFrameTime() : 0.0f;
        // Without an end, the next segment is queued at once; with one, it starts two real frame
        // times early: end 10 s with 0.02 s frames gives clock 9.96.
        bool due = end == 0.0f || mainPlayer->GetClock() >= end - 2.0f * realSeconds;
        Segment* next = due ? NextSegment() : nullptr;
        if (next && end != 0.0f)
        {
            // Overlapping segments: the next starts on the other player, and this one
            // plays its segment out.
            std::swap(mainPlayer, secondPlayer);
            mainPlayer->PlaySound(next->buffer);
            // Play is called only after Start. Cancelling repeats lets the old segment finish
            // once, and a level of 1 with no cross-fade keeps it at full gain.
            if (started)
                mainPlayer->Play(1);
            secondPlayer->CancelRepeats();
            crossFadeLevel = 1.0f;
            crossFadeTimeLeft = 0.0f;
            currentSegment = next;
        }
        else if (next)
        {
            mainPlayer->Enqueue(next->buffer);
            currentSegment = next;
        }
    }

    // Each frame scales the level by the remaining fraction, which is a linear ramp: level 1 with
    // 2 s left and 0.5 s frames goes to 0.75, then 0.5. This uses scaled frame time, unlike the
    // segment timing.
    if (crossFadeTimeLeft > 0.0f)
    {
        float seconds = frameInfo ? frameInfo->GetFrameTime() : 0.0f;
        // A frame that reaches the end of the fade stops the old player rather than
        // leaving it playing at level 0 (with its source) until its sound ends.
        if (seconds < crossFadeTimeLeft)
        {
            crossFadeLevel *= 1.0f - seconds / crossFadeTimeLeft;
            crossFadeTimeLeft -= seconds;
        }
        else
        {
            if (secondPlayer)
                secondPlayer->Stop();
            crossFadeTimeLeft = 0.0f;
        }
    }
    SoundEntity::Update(frameInfo);
}

bool SoundEntitySequenced::IsType(std::u16string_view typeName) const
{
    return typeName == u"SequencedSound" || SoundEntity::IsType(typeName);
}

SoundEntity::SubSound* SoundEntitySequenced::AddSubSound(std::u16string_view path,
                                                         const Base::OptionalWString& id,
                                                         SubSound* subSound)
{
    return SoundEntity::AddSubSound(path, id, subSound ? subSound : new Segment());
}

void SoundEntitySequenced::ApplyGroup(FrameInfo* frameInfo)
{
    SoundEntity::ApplyGroup(frameInfo);
    // This runs after the base, which hands the group's values to every player, so the second
    // player keeps this cross-faded gain.
    if (secondPlayer && group)
        secondPlayer->SetGain(group->GetGain() * crossFadeLevel);
}

// Tells Update to Play the segments it starts on the other player.
void SoundEntitySequenced::Start(std::int32_t count)
{
    SoundEntity::Start(count);
    started = true;
}

void SoundEntitySequenced::StopAll()
{
    SoundEntity::StopAll();
    started = false;
}

// Drops every pointer to segments, sequences and the second player, so Update does nothing until a
// sequence is set again.
void SoundEntitySequenced::UnloadSubSounds()
{
    SoundEntity::UnloadSubSounds();
    secondPlayer = nullptr;
    currentSegment = nullptr;
    currentSequence = nullptr;
    sequences.clear();
}

SoundEntitySequenced::Sequence* SoundEntitySequenced::AddSequence(std::u16string_view name)
{
    sequences.push_back(std::make_unique<Sequence>());
    sequences.back()->name = std::u16string(name);
    return sequences.back().get();
}

// The name is kept even when nothing matches; then the players and the segment stay as they were.
// Without an intro, a random sample starts; with no segment, the new player is cued on null.
void SoundEntitySequenced::SetSequence(std::u16string_view name, float fadeTime)
{
    sequenceName = std::u16string(name);
    auto found = std::find_if(sequences.begin(), sequences.end(),
                              [name](const std::unique_ptr<Sequence>& sequence)
                              { return sequence->name == name; });
    if (found == sequences.end())
        return;
    currentSequence = found->get();
    currentSegment = currentSequence->intro;
    if (!currentSegment && !currentSequence->samples.empty())
        currentSegment =
            currentSequence
                ->samples[std::size_t(Korvane::Core::Random()) % currentSequence->samples.size()];
    std::swap(mainPlayer, secondPlayer);
    if (mainPlayer)
        mainPlayer->PlaySound(currentSegment ? currentSegment->buffer : nullptr);
    // The old player fades in Update, or stops at once for 0 or less.
    if (fadeTime > 0.0f)
    {
        crossFadeLevel = 1.0f;
        crossFadeTimeLeft = fadeTime;
    }
    else if (secondPlayer)
        secondPlayer->Stop();
}

// A "Fade" that is present but not a number, such as "slow", means 5 s, and no "Fade" means the
// old player stops at once. A missing "Sequence" selects the empty name.
void SoundEntitySequenced::OnSetSequence(FrameInfo*, IEntity*, KeyValues* values)
{
    KeyValues* sequence = values ? values->Find("Sequence") : nullptr;
    float fade = 0.0f;
    if (KeyValues* fadeNode = values ? values->Find("Fade") : nullptr;
        fadeNode && fadeNode->HasValue())
    {
        bool text = fadeNode->StringValue() || fadeNode->WStringValue();
        if (text && !LooksNumeric(TextOf(fadeNode)))
            fade = 5.0f;
        else
            fade = values->GetFloat("Fade", 0.0f);
    }
    SetSequence(TextOf(sequence), fade);
}

} // namespace Toolbox::Entities::Common
