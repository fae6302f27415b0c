/*
 * Drives a wall clock entity. The base model draws the body, and a list of hand models is read
 * from the "Clock" child element, loaded through the resource manager and released on unload or
 * destruction. Each update adds scaled frame time to pendingTime. KeepTime then moves it into
 * displayedTime, in whole steps when step is above 0, with one sound trigger per update that
 * moved. SwingHands pulls each hand's angle toward displayedTime over its turn length, and Render
 * rotates each hand model about the y axis by that angle. "SetTime" events only rewrite
 * pendingTime, so the jump happens at the next update.
 */
#include "game/entities/Clock.h"

#include "core/debug/Exception.h"
#include "io/XmlNode.h"
#include "game/entities/EffectSupport.h"
#include "toolbox/entities/base/EventTable.h"
#include "toolbox/entities/base/RenderContext.h"
#include "toolbox/entities/base/RenderableModel.h"
#include "toolbox/entities/base/ResourceMan.h"
#include "toolbox/entities/base/Scene.h"
#include "toolbox/entities/base/technical/EntityFactory.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

#include <cmath>
#include <numbers>

namespace Corvel::Worlds
{

using Toolbox::Entities::Common::EntityValues::FindChild;
using Toolbox::Entities::Common::EntityValues::FloatAttribute;

namespace
{

// Registers the class under the type name "Clock" during static initialisation, so scene files can
// create it by that name.
Toolbox::Entities::Base::Technical::EntityFactory<Clock> factory(u"Clock");

// A missing element and a missing attribute both give an empty optional.
Toolbox::Entities::Base::OptionalWString Attribute(const Korvane::IO::XmlNode* element, std::u16string_view name)
{
    const std::u16string* text = element ? element->GetAttribute(name) : nullptr;
    return text ? Toolbox::Entities::Base::OptionalWString(*text) : std::nullopt;
}

} // namespace

Clock::Clock() = default;

// UnloadResources nulls each pointer after releasing it, so a model released there is not released
// again here.
Clock::~Clock()
{
    // Normally released by UnloadResources.
    for (Hand& hand : hands)
        if (hand.model)
            hand.model->Release();
}

bool Clock::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values)
{
    // Events the table does not handle fall through to the base entity.
    static const Toolbox::Entities::Base::EventTable<Clock> table{{"SetTime", &Clock::OnSetTime}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           ModelEntity::HandleEvent(eventName, frameInfo, source, values);
}

void Clock::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    ModelEntity::LoadXml(element, loading);
    // All clock values come from this child; when it is missing every value reads 0 and there are
    // no hands.
    XmlNode* own = FindChild(element, u"Clock");
    pendingTime = FloatAttribute(own, u"time", 0.0f);
    speed = FloatAttribute(own, u"speed", 0.0f);
    step = FloatAttribute(own, u"step", 0.0f);
    soundEntity = Attribute(own, u"soundEntity");
    soundName = Attribute(own, u"soundName");
    hands.clear();
    for (XmlNode* child = own ? own->GetFirstChild() : nullptr; child; child = child->GetNext())
    {
        // Text nodes and elements other than "Hand" are skipped, and so is a hand without a model
        // path.
        if (child->GetText() || child->GetName() != u"Hand")
            continue;
        const std::u16string* model = child->GetAttribute(u"model");
        if (!model)
            continue;
        Hand hand;
        hand.modelPath = *model;
        // The hand's "speed" attribute is stored as a turn length, time units per full turn, not
        // as a rate.
        hand.turnLength = FloatAttribute(child, u"speed", 0.0f);
        hands.push_back(hand);
    }
}

void Clock::LoadResources(LoadingInterface* loading)
{
    ModelEntity::LoadResources(loading);
    if (!loading || !loading->resourceMan)
        return;
    for (Hand& hand : hands)
        if (!hand.model)
            hand.model = loading->resourceMan->GetRenderableModel(hand.modelPath, loading->backgroundLoad);
}

void Clock::Initialise(LoadingInterface* loading)
{
    ModelEntity::Initialise(loading);
    // Moves the starting "time" into the displayed time; with a step above 0 up to one step can
    // stay pending.
    KeepTime();
    for (Hand& hand : hands)
    {
        // Hands start exactly on their target with no velocity, so nothing swings when the scene
        // begins.
        hand.angle = hand.turnLength != 0.0f ? displayedTime / hand.turnLength : 0.0f;
        hand.velocity = 0.0f;
    }
    Toolbox::Entities::Base::Scene* scene = loading ? loading->GetScene() : nullptr;
    if (soundEntity && scene && !scene->FindByName(soundEntity))
        EffectSupport::Report(*this, u"the tick's sound entity \u00AB" + *soundEntity +
                                         u"\u00BB is not in the scene; the clock ticks silently.");
}

void Clock::SceneActivated()
{
    ModelEntity::SceneActivated();
    for (Hand& hand : hands)
        if (hand.model)
        {
            // The paired Acquire and Release leave the hand's hold on the model balanced.
            hand.model->Acquire(true);
            hand.model->Release();
        }
}

void Clock::UnloadResources(LoadingInterface* loading)
{
    ModelEntity::UnloadResources(loading);
    for (Hand& hand : hands)
    {
        if (hand.model)
            hand.model->Release();
        hand.model = nullptr;
    }
}

bool Clock::KeepTime()
{
    if (!(step > 0.0f))
    {
        bool moved = pendingTime != 0.0f;
        displayedTime += pendingTime;
        pendingTime = 0.0f;
        return moved;
    }
    // A pending amount equal to one step does not tick yet; it must exceed it.
    if (!(pendingTime > step))
        return false;
    // The whole steps that one at a time would move while more than a step is pending.
    float steps = std::ceil(pendingTime / step) - 1.0f;
    // Example: step 5 and pending 15 give ceil(3) - 1 = 2 steps, so the displayed time grows by 10
    // and 5 stays pending until more time arrives.
    if (steps < 1.0f)
        steps = 1.0f;
    displayedTime += steps * step;
    pendingTime -= steps * step;
    return true;
}

void Clock::SwingHands(float seconds)
{
    for (Hand& hand : hands)
    {
        if (hand.turnLength == 0.0f)
            continue;
        // Damping: over one second the velocity keeps only 0.05% of itself.
        hand.velocity *= std::pow(0.0005f, seconds);
        // The spring term is the gap in turns between the target angle and the current one;
        // displayed time 30 with a turn length of 60 targets half a turn.
        hand.velocity += std::pow(0.99999f, seconds) * (displayedTime / hand.turnLength - hand.angle);
        hand.angle += hand.velocity * seconds;
    }
}

void Clock::Update(FrameInfo* frameInfo)
{
    ModelEntity::Update(frameInfo);
    // Frames of zero or negative length change nothing, not even the hands.
    if (!frameInfo || frameInfo->GetFrameTimeMs() <= 0)
        return;
    float seconds = frameInfo->GetFrameTime();
    pendingTime += seconds * speed;
    bool moved = KeepTime();
    // Only a stepping clock ticks audibly; a smooth clock never triggers the sound.
    if (moved && step > 0.0f && soundEntity)
        if (Toolbox::Entities::Base::Scene* scene = frameInfo->GetScene())
            scene->QueueTriggerNow(this, soundEntity, "Play",
                                   soundName ? Toolbox::Entities::Base::OptionalWString(u"ID:" + *soundName)
                                             : std::nullopt);
    SwingHands(seconds);
}

void Clock::Render(Toolbox::Entities::Base::RenderContext* context)
{
    ModelEntity::Render(context);
    if (!context)
        return;
    for (Hand& hand : hands)
    {
        if (!hand.model)
            continue;
        if (hand.model->HasFailed())
        {
            if (!hand.failureReported)
                EffectSupport::Report(*this, u"the hand \u00AB" + hand.modelPath + u"\u00BB is not drawn: " +
                                                 Korvane::Debug::Exception::DescribeOrEmpty(hand.model->GetError()));
            // Set after the report, so a failed hand is reported once and skipped on later frames.
            hand.failureReported = true;
            continue;
        }
        // Example: 0.25 turns gives π/2, and the quaternion holds the sine and cosine of half
        // that, π/4, about the y axis.
        float turn = hand.angle * 2.0f * std::numbers::pi_v<float>;
        Toolbox::Entities::Base::Quaternion rotation{0.0f, std::sin(turn * 0.5f), 0.0f, std::cos(turn * 0.5f)};
        // The rotation comes before the entity's matrix, so the hand turns in the clock's own
        // space; this push is paired with the pop below.
        context->PushEntityMatrix(rotation.ToMatrix() * context->GetEntityMatrix());
        hand.model->SelectAlternative(GetAlternative());
        hand.model->Render(context);
        context->PopEntityMatrix();
    }
}

bool Clock::AreResourcesLoaded()
{
    if (!ModelEntity::AreResourcesLoaded())
        return false;
    for (const Hand& hand : hands)
        if (hand.model && !hand.model->IsLoaded())
            return false;
    return true;
}

bool Clock::HaveResourcesFailed()
{
    if (ModelEntity::HaveResourcesFailed())
        return true;
    for (const Hand& hand : hands)
        if (hand.model && hand.model->HasFailed())
            return true;
    return false;
}

bool Clock::IsType(std::u16string_view typeName) const
{
    return typeName == u"Clock" || ModelEntity::IsType(typeName);
}

void Clock::OnSetTime(FrameInfo*, IEntity*, KeyValues* values)
{
    // Replaces whatever was pending. Example: displayed 10 and "Time" 25 leave 15 pending; without
    // "Time" the target is 0.
    pendingTime = EffectSupport::EventFloat(values, "Time", 0.0f) - displayedTime;
}

} // namespace Corvel::Worlds
