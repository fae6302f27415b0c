/*
 * Collects animation mixers and, on each Render, turns every listed mixer's current pose into a
 * coloured line list, streamed through the resource manager's streaming vertex buffer.
 * AnimatedEntity adds its mixer in LoadResources and removes it on unload or destruction; the
 * drawer only stores the pointers. Nothing is drawn until the buffer taken in LoadResources
 * reports loaded.
 */
#include "toolbox/entities/common/AnimationDebugEntity.h"

#include "core/Root.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/VertexLayouts.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/common/AnimationMixer.h"
#include "toolbox/entities/common/SharedRenderSettings.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/graphical/StreamingVertexBuffer.h"

#include <algorithm>

namespace Toolbox::Entities::Common
{

namespace Graphics = Korvane::Graphical;
using Graphics::ClientState;

AnimationDebugEntity::AnimationDebugEntity()
{
    SetRenderSettings(SharedRenderSettings::Opaque());
}

void AnimationDebugEntity::LoadResources(LoadingInterface* loading)
{
    if (loading && loading->resourceMan)
        lines = loading->resourceMan->GetStreamingVertexBuffer();
}

void AnimationDebugEntity::UnloadResources(LoadingInterface*)
{
    lines = nullptr;
    // Dropping both here leaves the drawer holding no mixer or buffer once its scene unloads it.
    mixers.clear();
}

void AnimationDebugEntity::AddMixer(AnimationMixer* mixer)
{
    // Null and an already listed mixer are ignored.
    if (mixer && std::find(mixers.begin(), mixers.end(), mixer) == mixers.end())
        mixers.push_back(mixer);
}

void AnimationDebugEntity::RemoveMixer(AnimationMixer* mixer)
{
    // Removes every occurrence; for an unlisted mixer this does nothing.
    mixers.erase(std::remove(mixers.begin(), mixers.end(), mixer), mixers.end());
}

std::vector<AnimationDebugEntity::LineVertex>
AnimationDebugEntity::SkeletonLines(const AnimationMixer& mixer)
{
    std::vector<LineVertex> vertices;
    std::int32_t count = mixer.GetBoneCount();
    // Two vertices for the bone's line plus six for its three axes.
    vertices.reserve(std::size_t(count) * 8);
    for (std::int32_t bone = 0; bone < count; ++bone)
    {
        const AnimationMixer::Matrix& pose = mixer.GetBoneMatrix(bone);
        // Elements 9 to 11 of a pose are its translation row, the bone's position.
        LineVertex own{pose[9], pose[10], pose[11], ChildEndColour};
        std::int32_t parent = mixer.GetBoneParent(bone);
        if (parent >= 0)
        {
            const AnimationMixer::Matrix& parentPose = mixer.GetBoneMatrix(parent);
            vertices.push_back({parentPose[9], parentPose[10], parentPose[11], ParentEndColour});
            vertices.push_back(own);
        }
        else
        {
            // A root bone's line starts at the origin in OriginColour and ends at the bone in
            // RootEndColour.
            vertices.push_back({0, 0, 0, OriginColour});
            own.colour = RootEndColour;
            vertices.push_back(own);
        }
        // The axes: the rotation rows are the bone's x, y and z directions.
        const std::uint32_t axisColours[3] = {AxisXColour, AxisYColour, AxisZColour};
        for (std::size_t axis = 0; axis < 3; ++axis)
        {
            vertices.push_back({pose[9], pose[10], pose[11], axisColours[axis]});
            // Each axis ends at the position plus one rotation row, so its drawn length is that
            // row's length.
            vertices.push_back({pose[9] + pose[axis * 3], pose[10] + pose[axis * 3 + 1],
                                pose[11] + pose[axis * 3 + 2], axisColours[axis]});
        }
    }
    return vertices;
}

void AnimationDebugEntity::Render(Base::RenderContext*)
{
    Graphics::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics();
    // With no graphics manager, or a buffer not yet loaded, this frame draws nothing.
    if (!graphics || !lines || lines->GetState() != Korvane::Resources::Resource::Loaded)
        return;
    graphics->SetState(ClientState::ColourVertex, 1);
    graphics->SetState(ClientState::AlphaBlendEnable, 1);
    graphics->SetState(ClientState::Lighting, 0);
    graphics->SetState(ClientState::DepthTestEnable, 1);
    graphics->SetState(ClientState::DepthWriteEnable, 1);
    graphics->SetState(ClientState::SourceBlend, Graphics::BlendFactor::SourceAlpha);
    graphics->SetState(ClientState::DestinationBlend, Graphics::BlendFactor::InverseSourceAlpha);
    graphics->SetTexture(0, nullptr);
    graphics->SetVertexDeclaration(Graphics::Layouts::PositionColour);
    // The stride matches LineVertex: three floats and one packed colour.
    lines->SetStride(sizeof(LineVertex));
    // One bone's eight vertices at a time, well inside the staging area.
    for (AnimationMixer* mixer : mixers)
    {
        std::vector<LineVertex> vertices = SkeletonLines(*mixer);
        for (std::size_t first = 0; first < vertices.size(); first += 8)
        {
            // Always 8 for lists built by SkeletonLines; the min only guards a shorter tail.
            std::size_t count = std::min<std::size_t>(8, vertices.size() - first);
            auto* target = static_cast<LineVertex*>(lines->Reserve(std::uint32_t(count), false));
            std::copy_n(vertices.begin() + std::ptrdiff_t(first), count, target);
        }
    }
    // Flushed once, after every mixer has been streamed.
    lines->Flush();
}

bool AnimationDebugEntity::AreResourcesLoaded()
{
    // False before LoadResources and after UnloadResources, when no buffer is held.
    return lines && lines->GetState() == Korvane::Resources::Resource::Loaded;
}

bool AnimationDebugEntity::HaveResourcesFailed()
{
    // No buffer held counts as not failed.
    return lines && lines->GetState() == Korvane::Resources::Resource::Failed;
}

bool AnimationDebugEntity::IsType(std::u16string_view typeName) const
{
    return typeName == u"AnimationDebugEntity" || IEntity::IsType(typeName);
}

} // namespace Toolbox::Entities::Common
