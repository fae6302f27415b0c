#pragma once
// The base of everything that lives in a scene. A scene creates each entity through the
// factory registered under its type name, names it, lets it read its XML element, parents
// it, asks it for its resources, initialises and activates it, and then calls it every
// frame until it unloads its resources and destroys it:
//
//   Create -> SetName -> LoadXml -> SetParent/SetParentHelper -> LoadResources ->
//   Initialise -> SceneActivated -> per frame: FireFirstFrame (once), ScheduledUpdate
//   (when due), Update, PrepareRender, BeginRender/Render/EndRender (when in a pass and
//   not hidden), AfterRender -> UnloadResources -> Destroy
//
// Entities script each other through triggers: an entity's XML declares named lists of
// timed messages ("TriggersOut"); firing a list queues its messages in the scene, which
// delivers each event by name to the entities of the target name when its delay has run
// out. Each class answers event names from its own EventTable, then its base's.
//
// The scene owns its entities; an entity never destroys itself. The entity holds no
// lock: its scene serialises loading, activation and unloading.

#include "toolbox/geometry/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::IO
{
class XmlNode;
}

namespace Toolbox::Entities::Interfaces
{
class FrameInfo;
class LoadingInterface;
} // namespace Toolbox::Entities::Interfaces

namespace Toolbox::Entities::Base
{

class RenderContext;

// Texts that may be null (absent) as well as empty.
using OptionalWString = std::optional<std::u16string>;
using OptionalString = std::optional<std::string>;

class IEntity
{
public:
    using FrameInfo = Interfaces::FrameInfo;
    using LoadingInterface = Interfaces::LoadingInterface;
    using KeyValues = Korvane::Collections::KeyValues;
    using XmlNode = Korvane::IO::XmlNode;

    // How an entity tells the world which rendering pass it belongs to. The classes
    // carry no data but a priority; an entity holds one (or switches between two) as a
    // member and returns it from GetRenderSettings.
    class IRenderSettings
    {
    public:
        virtual ~IRenderSettings() = default;
        virtual bool IsRendable() const { return false; }
        virtual bool IsPost() const { return false; }
        virtual bool IsBackground() const { return false; }
    };

    // Drawn in the opaque pass.
    class IRenderSettingsRendable : public virtual IRenderSettings
    {
    public:
        bool IsRendable() const override { return true; }
        virtual bool IsTransparent() const { return false; }
    };

    // Drawn in the transparent pass, far to near.
    class IRenderSettingsRendableTransparent : public virtual IRenderSettingsRendable
    {
    public:
        bool IsTransparent() const override { return true; }
    };

    // Drawn after the depth clear that follows the main passes, by ascending priority.
    class IRenderSettingsRendablePost : public virtual IRenderSettingsRendable
    {
    public:
        explicit IRenderSettingsRendablePost(std::int32_t priority = 0) : priority(priority) {}
        virtual std::int32_t GetPriority() const { return priority; }
        virtual void SetPriority(std::int32_t value) { priority = value; }
        bool IsPost() const override { return true; }

    private:
        std::int32_t priority;
    };

    // Drawn before the opaque pass, by ascending priority.
    class IRenderSettingsRendableBackground : public virtual IRenderSettingsRendable
    {
    public:
        explicit IRenderSettingsRendableBackground(std::int32_t priority = 0) : priority(priority)
        {
        }
        virtual std::int32_t GetPriority() const { return priority; }
        virtual void SetPriority(std::int32_t value) { priority = value; }
        bool IsBackground() const override { return true; }

    private:
        std::int32_t priority;
    };

    // One timed message of a trigger list: after `delay` seconds the event goes to every
    // entity named `targetId` (a null id reaches entities without a name).
    struct TriggerRecord
    {
        float delay = 0.0f;
        OptionalWString targetId;
        std::string eventName;
        OptionalWString values; // the text form of a KeyValues tree
    };

    struct TriggerList
    {
        std::string name;
        std::vector<TriggerRecord> records;
    };

    // No scheduled update pending.
    static constexpr std::int32_t NoScheduledUpdate = -1;

    IEntity();
    virtual ~IEntity();

    IEntity(const IEntity&) = delete;
    IEntity& operator=(const IEntity&) = delete;

    // True when a handler of this class chain answered the event.
    virtual bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                             KeyValues* values);
    virtual void SetRenderSettings(IRenderSettings* settings);
    // Load stage 2.
    virtual void Initialise(LoadingInterface* loading);
    // Reads the common properties ("id", "Entity", "Position", "TriggersOut"); subclasses
    // call it first, then read their own child element.
    virtual void LoadXml(XmlNode* element, LoadingInterface* loading);
    // Load stage 1: subclasses request their resources here.
    virtual void LoadResources(LoadingInterface* loading);
    virtual void SceneActivated();
    virtual void UnloadResources(LoadingInterface* loading);
    virtual bool IsBackgroundLoad() const;
    virtual void SetPosition(const Vector3& position);
    virtual Vector3 GetPosition() const;
    virtual void SetRotation(const Quaternion& rotation);
    virtual Quaternion GetRotation() const;
    // Rotation and position, then the parent's helper and the parent's world matrix;
    // evaluated on every call.
    virtual Matrix4 GetWorldMatrix();
    // The identity; model entities return their helper's transform.
    virtual Matrix4x3 GetHelperMatrix(std::string_view helperName);
    virtual void SetParent(IEntity* parent);
    virtual void SetParentHelper(const OptionalString& helperName);
    virtual void Update(FrameInfo* frameInfo);
    virtual void PrepareRender(FrameInfo* frameInfo);
    virtual void AfterRender(FrameInfo* frameInfo);
    virtual void ScheduledUpdate(FrameInfo* frameInfo);
    // FireTrigger("FirstFrame").
    virtual void FireFirstFrame(FrameInfo* frameInfo);
    // Queues the messages of every list of that name in the frame's scene.
    virtual void FireTrigger(std::string_view triggerName, FrameInfo* frameInfo);
    // Pushes the world matrix on the entity stack.
    virtual void BeginRender(RenderContext* context);
    virtual void Render(RenderContext* context);
    // Pops the entity stack.
    virtual void EndRender(RenderContext* context);
    virtual IRenderSettings* GetRenderSettings();
    // The box (in the entity's own space) that holds everything the entity draws in the
    // opaque pass, when the entity knows it; false otherwise. The scene draws entities
    // that know their box near to far (see Scene::BuildRenderLists).
    virtual bool GetOpaqueDrawBox(Vector3& minimum, Vector3& maximum);
    virtual void SetName(const OptionalWString& name);
    virtual const OptionalWString& GetName() const;
    virtual bool IsHidden() const;
    // Hidden entities are left out of every rendering pass (they still get updates and
    // events).
    virtual void SetHidden(bool hidden);
    virtual bool AreResourcesLoaded();
    virtual bool HaveResourcesFailed();
    virtual void Destroy();
    // True for "IEntity"; each subclass adds its own name and its bases'.
    virtual bool IsType(std::u16string_view typeName) const;
    // "Hide": hidden, or hidden = (the values' entry "Hide" ≠ 0) when the values hold one.
    virtual void OnHide(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    // "Unhide": visible.
    virtual void OnUnhide(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    // Appends a record to the list of that name (a new list when there is none), so
    // lists of one name merge in the order their records are added.
    void AddTrigger(std::string_view listName, TriggerRecord record);
    const std::vector<TriggerList>& GetTriggerLists() const { return triggerLists; }
    IEntity* GetParent() const { return parent; }
    const OptionalString& GetParentHelper() const { return parentHelper; }
    std::int32_t GetScheduledUpdateDelay() const { return scheduledUpdateDelay; }
    // 0 asks for a callback on the next frame, n after n milliseconds of scaled time,
    // NoScheduledUpdate cancels.
    void SetScheduledUpdateDelay(std::int32_t milliseconds) { scheduledUpdateDelay = milliseconds; }
    // The scene's once-per-frame check: counts the delay down by the frame's scaled
    // milliseconds and calls ScheduledUpdate when it runs out.
    void RunScheduledUpdate(FrameInfo* frameInfo);

    // The one shared plain settings object (not renderable) every entity starts with.
    static IRenderSettings* GetPlainRenderSettings();

protected:
    bool backgroundLoad = true;

private:
    OptionalWString name{std::u16string()};
    std::vector<TriggerList> triggerLists;
    Vector3 position;
    Quaternion rotation;
    IEntity* parent = nullptr;
    OptionalString parentHelper;
    IRenderSettings* renderSettings;
    std::int32_t scheduledUpdateDelay = 0;
    bool hidden = false;
};

} // namespace Toolbox::Entities::Base
