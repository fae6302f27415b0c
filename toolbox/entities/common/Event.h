#pragma once
// Named lists of timed triggers ("Event"): "Fire" with "Name" starts a run of that list,
// and each trigger of the run is queued in the scene, with this entity as its source, on
// the frame whose scaled time passes the trigger's "time" (seconds after the Fire). Runs
// of one list may overlap; a run ends on the update after its last trigger. Not drawn.

#include "toolbox/entities/base/entity/IEntity.h"

#include <memory>
#include <string>
#include <vector>

namespace Toolbox::Entities::Common
{

class Event : public Base::IEntity
{
public:
    class TriggerList
    {
    public:
        struct Trigger
        {
            float time = 0.0f;
            Base::OptionalWString targetId;
            std::string eventName;
            Base::OptionalWString values;
        };

        struct Run
        {
            IEntity* source = nullptr;
            float elapsed = 0.0f;
        };

        explicit TriggerList(std::u16string name) : name(std::move(name)) {}
        virtual ~TriggerList() = default;

        // Adds the "Trigger" children in document order.
        virtual void LoadXml(XmlNode* element);
        virtual void AddTrigger(float time, const Base::OptionalWString& targetId, std::string_view eventName,
                                const Base::OptionalWString& values);
        virtual void AddRun(IEntity* source);
        // Advances every run by the scaled frame time and queues the triggers whose time
        // falls into [before, after) of a run; a run without triggers left ends.
        virtual void Update(IEntity* owner, FrameInfo* frameInfo);
        virtual void Fire(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
        virtual bool IsRunning() const;

        const std::u16string& GetName() const { return name; }
        const std::vector<Trigger>& GetTriggers() const { return triggers; }
        const std::vector<Run>& GetRuns() const { return runs; }

    private:
        std::u16string name;
        std::vector<Trigger> triggers;
        std::vector<Run> runs;
    };

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    // Not rendered.
    void Initialise(LoadingInterface* loading) override;
    // The common properties; each named "Triggers" child of "Event" becomes a list.
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    // Advances the running lists; asks for the next frame while any runs.
    void ScheduledUpdate(FrameInfo* frameInfo) override;
    bool IsType(std::u16string_view typeName) const override;

    // "Fire": calls FireList.
    virtual void OnFire(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    // Starts the first list named by "Name"; nothing for an unknown name.
    virtual void FireList(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    const std::vector<std::unique_ptr<TriggerList>>& GetLists() const { return lists; }

private:
    std::vector<std::unique_ptr<TriggerList>> lists;
};

} // namespace Toolbox::Entities::Common
