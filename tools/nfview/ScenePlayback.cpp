#include "tools/nfview/ScenePlayback.h"

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "toolbox/entities/base/resources/Animation.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/common/AnimatedEntity.h"
#include "toolbox/entities/common/AnimationMixer.h"
#include "toolbox/entities/interfaces/IViewpoint.h"

#include <algorithm>
#include <memory>

namespace Corvel::Viewer
{

namespace Base = Toolbox::Entities::Base;
namespace Common = Toolbox::Entities::Common;
using Korvane::Debug::Exception;

ScenePlayback::ScenePlayback(const ViewerOptions& options) : options(options) {}

ScenePlayback::~ScenePlayback()
{
    Release();
}

void ScenePlayback::Apply(Base::Scene& scene, Base::ResourceMan& resources)
{
    applied = true;
    if (options.viewpoint)
    {
        auto* viewpoint = dynamic_cast<Toolbox::Entities::Interfaces::IViewpoint*>(scene.FindByName(*options.viewpoint));
        if (!viewpoint)
            throw new Exception(u"The scene has no viewpoint named \u00AB" + *options.viewpoint + u"\u00BB.");
        scene.SetCurrentViewpoint(viewpoint);
    }

    for (const ViewerOptions::AnimationChoice& choice : options.animations)
    {
        auto* entity = dynamic_cast<Common::AnimatedEntity*>(scene.FindByName(choice.entity));
        if (!entity)
            throw new Exception(u"The scene has no animated entity named \u00AB" + choice.entity + u"\u00BB.");
        Common::AnimationMixer* mixer = entity->GetMixer();
        if (!mixer)
            throw new Exception(u"The animated entity \u00AB" + choice.entity + u"\u00BB has no mixer.");

        // Wanted now, like the animations of "SetAnimation" in a running scene.
        Base::Animation* animation = resources.GetAnimation(choice.path, false);
        waiting.push_back(animation); // the request's reference; the track takes its own
        auto track = Common::AnimationMixer::MakeAnimationTrack(Korvane::Strings::ToUtf8(choice.path), animation);
        if (!choice.weight)
        {
            mixer->Play(std::move(track), 0);
            continue;
        }

        // The tracks playing so far move under one plain track that keeps the rest of
        // the weight; a child's effective weight is its parent's weight times its own,
        // and the mixer divides every bone by the sum of the weights, so the result is
        // (1 − w) × the old pose + w × the new one.
        Common::AnimationMixer::Track* root = mixer->GetRoot();
        std::unique_ptr<Common::AnimationMixer::Track> others = root->CreateTrack("Others");
        while (Common::AnimationMixer::Track* child = root->GetFirstChild())
            others->AppendChild(child->Unlink());
        others->SetWeight(1.0f - *choice.weight);
        root->AppendChild(std::move(others));
        track->SetWeight(*choice.weight);
        root->AppendChild(std::move(track));
    }
}

bool ScenePlayback::IsReady()
{
    if (!applied)
        return false;
    for (Base::Animation* animation : waiting)
    {
        if (animation->HasFailed())
        {
            std::u16string path = animation->GetPath();
            std::u16string cause = Exception::DescribeOrEmpty(animation->GetError());
            throw new Exception(u"The animation \u00AB" + path + u"\u00BB could not be played: " + cause);
        }
        if (!animation->IsLoaded())
            return false;
    }
    Release();
    return true;
}

void ScenePlayback::Release()
{
    for (Base::Animation* animation : waiting)
        animation->Release();
    waiting.clear();
}

} // namespace Corvel::Viewer
