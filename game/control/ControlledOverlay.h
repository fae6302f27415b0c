#pragma once
// The gesture icons of one controlled character, drawn over the scene. The character
// creates it and adds it to its scene (there is no factory). Each frame it moves the
// icons (IconMotion) towards the screen points of their entities or helpers under the
// world's camera of the last frame, and draws them in the post pass from the icon
// atlas: a shadow pass, a darkening pass (reverse subtraction) and an additive pass.
//
// Nothing moves until the overlay has drawn once (it needs the picture's aspect ratio)
// and while the world has no camera. The overlay borrows its character; both belong to
// the scene, which unloads them before it destroys either.

#include "toolbox/entities/base/entity/IEntity.h"

namespace Corvel::Worlds
{

class ControlledCharacter;
struct Gesture;

class ControlledOverlay : public Toolbox::Entities::Base::IEntity
{
public:
    // Drawn after the scene's other post entities by default.
    static constexpr std::int32_t PostPriority = 900;
    static constexpr std::uint32_t ShadeColour = 0xAF000000;

    explicit ControlledOverlay(ControlledCharacter* character);

    void Update(FrameInfo* frameInfo) override;
    void BeginRender(Toolbox::Entities::Base::RenderContext* context) override;
    void Render(Toolbox::Entities::Base::RenderContext* context) override;
    void EndRender(Toolbox::Entities::Base::RenderContext* context) override;
    bool IsType(std::u16string_view typeName) const override;

    float GetAspect() const { return aspect; }
    // For tests and tools: the aspect ratio of the picture the icons are placed in.
    void SetAspect(float value) { aspect = value; }
    ControlledCharacter* GetCharacter() const { return character; }

    // The screen point (x and y from −1 to 1) of a gesture's anchor seen through
    // `viewProjection`; the division by w is left out when the depth or w is 0 or less.
    static void ProjectAnchor(Gesture& gesture,
                              const Toolbox::Entities::Base::Matrix4& viewProjection, float& x,
                              float& y);

private:
    ControlledCharacter* character;
    float aspect = 0.0f;
    IRenderSettingsRendablePost renderSettings{PostPriority};
};

} // namespace Corvel::Worlds
