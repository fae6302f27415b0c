#pragma once
// Sound entities read from XML and run frame by frame outside a world: the fixture
// creates an entity through its factory, reads its element, loads its resources through
// the test's resource manager, and runs its per-frame calls with chosen frame times.

#include "SoundTestSupport.h"
#include "io/IFile.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "toolbox/entities/base/entity/IEntity.h"
#include "toolbox/entities/base/entity/technical/EntityFactoryRegistry.h"
#include "toolbox/entities/base/world/Scene.h"
#include "toolbox/entities/interfaces/IViewpoint.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"

#include <cmath>

namespace Korvane::Tests
{

// A camera at a fixed place.
class FixedViewpoint : public Toolbox::Entities::Interfaces::IViewpoint
{
public:
    std::int32_t GetSpareValue() override { return 0; }
    float GetFieldOfView() override { return 1.0f; }
    float GetNear() override { return 1.0f; }
    float GetFar() override { return 100.0f; }
    float GetAspect() override { return 0.0f; }
    std::uint16_t GetBorder() override { return 0; }
    Toolbox::Entities::Base::Matrix4 GetCameraMatrix() override { return camera; }

    Toolbox::Entities::Base::Matrix4 camera = Toolbox::Entities::Base::Matrix4::Identity();
};

class SoundEntityTest : public SoundTest
{
protected:
    using IEntity = Toolbox::Entities::Base::IEntity;
    using Scene = Toolbox::Entities::Base::Scene;

    void TearDown() override
    {
        // The scene owns its entities and destroys them with itself.
        for (IEntity* entity : entities)
            entity->UnloadResources(&loading);
        entities.clear();
        scene.reset();
        SoundTest::TearDown();
    }

    // The entity of an "Entity" element, read, with its resources loaded and activated.
    template <typename Type> Type* Load(const std::string& element)
    {
        if (!scene)
            scene = std::make_unique<Scene>(u"./test-scene.xml", nullptr);
        loading = Toolbox::Entities::Interfaces::LoadingInterface(scene.get(), nullptr,
                                                                  resources.get(), false);
        WriteFile("entity.xml", "<?xml version=\"1.0\"?>\n" + element);
        std::unique_ptr<IO::XmlDocument> document;
        {
            std::unique_ptr<IO::IFile> file = files->Open(u"./entity.xml", IO::OpenFlags::Read);
            document = std::make_unique<IO::XmlDocument>(*file);
        }
        IO::XmlNode* root = document->GetRoot();
        while (root && root->GetText())
            root = root->GetNext();
        const std::u16string* type = root->GetAttribute(u"type");
        IEntity* entity = Toolbox::Entities::Base::Technical::EntityFactoryRegistry::Create(*type);
        const std::u16string* id = root->GetAttribute(u"id");
        entity->SetName(id ? Toolbox::Entities::Base::OptionalWString(*id)
                           : Toolbox::Entities::Base::OptionalWString());
        scene->AddEntity(entity);
        entity->LoadXml(root, &loading);
        entity->LoadResources(&loading);
        EXPECT_TRUE(Frames([&] { return entity->AreResourcesLoaded(); }));
        entity->SceneActivated();
        entities.push_back(entity);
        auto* typed = dynamic_cast<Type*>(entity);
        EXPECT_NE(typed, nullptr);
        return typed;
    }

    // One frame of `scaled` seconds of entity time (`real` unscaled, the sound's own
    // clock) for every entity: scheduled updates, then updates, as a scene runs them.
    void Run(float scaled, float real, float timeScale = 1.0f, float visibility = 1.0f)
    {
        FrameInfo frame;
        frame.frameTime = scaled;
        frame.realFrameTime = real;
        frame.frameTimeMs = std::int32_t(std::lround(scaled * 1000.0f));
        frame.timeScale = timeScale;
        frame.visibility = visibility;
        frame.resourceMan = resources.get();
        frame.viewpoint = &viewpoint;
        frame.scene = scene.get();
        for (IEntity* entity : entities)
            entity->RunScheduledUpdate(&frame);
        for (IEntity* entity : entities)
            entity->Update(&frame);
    }

    // Frames of the real time passed (about 20 ms each) for `seconds`; `each` after each.
    void RunRealTime(double seconds, const std::function<void()>& each = {})
    {
        ForRealTime(seconds,
                    [&](float passed)
                    {
                        Run(passed, passed);
                        if (each)
                            each();
                    });
    }

    std::unique_ptr<Scene> scene;
    Toolbox::Entities::Interfaces::LoadingInterface loading;
    FixedViewpoint viewpoint;
    std::vector<IEntity*> entities;
};

} // namespace Korvane::Tests
