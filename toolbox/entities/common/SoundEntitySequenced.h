#pragma once
// A sound made of sequences of segments ("SequencedSound"): a sequence plays its intro,
// then samples chosen at random (never the same twice in a row when it has two or
// more). Segments with an "end" overlap: the next one starts on the other player when
// the current one reaches its end, and the current one plays out. Segments without one
// follow back to back on the main player's queue. Changing the sequence ("SetSequence")
// may cross-fade from the old sequence's player to the new one.

#include "toolbox/entities/common/SoundEntity.h"

namespace Toolbox::Entities::Common
{

class SoundEntitySequenced : public SoundEntity
{
public:
    struct __SoundEntitySequencedProps
    {
        struct Segment : SoundEntity::SubSound
        {
            float end = 0.0f; // seconds; 0: none
        };

        struct Sequence
        {
            virtual ~Sequence() = default;
            virtual void AddSample(Segment* segment) { samples.push_back(segment); }

            Segment* intro = nullptr;
            std::vector<Segment*> samples; // sub-sounds of the entity
            std::u16string name;
        };
    };
    using Segment = __SoundEntitySequencedProps::Segment;
    using Sequence = __SoundEntitySequencedProps::Sequence;

    SoundEntitySequenced();
    ~SoundEntitySequenced() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                     KeyValues* values) override;
    // As "Sound", with "Sequence" elements ("id"; "Intro" and "Sample" with "path" and
    // "end") and the "Play" element's "sequence".
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    // Also the second player, and the starting sequence cued.
    void LoadResources(LoadingInterface* loading) override;
    // Moves through the segments and the cross-fade, then updates as "Sound".
    void Update(FrameInfo* frameInfo) override;
    bool IsType(std::u16string_view typeName) const override;
    // Sub-sounds of this entity are segments.
    SubSound* AddSubSound(std::u16string_view path, const Base::OptionalWString& id,
                          SubSound* subSound) override;
    // The second player's gain follows the cross-fade level.
    void ApplyGroup(FrameInfo* frameInfo) override;
    void Start(std::int32_t count) override;
    void StopAll() override;
    void UnloadSubSounds() override;

    // 60
    virtual Sequence* AddSequence(std::u16string_view name);
    // 61: the sequence of that name is cued on the other player; the old one fades out
    // over `fadeTime` seconds, or stops at once.
    virtual void SetSequence(std::u16string_view name, float fadeTime);
    // 62: "SetSequence" ("Sequence"; "Fade", 5 when present but not a number).
    virtual void OnSetSequence(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    const std::vector<std::unique_ptr<Sequence>>& GetSequences() const { return sequences; }
    Sequence* GetCurrentSequence() const { return currentSequence; }
    Segment* GetCurrentSegment() const { return currentSegment; }
    const std::u16string& GetSequenceName() const { return sequenceName; }
    Base::SoundPlayer* GetSecondPlayer() const { return secondPlayer; }
    float GetCrossFadeLevel() const { return crossFadeLevel; }
    float GetCrossFadeTimeLeft() const { return crossFadeTimeLeft; }
    bool IsStarted() const { return started; }

private:
    // The sample after the current segment, or null.
    Segment* NextSegment() const;

    std::vector<std::unique_ptr<Sequence>> sequences;
    Sequence* currentSequence = nullptr;
    std::u16string sequenceName;
    Segment* currentSegment = nullptr;
    Base::SoundPlayer* secondPlayer = nullptr;
    float crossFadeLevel = 1.0f;
    float crossFadeTimeLeft = 0.0f;
    bool started = false;
};

} // namespace Toolbox::Entities::Common
