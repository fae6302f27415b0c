#pragma once
// A skinned model posed every frame by an animation mixer: the characters of a scene.
//
// The entity reads its model and default animation from its "AnimatedEntity" element and
// requests them while its scene loads. Each frame (PrepareRender) the mixer advances and
// blends its tracks and the model instance is skinned once with the resulting pose;
// entities attached to a bone ("name$bone") follow the pose through GetHelperMatrix.
// Events: "SetMaterial" picks the material alternative drawn from the next frame on,
// "SetAnimation" cross-fades to another animation. Game entities derive from it and add
// tracks of their own through GetMixer.

#include "toolbox/entities/base/entity/IEntity.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Korvane::Debug
{
class Exception;
}

namespace Toolbox::Entities::Base
{
class IResource;
class ResourceMan;
class RiggedModelRef;
} // namespace Toolbox::Entities::Base

namespace Toolbox::Entities::Common
{

class AnimationDebugEntity;
class AnimationMixer;

class AnimatedEntity : public Base::IEntity
{
public:
    // Seconds of the cross-fade into the default animation.
    static constexpr float DefaultFadeSeconds = 2.5f;

    AnimatedEntity();
    ~AnimatedEntity() override;

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source,
                     KeyValues* values) override;
    // The common properties, then "AnimatedEntity": fails with "No AnimatedEntity node."
    // when it is absent.
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    // With "debug" set: the scene's skeleton drawer, created once.
    void LoadResources(LoadingInterface* loading) override;
    // Moves the model's pending load into the foreground.
    void SceneActivated() override;
    void UnloadResources(LoadingInterface* loading) override;
    // The pose of the mixer bone of that name, or the identity.
    Base::Matrix4x3 GetHelperMatrix(std::string_view boneName) override;
    // Mixes the frame's pose and skins the model with it (not while hidden).
    void PrepareRender(FrameInfo* frameInfo) override;
    void Render(Base::RenderContext* context) override;
    bool AreResourcesLoaded() override;
    bool HaveResourcesFailed() override;
    bool IsType(std::u16string_view typeName) const override;

    // The first error of the model or of a watched resource, or null.
    virtual Korvane::Debug::Exception* GetResourceError();
    // Null after UnloadResources.
    virtual AnimationMixer* GetMixer();
    virtual bool IsAnimated() const { return true; }
    // "SetMaterial": the entry "Alternative" (integer) is drawn from the next frame on.
    virtual void OnSetMaterial(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    // "SetAnimation": "Path" (required) cross-faded in over "Speed" seconds (default 1).
    virtual void OnSetAnimation(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    Base::RiggedModelRef* GetModel() const { return model; }
    std::int32_t GetMaterialAlternative() const { return materialAlternative; }
    const std::optional<std::u16string>& GetDefaultAnimationPath() const
    {
        return defaultAnimationPath;
    }
    AnimationDebugEntity* GetDebugEntity() const { return debugEntity; }

protected:
    // Counts `resource` (one reference, handed over) among the resources the entity
    // waits for; released in UnloadResources.
    void WatchResource(Base::IResource* resource);

private:
    // Hands the model's bind matrices to the mixer once the model is loaded, so bones
    // that no track moves rest in their bind pose.
    void SetBindPose();

    std::unique_ptr<AnimationMixer> mixer;
    Base::RiggedModelRef* model = nullptr;
    std::optional<std::u16string> defaultAnimationPath;
    std::int32_t materialAlternative = 0;
    std::vector<Base::IResource*> watched;
    bool debug = false;
    AnimationDebugEntity* debugEntity = nullptr; // owned by the scene
    bool bindPoseSet = false;
};

} // namespace Toolbox::Entities::Common
