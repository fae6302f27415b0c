/*
 * Event entity holding named trigger lists read from its "Triggers" elements. A "Fire" event with
 * a "Name" value starts a new run of the first list of that name and requests a scheduled update.
 * ScheduledUpdate advances every running list, whose Update queues each trigger the run has just
 * passed into the scene with this entity as source. Updates are requested again while any list was
 * running.
 */
#include "toolbox/entities/common/Event.h"

#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/interfaces/FrameInfo.h"

namespace Toolbox::Entities::Common
{

namespace
{

Base::Technical::EntityFactory<Event> factory(u"Event");

// The element must not be null; a missing attribute gives an empty value, an empty one an empty
// string.
Base::OptionalWString OptionalAttribute(const Base::IEntity::XmlNode* element, std::u16string_view name)
{
    const std::u16string* text = element->GetAttribute(name);
    return text ? Base::OptionalWString(*text) : Base::OptionalWString();
}

} // namespace

void Event::TriggerList::LoadXml(XmlNode* element)
{
    for (XmlNode* child = element ? element->GetFirstChild() : nullptr; child; child = child->GetNext())
    {
        if (child->GetText() || child->GetName() != u"Trigger")
            continue;
        const std::u16string* time = child->GetAttribute(u"time");
        const std::u16string* trigger = child->GetAttribute(u"trigger");
        // A missing or empty time counts as 0 and a missing "trigger" as an empty event name;
        // triggers keep document order and are never sorted.
        AddTrigger(time && !time->empty() ? Korvane::Strings::ParseFloat(*time) : 0.0f, OptionalAttribute(child, u"id"),
                   trigger ? Korvane::Strings::Narrow(*trigger) : std::string(), OptionalAttribute(child, u"values"));
    }
}

void Event::TriggerList::AddTrigger(float time, const Base::OptionalWString& targetId, std::string_view eventName,
                                    const Base::OptionalWString& values)
{
    triggers.push_back({time, targetId, std::string(eventName), values});
}

void Event::TriggerList::AddRun(IEntity* source)
{
    // Each Fire adds its own run from 0, so runs of one list overlap; the source is stored in the
    // run, while Update queues with the owner as source.
    runs.push_back({source, 0.0f});
}

void Event::TriggerList::Update(IEntity* owner, FrameInfo* frameInfo)
{
    // Without frame info, dt is 0 and there is no scene, so nothing is queued.
    float dt = frameInfo ? frameInfo->GetFrameTime() : 0.0f;
    Base::Scene* scene = frameInfo ? frameInfo->GetScene() : nullptr;
    for (auto run = runs.begin(); run != runs.end();)
    {
        float before = run->elapsed;
        run->elapsed += dt;
        bool pending = false;
        for (const Trigger& trigger : triggers)
        {
            // Triggers before this update's window are done; a NaN or negative time is always
            // skipped here.
            if (!(trigger.time >= before))
                continue;
            // Any trigger at or after `before` keeps the run alive, even one not yet due.
            pending = true;
            // The window is [before, elapsed). Example: time 0.5, elapsed 0.4 and dt 0.2 give
            // [0.4, 0.6), so the trigger is queued; on the next update it is skipped and, with
            // nothing else ahead, the run is erased. A trigger at 0 waits for a frame with dt
            // above 0. Without a scene, a due trigger is passed over and lost.
            if (trigger.time < run->elapsed && scene)
                scene->QueueTriggerNow(owner, trigger.targetId, trigger.eventName, trigger.values);
        }
        // erase returns the next run, so the iterator is advanced by hand only when the run stays.
        run = pending ? run + 1 : runs.erase(run);
    }
}

void Event::TriggerList::Fire(FrameInfo*, IEntity* source, KeyValues*)
{
    AddRun(source);
}

bool Event::TriggerList::IsRunning() const
{
    return !runs.empty();
}

bool Event::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    // Built once on first use; names it lacks go to IEntity.
    static const Base::EventTable<Event> table{{"Fire", &Event::OnFire}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void Event::Initialise(LoadingInterface*)
{
    SetRenderSettings(GetPlainRenderSettings());
}

void Event::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* own = EntityValues::FindChild(element, u"Event");
    for (XmlNode* child = own ? own->GetFirstChild() : nullptr; child; child = child->GetNext())
    {
        if (child->GetText() || child->GetName() != u"Triggers")
            continue;
        const std::u16string* name = child->GetAttribute(u"name");
        // Lists without a name are skipped, since FireList finds lists only by name.
        if (!name)
            continue;
        lists.push_back(std::make_unique<TriggerList>(*name));
        lists.back()->LoadXml(child);
    }
}

void Event::ScheduledUpdate(FrameInfo* frameInfo)
{
    bool updated = false;
    for (const std::unique_ptr<TriggerList>& list : lists)
    {
        if (!list->IsRunning())
            continue;
        list->Update(this, frameInfo);
        updated = true;
    }
    // Set even when this update ended the last run, so one more update follows, finds nothing
    // running and stops asking.
    if (updated)
        SetScheduledUpdateDelay(0);
}

void Event::OnFire(FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    FireList(frameInfo, source, values);
}

void Event::FireList(FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    std::optional<std::u16string> name = EntityValues::Text(values, "Name");
    if (!name)
        return;
    // Only the first list of a name is started; an unknown or missing name requests no update.
    for (const std::unique_ptr<TriggerList>& list : lists)
        if (list->GetName() == *name)
        {
            list->Fire(frameInfo, source, values);
            SetScheduledUpdateDelay(0);
            return;
        }
}

bool Event::IsType(std::u16string_view typeName) const
{
    return typeName == u"Event" || IEntity::IsType(typeName);
}

} // namespace Toolbox::Entities::Common
