/*
 * Implements the base entity. LoadXml reads an entity's element: the id, the hidden flag, a
 * position and facing, and the TriggersOut lists. AddTrigger stores those records by list name,
 * and FireTrigger later hands them to the frame's scene to queue. The world matrix is built on
 * demand by walking the parent chain. The base event table answers Hide and Unhide.
 * RunScheduledUpdate counts a millisecond delay down across frames before calling ScheduledUpdate.
 * Most other virtuals are empty defaults for subclasses to override.
 */
#include "toolbox/entities/base/entity/IEntity.h"

#include "core/collections/KeyValues.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

namespace Toolbox::Entities::Base
{

namespace
{

// The first child element of `element` named `name`, or null.
Korvane::IO::XmlNode* FindChild(Korvane::IO::XmlNode* element, std::u16string_view name)
{
    for (Korvane::IO::XmlNode* child = element->GetFirstChild(); child; child = child->GetNext())
        if (!child->GetText() && child->GetName() == name)
            return child;
    return nullptr;
}

// An attribute that is present and not empty, or null.
const std::u16string* NonEmptyAttribute(Korvane::IO::XmlNode* element, std::u16string_view name)
{
    const std::u16string* value = element->GetAttribute(name);
    // An empty attribute counts the same as a missing one.
    return value && !value->empty() ? value : nullptr;
}

// Three numbers separated by single spaces; a missing piece reads as 0 and the third
// piece runs to the end of the text.
Vector3 ReadVector(const std::u16string& text)
{
    std::string narrow = Korvane::Strings::Narrow(text);
    float pieces[3] = {0.0f, 0.0f, 0.0f};
    std::size_t begin = 0;
    // Example: "1 2" reads 1, then 2 up to the end of the text. The loop then stops because begin
    // (4) is past the size (3), so the third piece stays 0.
    for (int index = 0; index < 3 && begin <= narrow.size(); ++index)
    {
        // Only the first two pieces stop at a space; the third takes the rest of the text.
        std::size_t end = index < 2 ? narrow.find(' ', begin) : std::string::npos;
        if (end == std::string::npos)
            end = narrow.size();
        pieces[index] =
            Korvane::Strings::ParseFloat(std::string_view(narrow).substr(begin, end - begin));
        begin = end + 1;
    }
    return {pieces[0], pieces[1], pieces[2]};
}

} // namespace

// Every entity starts on the shared plain settings object, so it is in no rendering pass until a
// subclass sets its own.
IEntity::IEntity() : renderSettings(GetPlainRenderSettings()) {}

IEntity::~IEntity() = default;

IEntity::IRenderSettings* IEntity::GetPlainRenderSettings()
{
    // A function-local static: one instance for all entities, made on first use and never deleted
    // by an entity.
    static IRenderSettings plain;
    return &plain;
}

bool IEntity::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                          KeyValues* values)
{
    // The table is built once, on the first call. IEntity ends the class chain, so an unmatched
    // name returns false without asking further.
    static const EventTable<IEntity> table{{"Hide", &IEntity::OnHide},
                                           {"Unhide", &IEntity::OnUnhide}};
    return table.Dispatch(*this, eventName, frameInfo, source, values);
}

void IEntity::SetRenderSettings(IRenderSettings* settings)
{
    renderSettings = settings;
}

void IEntity::Initialise(LoadingInterface*) {}

void IEntity::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    // Without a loading interface, the flag keeps its previous value.
    if (loading)
        backgroundLoad = loading->backgroundLoad;

    const std::u16string* id = element->GetAttribute(u"id");
    // A missing id gives a null name, unlike the empty-string default. A null name is what trigger
    // records with a null target match.
    SetName(id ? OptionalWString(*id) : OptionalWString());

    if (XmlNode* entity = FindChild(element, u"Entity"))
    {
        const std::u16string* hiddenText = entity->GetAttribute(u"hidden");
        // Only the exact text "true" hides the entity. Without an Entity element, the hidden flag
        // is left unchanged.
        SetHidden(hiddenText && *hiddenText == u"true");
    }

    if (XmlNode* positionElement = FindChild(element, u"Position"))
    {
        const std::u16string* location = NonEmptyAttribute(positionElement, u"location");
        Vector3 place = location ? ReadVector(*location) : Vector3{};
        SetPosition(place);

        Vector3 facing{1.0f, 0.0f, 0.0f};
        // Angles take precedence over lookat. A look-at point becomes a direction from the
        // position: at (1,0,0) looking at (4,0,0), the facing is (3,0,0).
        if (const std::u16string* angles = NonEmptyAttribute(positionElement, u"angles"))
            facing = ReadVector(*angles);
        else if (const std::u16string* lookAt = NonEmptyAttribute(positionElement, u"lookat"))
            facing = ReadVector(*lookAt) - place;
        Vector3 up{0.0f, 1.0f, 0.0f};
        if (const std::u16string* upText = NonEmptyAttribute(positionElement, u"up"))
            up = ReadVector(*upText);
        // A look-at point on the position or an up vector along the facing direction
        // would give no basis; FacingRotation falls back to +X and another up axis, so
        // the rotation is always a proper one.
        SetRotation(Matrices::FacingRotation(facing, up));
    }
    else
    {
        // Without a Position element, the pose resets to a zero position and a default-constructed
        // rotation.
        SetPosition({});
        SetRotation({});
    }

    if (XmlNode* triggersOut = FindChild(element, u"TriggersOut"))
    {
        for (XmlNode* list = triggersOut->GetFirstChild(); list; list = list->GetNext())
        {
            // Only TriggerOut elements with a non-empty name add records.
            if (list->GetText() || list->GetName() != u"TriggerOut")
                continue;
            const std::u16string* listName = NonEmptyAttribute(list, u"name");
            if (!listName)
                continue;
            std::string narrowName = Korvane::Strings::Narrow(*listName);
            for (XmlNode* trigger = list->GetFirstChild(); trigger; trigger = trigger->GetNext())
            {
                if (trigger->GetText() || trigger->GetName() != u"Trigger")
                    continue;
                // Missing attributes keep the record defaults: an empty event name, null values
                // and target, and a delay of 0. An empty time also leaves the delay at 0.
                TriggerRecord record;
                if (const std::u16string* eventName = trigger->GetAttribute(u"trigger"))
                    record.eventName = Korvane::Strings::Narrow(*eventName);
                if (const std::u16string* values = trigger->GetAttribute(u"values"))
                    record.values = *values;
                if (const std::u16string* target = trigger->GetAttribute(u"id"))
                    record.targetId = *target;
                if (const std::u16string* time = NonEmptyAttribute(trigger, u"time"))
                    record.delay = Korvane::Strings::ParseFloat(*time);
                // Records are added by list name, so two TriggerOut elements with the same name
                // merge into one list.
                AddTrigger(narrowName, std::move(record));
            }
        }
    }
}

void IEntity::LoadResources(LoadingInterface*) {}

void IEntity::SceneActivated() {}

void IEntity::UnloadResources(LoadingInterface*) {}

bool IEntity::IsBackgroundLoad() const
{
    return backgroundLoad;
}

void IEntity::SetPosition(const Vector3& value)
{
    position = value;
}

Vector3 IEntity::GetPosition() const
{
    return position;
}

void IEntity::SetRotation(const Quaternion& value)
{
    rotation = value;
}

Quaternion IEntity::GetRotation() const
{
    return rotation;
}

Matrix4 IEntity::GetWorldMatrix()
{
    // The entity's own transform comes first, then the helper it hangs from, then the parent's
    // full world matrix. This recurses up the chain on every call.
    Matrix4 result = GetRotation().ToMatrix(GetPosition());
    if (parent)
    {
        if (parentHelper)
            result = result * parent->GetHelperMatrix(*parentHelper).Widened();
        result = result * parent->GetWorldMatrix();
    }
    return result;
}

Matrix4x3 IEntity::GetHelperMatrix(std::string_view)
{
    return Matrix4x3::Identity();
}

void IEntity::SetParent(IEntity* value)
{
    parent = value;
}

void IEntity::SetParentHelper(const OptionalString& helperName)
{
    parentHelper = helperName;
}

void IEntity::Update(FrameInfo*) {}

void IEntity::PrepareRender(FrameInfo*) {}

void IEntity::AfterRender(FrameInfo*) {}

void IEntity::ScheduledUpdate(FrameInfo*) {}

void IEntity::FireFirstFrame(FrameInfo* frameInfo)
{
    FireTrigger("FirstFrame", frameInfo);
}

void IEntity::FireTrigger(std::string_view triggerName, FrameInfo* frameInfo)
{
    // Without a frame or a scene, no record is queued and nothing is kept for later.
    Scene* scene = frameInfo ? frameInfo->GetScene() : nullptr;
    if (!scene)
        return;
    // Lists are looked up by index: a record queued here cannot change this entity's
    // table, but an override of QueueTrigger might call back into the entity.
    for (std::size_t listIndex = 0; listIndex < triggerLists.size(); ++listIndex)
    {
        if (triggerLists[listIndex].name != triggerName)
            continue;
        for (std::size_t recordIndex = 0; recordIndex < triggerLists[listIndex].records.size();
             ++recordIndex)
        {
            const TriggerRecord& record = triggerLists[listIndex].records[recordIndex];
            // Records are queued in the order they were added; the scene applies each record's
            // delay.
            scene->QueueTrigger(record.delay, this, record.targetId, record.eventName,
                                record.values);
        }
    }
}

void IEntity::BeginRender(RenderContext* context)
{
    // Each push here must be matched by EndRender, which pops it.
    context->PushEntityMatrix(GetWorldMatrix());
}

void IEntity::Render(RenderContext*) {}

void IEntity::EndRender(RenderContext* context)
{
    context->PopEntityMatrix();
}

IEntity::IRenderSettings* IEntity::GetRenderSettings()
{
    return renderSettings;
}

bool IEntity::GetOpaqueDrawBox(Vector3&, Vector3&)
{
    return false;
}

void IEntity::SetName(const OptionalWString& value)
{
    name = value;
}

const OptionalWString& IEntity::GetName() const
{
    return name;
}

bool IEntity::IsHidden() const
{
    return hidden;
}

void IEntity::SetHidden(bool value)
{
    hidden = value;
}

bool IEntity::AreResourcesLoaded()
{
    return true;
}

bool IEntity::HaveResourcesFailed()
{
    return false;
}

void IEntity::Destroy()
{
    // The object deletes itself, so it must not be used after this returns.
    delete this;
}

bool IEntity::IsType(std::u16string_view typeName) const
{
    // An exact, case-sensitive compare against the base name only.
    return typeName == u"IEntity";
}

void IEntity::OnHide(FrameInfo*, IEntity*, KeyValues* values)
{
    // A values text of several entries parses into a root holding them; a lone entry
    // closed by a semicolon ("Hide: 0;") parses into the entry itself.
    KeyValues* entry = nullptr;
    if (values)
    {
        if (values->FirstChild())
            entry = values->Find("Hide");
        else if (values->Name() == "Hide" && values->HasValue())
            entry = values;
    }
    if (entry)
        SetHidden(entry->GetInt({}, 1) != 0);
    else
        SetHidden(true);
}

void IEntity::OnUnhide(FrameInfo*, IEntity*, KeyValues*)
{
    SetHidden(false);
}

void IEntity::AddTrigger(std::string_view listName, TriggerRecord record)
{
    // A linear search by name; a new list is appended only when no list of that name exists.
    for (TriggerList& list : triggerLists)
        if (list.name == listName)
        {
            list.records.push_back(std::move(record));
            return;
        }
    triggerLists.push_back({std::string(listName), {std::move(record)}});
}

void IEntity::RunScheduledUpdate(FrameInfo* frameInfo)
{
    // NoScheduledUpdate (-1) turns the countdown off entirely.
    if (scheduledUpdateDelay == NoScheduledUpdate)
        return;
    // A missing frame counts as 0 ms, so only a delay of 0 fires then.
    std::int32_t elapsed = frameInfo ? frameInfo->GetFrameTimeMs() : 0;
    // Example: a delay of 50 after a 20 ms frame becomes 30; a following 40 ms frame reaches it
    // and fires.
    if (elapsed < scheduledUpdateDelay)
    {
        scheduledUpdateDelay -= elapsed;
        return;
    }
    // The delay is cleared before the call, so ScheduledUpdate can set a new one to reschedule
    // itself without it being overwritten.
    scheduledUpdateDelay = NoScheduledUpdate;
    ScheduledUpdate(frameInfo);
}

} // namespace Toolbox::Entities::Base
