#pragma once
// Rising smoke ("CigaretteSmoke"): while active, 20 particles a second leave the
// entity's origin, newest first in the list. Each particle is a short edge (points A and
// B) that rises, spreads, thins and takes its neighbours' direction, and that gusts of
// air push about; consecutive particles are drawn as one ribbon. A particle whose
// thickness has decayed breaks: broken particles cut the ribbon and are removed from the
// old end, and a run of them shrinks to its first and last member.
//
// Events: "Activate" ("Activate" > 0 starts emitting, otherwise it stops at once) and
// "SetIntensity" ("Intensity": the thickness of new particles, which eases back to 1).
// Like the flame, the smoke simulates in its own units; "scale" (default 1) gives
// their size in the scene.

#include "game/entities/ProceduralEffect.h"

#include <cstdint>
#include <vector>

namespace Corvel::Worlds
{

class CigaretteSmoke : public ProceduralEffect
{
public:
    using Vector3 = Toolbox::Entities::Base::Vector3;

    // Seconds between two particles while active.
    static constexpr float EmissionInterval = 0.05f;

    struct Particle
    {
        Vector3 a, b;
        Vector3 velocityA, velocityB;
        float thickness = 0.0f;
        float alpha = 1.0f;
        float decay = 0.0f;
        std::uint8_t id = 0;
        bool broken = false;
    };

    struct Vertex
    {
        float x, y, z;
        std::uint32_t colour;
    };

    CigaretteSmoke();

    bool HandleEvent(std::string_view eventName, FrameInfo* frameInfo, IEntity* source, KeyValues* values) override;
    // The common properties; "CigaretteSmoke": "startActive" ("yes"), "scale".
    void LoadXml(XmlNode* element, LoadingInterface* loading) override;
    void Update(FrameInfo* frameInfo) override;
    void Render(Toolbox::Entities::Base::RenderContext* context) override;
    bool IsType(std::u16string_view typeName) const override;

    // 37: "Activate".
    virtual void OnActivate(FrameInfo* frameInfo, IEntity* source, KeyValues* values);
    // 38: "SetIntensity".
    virtual void OnSetIntensity(FrameInfo* frameInfo, IEntity* source, KeyValues* values);

    // One update of `seconds` with the emitter at `emitter` (smoke units).
    void Simulate(const Vector3& emitter, float seconds);
    // The ribbon's triangles (smoke units) for the emitter at `emitter`.
    std::vector<Vertex> BuildRibbon(const Vector3& emitter) const;
    // alpha = thickness − 0.1, red 0.7, green 0.75, blue 0.8, each channel × 255
    // (the alpha kept within 0..1, so a thick particle never wraps to a faint one).
    static std::uint32_t ParticleColour(const Particle& particle);

    const std::vector<Particle>& GetParticles() const { return particles; }
    bool IsActive() const { return active; }
    void SetActive(bool value) { active = value; }
    float GetIntensity() const { return intensity; }
    void SetIntensity(float value) { intensity = value; }
    float GetScale() const { return scale; }

private:
    void Emit(const Vector3& emitter, float thickness);
    void Move(float seconds);
    void Gusts(float seconds);
    void Age(float seconds);
    void RemoveBroken();

    std::vector<Particle> particles;
    Vector3 lastEmitter;
    bool emitterKnown = false;
    float accumulator = 0.0f;
    float intensity = 1.0f;
    bool active = false;
    std::uint8_t nextId = 0;
    float scale = 1.0f;
    IRenderSettingsRendableTransparent transparent;
};

} // namespace Corvel::Worlds
