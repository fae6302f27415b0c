#pragma once
// Shared pieces of the animation tests: a scratch data folder with a resource manager on
// a real window and device (Xvfb, or SDL's offscreen driver), small animations written
// with the engine's own writer and loaded through the manager, and pose checks.

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/tasks/TaskManager.h"
#include "io/IoTestSupport.h"
#include "io/VirtualFileMan.h"
#include "platform/graphics/GraphicalManager.h"
#include "tests/platform/os/TestDisplay.h"
#include "toolbox/entities/base/resources/Animation.h"
#include "toolbox/entities/base/resources/IResource.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/models/Animation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Korvane::Tests
{

using AnimationFrame = Toolbox::Models::Animation::Frame;

inline AnimationFrame At(float x, float y, float z)
{
    return {x, y, z, 0, 0, 0, 1};
}

// A frame turned `degrees` about the z axis, at (x, y, z).
inline AnimationFrame TurnedAboutZ(float degrees, float x = 0, float y = 0, float z = 0)
{
    float half = degrees * 3.14159265358979f / 360;
    return {x, y, z, 0, 0, std::sin(half), std::cos(half)};
}

struct BoneFrames
{
    std::string name;
    std::optional<std::string> parent;
    std::vector<AnimationFrame> frames;
};

// Writes PATH.nfobj / PATH.nfdat with the model object writer; every bone needs as many
// frames as the first one has (that number is the animation's length).
inline void WriteAnimation(Core::VirtualFileMan& files, const std::u16string& path,
                           float framesPerSecond, const std::vector<BoneFrames>& bones)
{
    Toolbox::Models::Animation animation;
    animation.SetName(u"fixture");
    animation.SetFramesPerSecond(framesPerSecond);
    std::uint32_t length = bones.empty() ? 0 : std::uint32_t(bones.front().frames.size());
    for (const BoneFrames& bone : bones)
        animation.FindOrAddBone(bone.name);
    animation.SetLength(length);
    for (const BoneFrames& bone : bones)
    {
        auto& record = animation.GetBones()[std::size_t(animation.FindBone(bone.name))];
        record.parent = bone.parent ? animation.FindBone(*bone.parent) : -1;
        EXPECT_EQ(bone.frames.size(), length) << bone.name;
        std::copy(bone.frames.begin(), bone.frames.end(), record.frames.begin());
    }
    animation.Save(files, path);
}

inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class AnimationResources : public ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        OS::Testing::UseTestDisplay();
        Core::Root::Get()->CreateTaskManager(2);
        Collections::KeyValues settings("Graphical");
        settings.SetInt("Resolution/Window Width", 64);
        settings.SetInt("Resolution/Window Height", 64);
        graphics = std::make_unique<Graphical::GraphicalManager>(settings);
        Core::Root::Get()->SetGraphics(graphics.get());
        resources = std::make_unique<Toolbox::Entities::Base::ResourceMan>(files);
        resources->Initialise();
        ASSERT_TRUE(Eventually(
            [&]
            {
                resources->Update();
                return resources->AreDefaultsLoaded();
            }));
    }

    void TearDown() override
    {
        if (resources)
        {
            EXPECT_TRUE(Eventually(
                [&]
                {
                    resources->Update();
                    return resources->IsEmpty();
                }))
                << "a resource was never released";
            resources->Deinitialise();
            resources.reset();
        }
        Tasks().Drain();
        Core::Root::Get()->SetGraphics(nullptr);
        graphics.reset();
        Tasks().StopThreads();
        ScratchFolder::TearDown();
    }

    static Core::TaskManager& Tasks() { return *Core::Root::Get()->GetTaskManager(); }

    // The resource manager's Update until `resource` is loaded or has failed.
    bool WaitForLoad(Toolbox::Entities::Base::IResource* resource)
    {
        return Eventually(
            [&]
            {
                resources->Update();
                return resource->IsLoaded() || resource->HasFailed();
            });
    }

    // Requests the animation in the foreground and waits for its load; the caller holds
    // the returned reference.
    Toolbox::Entities::Base::Animation* LoadAnimation(const std::u16string& path)
    {
        Toolbox::Entities::Base::Animation* animation = resources->GetAnimation(path, false);
        EXPECT_TRUE(WaitForLoad(animation));
        return animation;
    }

    // Writes the animation and loads it.
    Toolbox::Entities::Base::Animation* MakeAnimation(const std::u16string& path,
                                                      float framesPerSecond,
                                                      const std::vector<BoneFrames>& bones)
    {
        WriteAnimation(files, u"./" + path, framesPerSecond, bones);
        return LoadAnimation(u"./" + path + u".nfobj");
    }

    Core::VirtualFileMan files;
    std::unique_ptr<Graphical::GraphicalManager> graphics;
    std::unique_ptr<Toolbox::Entities::Base::ResourceMan> resources;
};

// Expects the two 4 × 3 matrices to agree within `tolerance`.
inline void ExpectMatrixNear(const std::array<float, 12>& actual,
                             const std::array<float, 12>& expected, float tolerance = 1e-5f)
{
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

} // namespace Korvane::Tests
