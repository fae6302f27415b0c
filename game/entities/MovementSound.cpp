/*
 * Turns the rotation of scene objects into sound volume. LoadXml keeps a copy of the
 * "MovementSound" child. Once the scene is available, Initialise creates one SoundEntity per
 * "Sound" element, adds it to the scene, collects its "Response" objects and drops the copy. On
 * each update Follow measures how far each response object's x axis turned since the last frame,
 * sums the clamped amounts into a target volume and eases the sound's gain toward it. Generating
 * starts from "startGenerating" or the "StartGenerating" event and stops on "StopGenerating".
 */
#include "game/entities/MovementSound.h"

#include "core/strings/String.h"
#include "game/entities/EffectSupport.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/EventTable.h"
#include "toolbox/entities/base/entity/technical/EntityFactory.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/common/EntityValues.h"
#include "toolbox/entities/common/SoundEntity.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/geometry/Geometry.h"

#include <algorithm>
#include <cmath>

namespace Corvel::Worlds
{

using Toolbox::Entities::Base::Matrix4;
using Toolbox::Entities::Base::OptionalString;
using Toolbox::Entities::Base::OptionalWString;
using Toolbox::Entities::Base::Vector3;
using Toolbox::Entities::Common::EntityValues::FindChild;
using Toolbox::Entities::Common::EntityValues::FloatAttribute;

namespace
{

// Registers the class under the type name "MovementSound".
Toolbox::Entities::Base::Technical::EntityFactory<MovementSound> factory(u"MovementSound");

// "name" or "name$helper"; a "$" at the start names no helper.
struct EntityReference
{
    std::u16string name;
    OptionalString helper;
};

EntityReference SplitReference(const std::u16string& text)
{
    // Examples: "Car$wheel" gives name "Car" and helper "wheel"; "Car" gives no helper; "$wheel"
    // gives an empty name and no helper.
    std::size_t separator = text.find(u'$');
    EntityReference reference{text.substr(0, separator), std::nullopt};
    if (separator != std::u16string::npos && separator > 0)
        reference.helper = Korvane::Strings::Narrow(text.substr(separator + 1));
    return reference;
}

} // namespace

MovementSound::MovementSound() = default;

MovementSound::~MovementSound() = default;

bool MovementSound::HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                                KeyValues* values)
{
    static const Toolbox::Entities::Base::EventTable<MovementSound> table{
        {"StartGenerating", &MovementSound::OnStartGenerating},
        {"StopGenerating", &MovementSound::OnStopGenerating}};
    return table.Dispatch(*this, eventName, frameInfo, source, values) ||
           IEntity::HandleEvent(eventName, frameInfo, source, values);
}

void MovementSound::LoadXml(XmlNode* element, LoadingInterface* loading)
{
    IEntity::LoadXml(element, loading);
    XmlNode* found = FindChild(element, u"MovementSound");
    // The copy is read later by Initialise; a missing child resets it to null, so Initialise
    // builds nothing.
    own.reset(found ? found->Clone() : nullptr);
    const std::u16string* start = found ? found->GetAttribute(u"startGenerating") : nullptr;
    generating = start && *start == u"true";
}

void MovementSound::Initialise(LoadingInterface* loading)
{
    Toolbox::Entities::Base::Scene* scene = loading ? loading->GetScene() : nullptr;
    // Without the copy or a scene nothing is built; the copy is dropped at the end, so a second
    // call also builds nothing.
    if (!own || !scene)
        return;
    for (XmlNode* element = own->GetFirstChild(); element; element = element->GetNext())
    {
        if (element->GetText() || element->GetName() != u"Sound")
            continue;
        // The sound entity reads the child "Sound" of the element it is given.
        XmlNode wrapper(u"Sound");
        wrapper.AppendChild(element->Clone());
        auto* entity = new Toolbox::Entities::Common::SoundEntity();
        // The sound entity is loaded before it is parented or added to the scene.
        entity->LoadXml(&wrapper, loading);
        if (const std::u16string* parentText = element->GetAttribute(u"parent"))
        {
            EntityReference parent = SplitReference(*parentText);
            // The helper is set only when the parent is found; an unfound parent is reported and
            // the sound stays unparented.
            if (IEntity* found = scene->FindByName(OptionalWString(parent.name)))
            {
                entity->SetParent(found);
                entity->SetParentHelper(parent.helper);
            }
            else
                EffectSupport::Report(*this, u"the sound's parent \u00AB" + parent.name +
                                                 u"\u00BB is not in the scene.");
        }
        // The scene takes the entity; the Sound below keeps only a pointer to it.
        scene->AddEntity(entity);

        Sound sound;
        sound.entity = entity;
        for (XmlNode* child = element->GetFirstChild(); child; child = child->GetNext())
        {
            if (child->GetText() || child->GetName() != u"Response")
                continue;
            const std::u16string* objectText = child->GetAttribute(u"object");
            // A missing "object" attribute becomes an empty name, looked up like any other.
            EntityReference object = SplitReference(objectText ? *objectText : std::u16string());
            Response response;
            response.object = scene->FindByName(OptionalWString(object.name));
            // A response whose object is not found is reported and left out, so every stored
            // response has an object.
            if (!response.object)
            {
                EffectSupport::Report(*this,
                                      u"the object \u00AB" + object.name +
                                          u"\u00BB is not in the scene; its response is left out.");
                continue;
            }
            response.helper = object.helper;
            response.gain = FloatAttribute(child, u"gain", 0.0f);
            response.max = FloatAttribute(child, u"max", 0.0f);
            response.power = FloatAttribute(child, u"power", 0.0f);
            response.minus = FloatAttribute(child, u"minus", 0.0f);
            sound.responses.push_back(response);
        }
        sounds.push_back(std::move(sound));
    }
    own.reset();
}

void MovementSound::UnloadResources(LoadingInterface*)
{
    // The sound entities belong to the scene, which unloads them itself.
    sounds.clear();
}

void MovementSound::Update(FrameInfo* frameInfo)
{
    // A null frame gives 0 seconds, which Follow ignores.
    Follow(frameInfo ? frameInfo->GetFrameTime() : 0.0f);
}

void MovementSound::Follow(float seconds)
{
    // Zero seconds would divide by zero in the amount below.
    if (seconds == 0.0f)
        return;
    for (Sound& sound : sounds)
    {
        float target = 0.0f;
        // When not generating the target stays 0 and the volume fades; the stored directions are
        // not updated.
        if (generating)
            for (Response& response : sound.responses)
            {
                Matrix4 matrix = response.object->GetWorldMatrix();
                // The helper's matrix goes in front of the object's world matrix, so the direction
                // is the helper's x axis in world space.
                if (response.helper)
                    matrix = response.object->GetHelperMatrix(*response.helper).Widened() * matrix;
                // A matrix with a NaN determinant is skipped, and its stored direction is not
                // updated.
                if (std::isnan(Toolbox::Entities::Base::Matrices::Determinant(matrix)))
                    continue;
                Vector3 direction = Toolbox::Entities::Base::Matrices::TransformDirection(
                    {1.0f, 0.0f, 0.0f}, matrix);
                // Right after starting there is no previous direction, so this frame only records
                // one.
                if (!firstFrame)
                {
                    float cosine = Vector3::Dot(response.previousDirection, direction);
                    float turned =
                        EffectSupport::SignedPower((1.0f - cosine) * -0.5f, response.power);
                    float amount = std::fabs(response.gain * turned) / seconds - response.minus;
                    target += std::clamp(amount, 0.0f, response.max);
                }
                response.previousDirection = direction;
            }
        // Example at 0.1 seconds: a rising volume keeps about 66% of its old value per frame and a
        // falling one about 37%, so the volume falls faster than it rises.
        float keep = std::pow(sound.volume < target ? 0.015f : 0.00005f, seconds);
        sound.volume = (1.0f - keep) * target + keep * sound.volume;
        if (sound.entity)
            sound.entity->SetGain(sound.volume, 0.0f);
    }
    // Every sound's objects have their first direction now (clearing it after the first
    // sound only would let the others measure a turn from no direction at all).
    if (generating)
        firstFrame = false;
}

bool MovementSound::IsType(std::u16string_view typeName) const
{
    return typeName == u"MovementSound" || IEntity::IsType(typeName);
}

void MovementSound::OnStartGenerating(FrameInfo*, IEntity*, KeyValues*)
{
    generating = true;
    // Resetting firstFrame discards directions stored before generating stopped.
    firstFrame = true;
}

void MovementSound::OnStopGenerating(FrameInfo*, IEntity*, KeyValues*)
{
    generating = false;
}

} // namespace Corvel::Worlds
