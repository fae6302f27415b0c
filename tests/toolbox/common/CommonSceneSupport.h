#pragma once
// Scenes of common entities loaded by a world without a window: the scene folder of the
// entity tests, scenes written by each test, and frames run by hand with a chosen frame
// time and viewpoint.

#include "tests/toolbox/world/EntityTestWorld.h"

#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/common/CommonEntities.h"

#include <gtest/gtest.h>

namespace Toolbox::Entities::Tests
{

class CommonScene : public SceneFolder
{
protected:
    void SetUp() override
    {
        SceneFolder::SetUp();
        Common::CommonEntities::Link();
    }

    // Writes "./scenes/<name>.xml" with these entities and loads it (active).
    Base::Scene* LoadEntities(const std::string& name, const std::string& entities)
    {
        WriteScene("scenes/" + name + ".xml", "<Scene><Entities>" + entities + "</Entities></Scene>");
        std::u16string path = u"./scenes/" + Korvane::Strings::FromUtf8(name) + u".xml";
        Base::Scene* scene = world->LoadScene(path, false, false);
        Drain();
        EXPECT_TRUE(scene->IsLoaded());
        return scene;
    }

    // One frame of the scene's update with `seconds` of scaled time, seen through the
    // scene's current viewpoint.
    void RunFrame(Base::Scene* scene, float seconds)
    {
        Interfaces::FrameInfo frame;
        frame.world = world.get();
        frame.frameTime = seconds;
        frame.realFrameTime = seconds;
        frame.frameTimeMs = std::int32_t(seconds * 1000.0f);
        frame.viewpoint = scene->GetCurrentViewpoint();
        scene->Update(&frame);
        scene->PrepareRender(&frame);
    }

    template <typename Type> Type* Named(Base::Scene* scene, const char16_t* name)
    {
        return dynamic_cast<Type*>(scene->FindByName(OptionalWString(name)));
    }
};

} // namespace Toolbox::Entities::Tests
