#pragma once
// The character the player steers ("ControlledCharacter"): an animated entity of the
// scene whose mind (CharacterControl) reads the movements and thoughts files named by
// its "Control" element and decides, frame by frame, which gesture it performs and which
// inner-voice line it speaks.
//
//   <Entity type="ControlledCharacter" id="hero">
//     <AnimatedEntity model="…"/>
//     <Control movements="./data/…/Movements.xml" thoughts="./data/…/Thoughts.xml"
//              subtitles="subtitles"/>
//   </Entity>
//
// Loading: LoadXml keeps the scene and resource manager; LoadResources reads the
// movements file and requests every gesture's animation, the extras' animations and the
// two icon materials; Initialise finds the icon and extra entities, enters the start
// gesture, reads the thoughts, and adds the voice (a sound entity in the group
// "SoundGroups$Voice", gain 4) and the icon overlay to the scene, which owns both. The
// first update starts the thought sequence at the chapter the profile names.
//
// What the mind does to the world: gesture animations cross-fade under the character's
// "Base" track, extras cross-fade the mixers of other animated entities, triggers go
// through the scene at once, and voice lines play on the voice. The character holds one
// reference on every animation and material it requested and on the current line's
// sound; UnloadResources releases them all.

#include "game/control/CharacterControl.h"
#include "game/entities/AnimatedEntityCV.h"

#include <memory>
#include <string>

namespace Toolbox::Entities::Base
{
class Material;
class ResourceMan;
class Scene;
} // namespace Toolbox::Entities::Base

namespace Toolbox::Entities::Common
{
class SoundEntity;
}

namespace Corvel::Worlds
{

class ControlledOverlay;

class ControlledCharacter : public AnimatedEntityCV, public CharacterControl::Output
{
public:
    static constexpr std::u16string_view VoiceGroup = u"SoundGroups$Voice";
    static constexpr float VoiceGain = 4.0f;

    ControlledCharacter();
    ~ControlledCharacter() override;

    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void LoadResources(LoadingInterface* loading) override;
    void Initialise(LoadingInterface* loading) override;
    void UnloadResources(LoadingInterface* loading) override;
    void Update(FrameInfo* frameInfo) override;
    bool AreResourcesLoaded() override;
    bool IsType(std::u16string_view typeName) const override;

    CharacterControl& GetControl() { return *control; }
    const std::u16string& GetMovementsPath() const { return movementsPath; }
    const std::u16string& GetThoughtsPath() const { return thoughtsPath; }
    const std::u16string& GetSubtitlesName() const { return subtitlesName; }
    Toolbox::Entities::Common::SoundEntity* GetVoice() const { return voice; }
    ControlledOverlay* GetOverlay() const { return overlay; }
    Toolbox::Entities::Base::Scene* GetScene() const { return scene; }
    Toolbox::Entities::Base::ResourceMan* GetResourceMan() const { return resourceMan; }
    Toolbox::Entities::Base::Material* GetIconMaterial() const { return iconMaterial; }
    Toolbox::Entities::Base::Material* GetIconShadowMaterial() const { return iconShadowMaterial; }

private:
    using ISoundBuffer = CharacterControl::ISoundBuffer;

    // CharacterControl::Output: what the mind does to the scene.
    void CrossFadeCharacter(Gesture& gesture, float seconds) override;
    void CrossFadeExtra(GestureExtra& extra, bool after, float seconds) override;
    void SendTrigger(std::u16string_view entityName, std::string_view triggerName,
                     std::u16string_view values) override;
    ISoundBuffer* RequestSound(std::u16string_view path) override;
    void PlayVoice(ISoundBuffer* sound) override;

    void ReleaseGestureResources();

    std::unique_ptr<CharacterControl> control;
    std::u16string movementsPath;
    std::u16string thoughtsPath;
    std::u16string subtitlesName;
    Toolbox::Entities::Common::SoundEntity* voice = nullptr; // owned by the scene
    ControlledOverlay* overlay = nullptr;                    // owned by the scene
    Toolbox::Entities::Base::Scene* scene = nullptr;
    Toolbox::Entities::Base::ResourceMan* resourceMan = nullptr;
    Toolbox::Entities::Base::Material* iconMaterial = nullptr;
    Toolbox::Entities::Base::Material* iconShadowMaterial = nullptr;
    FrameInfo* currentFrame = nullptr; // during Update only
    bool gesturesBuilt = false;
};

} // namespace Corvel::Worlds
