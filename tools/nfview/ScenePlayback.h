#pragma once
// What the viewer's command line asks of the shown scene: the viewpoint looked through
// and the animations played on its animated entities. Applied once, in the first frame
// of the scene; the animations are requested in the foreground and the picture waits
// for them (IsReady), so a shot never shows a pose from before they loaded.

#include "tools/nfview/ViewerOptions.h"

#include <vector>

namespace Toolbox::Entities::Base
{
class Animation;
class ResourceMan;
class Scene;
} // namespace Toolbox::Entities::Base

namespace Corvel::Viewer
{

class ScenePlayback
{
public:
    explicit ScenePlayback(const ViewerOptions& options);
    ~ScenePlayback();
    ScenePlayback(const ScenePlayback&) = delete;
    ScenePlayback& operator=(const ScenePlayback&) = delete;

    // Switches the viewpoint and starts the animations. Throws a Korvane::Debug::Exception
    // when a named entity is missing or of the wrong kind.
    void Apply(Toolbox::Entities::Base::Scene& scene, Toolbox::Entities::Base::ResourceMan& resources);
    bool IsApplied() const { return applied; }
    // Every animation asked for has loaded. Throws the error of one that failed.
    bool IsReady();
    // Lets go of the animations still waited for (the tracks keep their own references).
    void Release();

private:
    const ViewerOptions& options;
    bool applied = false;
    // The viewer's own references, held until the animations have loaded.
    std::vector<Toolbox::Entities::Base::Animation*> waiting;
};

} // namespace Corvel::Viewer
