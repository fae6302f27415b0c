#pragma once
// Draws the skeletons of animation mixers as lines: per bone a line from its parent (or
// the origin) and its three axes. Made in code by animated entities whose "debug" flag
// is set, one per scene; never by a scene file.

#include "toolbox/entities/base/entity/IEntity.h"

#include <cstdint>
#include <vector>

namespace Toolbox::Graphical
{
class StreamingVertexBuffer;
}

namespace Toolbox::Entities::Common
{

class AnimationMixer;

class AnimationDebugEntity : public Base::IEntity
{
public:
    // Line colours (ARGB).
    static constexpr std::uint32_t ParentEndColour = 0xFFA000FF;
    static constexpr std::uint32_t ChildEndColour = 0xFFFF00AF;
    static constexpr std::uint32_t OriginColour = 0xFFFFFFFF;
    static constexpr std::uint32_t RootEndColour = 0xFFFF00FF;
    static constexpr std::uint32_t AxisXColour = 0xFFFF0000;
    static constexpr std::uint32_t AxisYColour = 0xFF00FF00;
    static constexpr std::uint32_t AxisZColour = 0xFF0000FF;

    struct LineVertex
    {
        float x, y, z;
        std::uint32_t colour;
    };

    AnimationDebugEntity();

    // Takes the resource manager's streaming vertex buffer.
    void LoadResources(LoadingInterface* loading) override;
    void UnloadResources(LoadingInterface* loading) override;
    void Render(Base::RenderContext* context) override;
    bool AreResourcesLoaded() override;
    bool HaveResourcesFailed() override;
    bool IsType(std::u16string_view typeName) const override;

    // Listed once however often it is added; the mixer must outlive its listing.
    void AddMixer(AnimationMixer* mixer);
    void RemoveMixer(AnimationMixer* mixer);
    const std::vector<AnimationMixer*>& GetMixers() const { return mixers; }

    // The line list of one mixer's skeleton: eight vertices per bone.
    static std::vector<LineVertex> SkeletonLines(const AnimationMixer& mixer);

private:
    std::vector<AnimationMixer*> mixers;
    Graphical::StreamingVertexBuffer* lines = nullptr; // the resource manager's
};

} // namespace Toolbox::Entities::Common
