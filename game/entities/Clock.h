#pragma once
// The clock on the wall ("Clock"): its body is a static model; its hands are models of
// their own, turned about the model's y axis (the face's normal) by the displayed time
// over each hand's turn length ("Hand" "speed": time units per full turn). Time runs at
// "speed" units per second of scaled frame time from "time"; with a "step" above 0 the
// displayed time moves in whole steps (a ticking clock), and every update in which it
// moved sends "Play" to the "soundEntity" (with "ID:" and "soundName" when given). The
// hands follow the displayed time on a stiff, damped spring, so a jump swings them.
//
// "SetTime" ("Time") sets the time to reach: the clock moves there at the next update
// (in whole steps). A hand without a turn length stands still; a step of 0 or less
// counts as 0 (the time runs smoothly); a hand model that cannot be loaded is reported
// once and not drawn.

#include "toolbox/entities/common/ModelEntity.h"

#include <vector>

namespace Toolbox::Entities::Base
{
class RenderableModel;
}

namespace Corvel::Worlds
{

class Clock : public Toolbox::Entities::Common::ModelEntity
{
public:
    struct Hand
    {
        std::u16string modelPath;
        Toolbox::Entities::Base::RenderableModel* model = nullptr;
        // Time units per full turn; 0: the hand stands still.
        float turnLength = 0.0f;
        // In turns.
        float angle = 0.0f;
        float velocity = 0.0f;
        bool failureReported = false;
    };

    Clock();
    ~Clock() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    // The static model's properties, then "Clock": "time", "speed", "step",
    // "soundEntity", "soundName" and its "Hand" elements ("model", "speed").
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    // The scene takes the clock: the time moves to its start and the hands stand there.
    void Initialise(LoadingInterface* loading) override;
    void SceneActivated() override;
    void UnloadResources(LoadingInterface* loading) override;
    void Update(FrameInfo* frameInfo) override;
    void Render(Toolbox::Entities::Base::RenderContext* context) override;
    bool AreResourcesLoaded() override;
    bool HaveResourcesFailed() override;
    bool IsType(std::u16string_view typeName) const override;

    // 42: "SetTime".
    virtual void OnSetTime(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    // Moves pending time to the displayed time (whole steps when the step is above 0);
    // true when anything moved.
    bool KeepTime();
    // The spring of the hands over `seconds`.
    void SwingHands(float seconds);

    float GetDisplayedTime() const { return displayedTime; }
    float GetPendingTime() const { return pendingTime; }
    float GetSpeed() const { return speed; }
    float GetStep() const { return step; }
    const std::vector<Hand>& GetHands() const { return hands; }
    const Toolbox::Entities::Base::OptionalWString& GetSoundEntity() const { return soundEntity; }
    const Toolbox::Entities::Base::OptionalWString& GetSoundName() const { return soundName; }

private:
    float displayedTime = 0.0f;
    float speed = 0.0f;
    float step = 0.0f;
    float pendingTime = 0.0f;
    std::vector<Hand> hands;
    Toolbox::Entities::Base::OptionalWString soundEntity;
    Toolbox::Entities::Base::OptionalWString soundName;
};

} // namespace Corvel::Worlds
