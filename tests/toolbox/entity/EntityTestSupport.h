/*
 * Test entity classes that record what is done to them, plus helpers that turn names and engine
 * exception chains into plain strings. Probe is the base of the others: it records each event in
 * its own received list and also in two static lists shared by every probe, which keep their
 * contents across tests until ResetLogs is called. Each derived class changes one thing: Drawn
 * picks a render pass, Camera answers as a viewpoint, and Broken throws while loading resources.
 * The four inline factory objects at the end are built during static initialisation, so the type
 * names are known before any test runs.
 */
#pragma once
// Test-only entity classes, registered under test-only type names, that record what the
// scene and the world do to them.

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/IEntity.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/IViewpoint.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

#include <functional>
#include <string>
#include <vector>

namespace Toolbox::Entities::Tests
{

using Base::IEntity;
using Base::OptionalWString;

inline std::string Utf8(std::u16string_view text)
{
    return Korvane::Strings::ToUtf8(text);
}

// A null entity and an entity whose name is empty (no value) both give "<null>", so logs can be
// compared as plain strings.
inline std::string NameOf(const IEntity* entity)
{
    return entity && entity->GetName() ? Utf8(*entity->GetName()) : std::string("<null>");
}

// The whole chain of a thrown engine exception, outermost message first, "|" between.
inline std::string MessageChain(Korvane::Debug::Exception* exception)
{
    std::string chain;
    // Walks the Inner links from the outermost exception. A one-link chain has no "|", and a null
    // exception gives the empty string.
    for (Korvane::Debug::Exception* link = exception; link; link = link->Inner())
        chain += (chain.empty() ? "" : "|") + Utf8(link->GetMessage());
    // Only the outermost exception is deleted here, and the pointer is dead for the caller
    // afterwards.
    delete exception;
    return chain;
}

// Only engine exceptions thrown by pointer are caught; any other exception type propagates to the
// test. If the action returns normally, the result is "<nothing thrown>".
inline std::string ThrownChain(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (Korvane::Debug::Exception* exception)
    {
        return MessageChain(exception);
    }
    return "<nothing thrown>";
}

// Records events, frames and passes; answers "Ping" by firing its trigger list "Pong"
// and "Spawn" by adding a new probe to the scene.
class Probe : public IEntity
{
public:
    struct Received
    {
        std::string event;
        std::string source;
        std::string values; // "Hide=0" style: name=value of the tree's entries
    };

    // The event is recorded before dispatch, so events that no table answers still appear in
    // received, log() and handlers(). Returns true when the probe's own table or the base chain
    // handles the event.
    bool HandleEvent(std::string_view name, Interfaces::FrameInfo* frameInfo, IEntity* source,
                     Korvane::Collections::KeyValues* values) override
    {
        // Built once, on first use. It holds two "Note" entries; entity_test expects notes to be 1
        // after one "Note", which shows that only the first entry for a name is dispatched.
        static const Base::EventTable<Probe> table{
            {"Ping", &Probe::OnPing}, {"Note", &Probe::OnNote}, {"Note", &Probe::OnNoteShadowed}};
        received.push_back({std::string(name), NameOf(source), Describe(values)});
        log().push_back(NameOf(this) + ":" + std::string(name));
        handlers().push_back(this);
        return table.Dispatch(*this, name, frameInfo, source, values) ||
               IEntity::HandleEvent(name, frameInfo, source, values);
    }

    void OnPing(Interfaces::FrameInfo* frameInfo, IEntity*, Korvane::Collections::KeyValues*)
    {
        // Fires the "Pong" list with the same frame info that came with "Ping".
        FireTrigger("Pong", frameInfo);
    }
    void OnNote(Interfaces::FrameInfo*, IEntity*, Korvane::Collections::KeyValues*) { ++notes; }
    void OnNoteShadowed(Interfaces::FrameInfo*, IEntity*, Korvane::Collections::KeyValues*)
    {
        notes += 100;
    }

    void LoadXml(Korvane::IO::XmlNode* element, Interfaces::LoadingInterface* loading) override
    {
        // The base reads first, so the name and common properties are set before the spawn and
        // before the stage is recorded.
        IEntity::LoadXml(element, loading);
        // The child is added only while spawnWhileReading is set and a loading interface with a
        // scene exists; a null loading interface skips it.
        if (spawnWhileReading && loading && loading->GetScene())
        {
            auto* child = new Probe();
            child->SetName(u"spawned");
            loading->GetScene()->AddEntity(child);
        }
        stages.push_back("LoadXml");
    }
    void LoadResources(Interfaces::LoadingInterface*) override
    {
        stages.push_back("LoadResources");
    }
    void Initialise(Interfaces::LoadingInterface*) override { stages.push_back("Initialise"); }
    void SceneActivated() override { stages.push_back("SceneActivated"); }
    void FireFirstFrame(Interfaces::FrameInfo* frameInfo) override
    {
        ++firstFrames;
        IEntity::FireFirstFrame(frameInfo);
    }
    void ScheduledUpdate(Interfaces::FrameInfo*) override
    {
        ++scheduledUpdates;
        // nextDelay defaults to NoScheduledUpdate, so a probe runs one scheduled update unless the
        // test sets nextDelay first.
        SetScheduledUpdateDelay(nextDelay);
    }
    void Update(Interfaces::FrameInfo* frameInfo) override
    {
        ++updates;
        // frameInfo is dereferenced here, so callers must pass a frame.
        lastFrameTime = frameInfo->GetFrameTime();
    }
    void Render(Base::RenderContext*) override { log().push_back("render:" + NameOf(this)); }
    bool IsType(std::u16string_view typeName) const override
    {
        return typeName == u"TestProbe" || IEntity::IsType(typeName);
    }

    // A leaf node describes itself; otherwise only its direct children are listed, in order, one
    // level deep. For example, a tree with children x: 1 and Hide: 0 gives "x=1;Hide=0;", and a
    // missing value leaves nothing after "=".
    static std::string Describe(Korvane::Collections::KeyValues* values)
    {
        if (!values)
            return "";
        std::string text;
        auto add = [&](Korvane::Collections::KeyValues* node)
        {
            const char16_t* value = node->WStringValue();
            text += node->Name() + "=" + (value ? Utf8(value) : std::string()) + ";";
        };
        if (!values->FirstChild())
            add(values);
        for (auto* child = values->FirstChild(); child; child = child->NextSibling())
            add(child);
        return text;
    }

    // A log shared by every probe, in call order (reset by each test).
    static std::vector<std::string>& log()
    {
        // A function-local static, so every probe in the process appends to the same vector.
        static std::vector<std::string> entries;
        return entries;
    }
    // Every probe that handled an event, in call order.
    static std::vector<const IEntity*>& handlers()
    {
        static std::vector<const IEntity*> entries;
        return entries;
    }
    static void ResetLogs()
    {
        log().clear();
        handlers().clear();
    }
    // Read by LoadXml; it is false by default, and a test that sets it has to clear it again
    // itself.
    static bool spawnWhileReading;

    std::vector<Received> received;
    std::vector<std::string> stages;
    int notes = 0;
    int firstFrames = 0;
    int scheduledUpdates = 0;
    int updates = 0;
    float lastFrameTime = -1.0f;
    // The delay that each ScheduledUpdate asks for next.
    std::int32_t nextDelay = IEntity::NoScheduledUpdate;
};
inline bool Probe::spawnWhileReading = false;

// A probe drawn in a chosen pass.
class Drawn : public Probe
{
public:
    // The settings objects are members, so they live exactly as long as the entity. Each Use call
    // re-points the entity at a different member.
    Drawn() { SetRenderSettings(&opaque); }
    void UsePost(std::int32_t priority)
    {
        // The priority is set on the member before the entity is pointed at it.
        post.SetPriority(priority);
        SetRenderSettings(&post);
    }
    void UseBackground(std::int32_t priority)
    {
        background.SetPriority(priority);
        SetRenderSettings(&background);
    }
    void UseTransparent() { SetRenderSettings(&transparent); }

    IRenderSettingsRendable opaque;
    IRenderSettingsRendableTransparent transparent;
    IRenderSettingsRendablePost post;
    IRenderSettingsRendableBackground background;
};

// A viewpoint: the camera matrix is its world matrix.
class Camera : public Interfaces::IViewpoint, public Probe
{
public:
    std::int32_t GetSpareValue() override { return 0; }
    float GetFieldOfView() override { return fieldOfView; }
    float GetNear() override { return 1.0f; }
    float GetFar() override { return 100.0f; }
    float GetAspect() override { return aspect; }
    std::uint16_t GetBorder() override { return border; }
    // Returns the world matrix, so moving the camera or its parent moves the view.
    Base::Matrix4 GetCameraMatrix() override { return GetWorldMatrix(); }

    float fieldOfView = 1.5f;
    float aspect = 0.0f;
    std::uint16_t border = 0;
};

// Fails while loading its resources.
class Broken : public Probe
{
public:
    void LoadResources(Interfaces::LoadingInterface*) override
    {
        // Thrown by pointer; ThrownChain catches it and deletes it.
        throw new Korvane::Debug::Exception(u"Broken resources");
    }
};

// Inline variables, so there is one registration per type however many test files include this
// header.
inline Base::Technical::EntityFactory<Probe> probeFactory{u"TestProbe"};
inline Base::Technical::EntityFactory<Drawn> drawnFactory{u"TestDrawn"};
inline Base::Technical::EntityFactory<Camera> cameraFactory{u"TestCamera"};
inline Base::Technical::EntityFactory<Broken> brokenFactory{u"TestBroken"};

} // namespace Toolbox::Entities::Tests
