#pragma once
// Sounds that follow how fast things turn ("MovementSound"): each "Sound" element
// becomes a sound entity of its own (placed by its "parent", "name" or "name$helper"),
// whose volume follows the turning of its "Response" objects: each frame the angle an
// object's x axis turned through, shaped by "power", times "gain" per second, less
// "minus", at most "max", summed over the responses. The volume rises quickly towards
// that and falls slowly. While not generating ("StopGenerating") the target is 0, so
// the sounds fade out; "StartGenerating" (or "startGenerating" "true") starts again,
// with one frame to take the objects' directions first.
//
// A parent or object that names no entity of the scene is reported once and left out.

#include "toolbox/entities/base/IEntity.h"

#include <memory>
#include <vector>

namespace Toolbox::Entities::Common
{
class SoundEntity;
}

namespace Corvel::Worlds
{

class MovementSound : public Toolbox::Entities::Base::IEntity
{
public:
    struct Response
    {
        IEntity* object = nullptr;
        Toolbox::Entities::Base::OptionalString helper;
        float gain = 0.0f;
        float max = 0.0f;
        float power = 0.0f;
        float minus = 0.0f;
        Toolbox::Entities::Base::Vector3 previousDirection;
    };

    struct Sound
    {
        Toolbox::Entities::Common::SoundEntity* entity = nullptr; // owned by the scene
        float volume = 0.0f;
        std::vector<Response> responses;
    };

    MovementSound();
    ~MovementSound() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    // The common properties; "MovementSound": "startGenerating" and its "Sound" elements,
    // kept until the scene initialises the entity.
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    // Creates the sound entities and finds the objects.
    void Initialise(LoadingInterface* loading) override;
    void UnloadResources(LoadingInterface* loading) override;
    void Update(FrameInfo* frameInfo) override;
    bool IsType(std::u16string_view typeName) const override;

    // 38: "StartGenerating".
    virtual void OnStartGenerating(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    // 39: "StopGenerating".
    virtual void OnStopGenerating(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    // One update of `seconds`.
    void Follow(float seconds);

    bool IsGenerating() const { return generating; }
    bool IsFirstFrame() const { return firstFrame; }
    std::vector<Sound>& GetSounds() { return sounds; }

private:
    bool generating = false;
    bool firstFrame = true;
    std::vector<Sound> sounds;
    std::unique_ptr<XmlNode> own;
};

} // namespace Corvel::Worlds
