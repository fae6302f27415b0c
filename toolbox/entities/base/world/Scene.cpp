#include "toolbox/entities/base/world/Scene.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "platform/gpu/Device.h"
#include "toolbox/entities/base/entity/RenderContext.h"
#include "toolbox/entities/base/entity/technical/EntityFactoryRegistry.h"
#include "toolbox/entities/base/world/World.h"
#include "toolbox/entities/interfaces/FrameInfo.h"
#include "toolbox/entities/interfaces/IViewpoint.h"
#include "toolbox/entities/interfaces/LoadingInterface.h"
#include "toolbox/geometry/Geometry.h"

#include <algorithm>
#include <memory>

namespace Toolbox::Entities::Base
{

using Korvane::Debug::Exception;
using Korvane::IO::XmlNode;
using Korvane::Threads::Guard;

namespace
{

const XmlNode* FindChildElement(const XmlNode* element, std::u16string_view name)
{
    for (const XmlNode* child = element->GetFirstChild(); child; child = child->GetNext())
        if (!child->GetText() && child->GetName() == name)
            return child;
    return nullptr;
}

// The priority of a post or background entity (0 for settings classes of their own that
// answer IsPost or IsBackground without being one of the prioritised classes).
std::int32_t PriorityOf(IEntity::IRenderSettings* settings)
{
    if (auto* post = dynamic_cast<IEntity::IRenderSettingsRendablePost*>(settings))
        return post->GetPriority();
    if (auto* background = dynamic_cast<IEntity::IRenderSettingsRendableBackground*>(settings))
        return background->GetPriority();
    return 0;
}

bool IsTransparent(IEntity::IRenderSettings* settings)
{
    auto* rendable = dynamic_cast<IEntity::IRenderSettingsRendable*>(settings);
    return rendable && rendable->IsTransparent();
}

// Inserts before the first entry whose priority is greater than or equal to its own:
// ascending priority, and among equal priorities the later entity first.
void InsertByPriority(std::vector<IEntity*>& list, std::vector<std::int32_t>& keys, IEntity* entity,
                      std::int32_t priority)
{
    auto position = std::lower_bound(keys.begin(), keys.end(), priority);
    std::size_t index = std::size_t(position - keys.begin());
    keys.insert(position, priority);
    list.insert(list.begin() + std::ptrdiff_t(index), entity);
}

// Inserts before the first entry whose distance is less than or equal to its own: far
// to near, and among equal distances the later entity first.
void InsertByDistance(std::vector<IEntity*>& list, std::vector<float>& keys, IEntity* entity,
                      float distance)
{
    auto position = std::lower_bound(keys.begin(), keys.end(), distance, std::greater<float>());
    std::size_t index = std::size_t(position - keys.begin());
    keys.insert(position, distance);
    list.insert(list.begin() + std::ptrdiff_t(index), entity);
}

// The distance from `camera` to the farthest corner of the entity's opaque draw box, or
// a negative value when the entity does not know its box.
float FarthestBoxDistance(IEntity* entity, const Vector3& camera)
{
    Vector3 minimum;
    Vector3 maximum;
    if (!entity->GetOpaqueDrawBox(minimum, maximum))
        return -1.0f;
    Matrix4 world = entity->GetWorldMatrix();
    float farthest = 0.0f;
    for (int corner = 0; corner < 8; ++corner)
    {
        Vector3 point{corner & 1 ? maximum.x : minimum.x, corner & 2 ? maximum.y : minimum.y,
                      corner & 4 ? maximum.z : minimum.z};
        farthest = std::max(farthest, Vector3::Distance(camera, Matrices::TransformPoint(point, world)));
    }
    return farthest;
}

// Opaque models go near to far, so the depth test turns away the hidden pixels of the
// ones behind before they are shaded (on a software rasteriser, shading is most of a
// frame's cost). Opaque models test and write depth, so the picture does not depend on
// their order. Only runs of consecutive entities that know their box are reordered
// (stably, by the farthest corner of the box, which puts a room around the camera after
// what stands in it); every other entity keeps its place between them.
void SortOpaqueModels(std::vector<IEntity*>& list, std::vector<std::pair<float, IEntity*>>& keyed,
                      const Vector3& camera)
{
    auto byDistance = [](const std::pair<float, IEntity*>& a, const std::pair<float, IEntity*>& b)
    { return a.first < b.first; };
    std::size_t index = 0;
    while (index < list.size())
    {
        keyed.clear();
        std::size_t start = index;
        for (; index < list.size(); ++index)
        {
            float distance = FarthestBoxDistance(list[index], camera);
            if (distance < 0.0f)
                break;
            keyed.emplace_back(distance, list[index]);
        }
        if (keyed.size() > 1)
        {
            std::stable_sort(keyed.begin(), keyed.end(), byDistance);
            for (std::size_t offset = 0; offset < keyed.size(); ++offset)
                list[start + offset] = keyed[offset].second;
        }
        if (index == start)
            ++index; // an entity without a box keeps its place
    }
}

void RenderEntity(IEntity* entity, RenderContext* context)
{
    entity->BeginRender(context);
    entity->Render(context);
    entity->EndRender(context);
}

} // namespace

Scene::Scene(std::u16string_view path, World* world) : path(path), world(world) {}

Scene::~Scene()
{
    // Entities are normally gone after Unload; a scene deleted without it still frees them.
    for (IEntity* entity : entities)
        entity->Destroy();
}

const std::u16string& Scene::GetPath() const
{
    return path;
}

bool Scene::IsLoaded() const
{
    return loaded.load();
}

bool Scene::IsChainLoaded() const
{
    // The chain has no cycle (refused at load), so the walk ends.
    for (const Scene* scene = this; scene; scene = scene->skyBoxScene.load())
        if (!scene->IsLoaded())
            return false;
    return true;
}

Scene* Scene::LoadedSkyBox() const
{
    Scene* skyBox = skyBoxScene.load();
    return skyBox && skyBox->IsLoaded() ? skyBox : nullptr;
}

std::unique_ptr<IEntity> Scene::ReadFirstEntity(Korvane::Core::VirtualFileMan& files,
                                                std::u16string_view path,
                                                std::u16string_view typeName,
                                                Interfaces::LoadingInterface* loading)
{
    if (!files.Exists(path))
        return nullptr;
    std::unique_ptr<Korvane::IO::XmlDocument> document;
    {
        std::unique_ptr<Korvane::IO::IFile> file = files.Open(path, Korvane::IO::OpenFlags::Read);
        document = std::make_unique<Korvane::IO::XmlDocument>(*file);
    }
    const XmlNode* root = document->GetRootElement();
    const XmlNode* list = root ? FindChildElement(root, u"Entities") : nullptr;
    for (XmlNode* element = list ? list->GetFirstChild() : nullptr; element;
         element = element->GetNext())
    {
        const std::u16string* type = element->GetAttribute(u"type");
        if (element->GetText() || element->GetName() != u"Entity" || !type || *type != typeName)
            continue;
        std::unique_ptr<IEntity> entity(Technical::EntityFactoryRegistry::Create(*type));
        const std::u16string* id = element->GetAttribute(u"id");
        entity->SetName(id ? OptionalWString(*id) : OptionalWString());
        entity->LoadXml(element, loading);
        return entity;
    }
    return nullptr;
}

void Scene::Load()
{
    try
    {
        LoadSteps(active.load());
    }
    catch (Exception* cause)
    {
        throw new Exception(u"Error loading a scene.", cause);
    }
}

void Scene::LoadSteps(bool activeAtStart)
{
    Korvane::Core::VirtualFileMan* files = world ? world->GetFiles() : nullptr;
    if (!files || !files->Exists(path))
        throw new Exception(u"Could not find the scene \u00AB" + path + u"\u00BB");
    std::unique_ptr<Korvane::IO::XmlDocument> document;
    {
        std::unique_ptr<Korvane::IO::IFile> file = files->Open(path, Korvane::IO::OpenFlags::Read);
        document = std::make_unique<Korvane::IO::XmlDocument>(*file);
    }
    const XmlNode* root = document->GetRootElement();
    if (!root || root->GetName() != u"Scene")
        throw new Exception(u"Has no root scene: \u00AB" + path + u"\u00BB");

    ReadMeta(*root);

    Interfaces::LoadingInterface loadingInterface(
        this, world, world ? world->GetResourceMan() : nullptr, !activeAtStart);
    viewpoints.clear();
    loadStage = 0;

    // Creation pass: every entity exists and has its name before any reads its XML, so
    // entities may look each other up while reading.
    std::vector<XmlNode*> elements;
    std::vector<std::optional<std::u16string>> parentTexts;
    if (const XmlNode* list = FindChildElement(root, u"Entities"))
    {
        for (XmlNode* element = list->GetFirstChild(); element; element = element->GetNext())
        {
            if (element->GetText() || element->GetName() != u"Entity")
                continue;
            const std::u16string* parentText = element->GetAttribute(u"parent");
            const std::u16string* type = element->GetAttribute(u"type");
            IEntity* entity =
                Technical::EntityFactoryRegistry::Create(type ? *type : std::u16string());
            const std::u16string* id = element->GetAttribute(u"id");
            entity->SetName(id ? OptionalWString(*id) : OptionalWString());
            {
                Guard guard(lock);
                entities.push_back(entity);
            }
            elements.push_back(element);
            parentTexts.push_back(parentText ? std::optional<std::u16string>(*parentText)
                                             : std::nullopt);
        }
    }

    // Reading pass: element i pairs with the i-th entity of the creation pass; entities
    // added while reading come after all of them.
    for (std::size_t index = 0; index < elements.size(); ++index)
        entities[index]->LoadXml(elements[index], &loadingInterface);

    // Parent pass: "name" or "name$helper".
    for (std::size_t index = 0; index < parentTexts.size(); ++index)
    {
        if (!parentTexts[index])
            continue;
        const std::u16string& text = *parentTexts[index];
        std::size_t separator = text.find(u'$');
        IEntity* entity = entities[index];
        entity->SetParent(FindByName(OptionalWString(text.substr(0, separator))));
        if (separator != std::u16string::npos)
            entity->SetParentHelper(Korvane::Strings::Narrow(text.substr(separator + 1)));
    }

    // Stage 1. Entities added meanwhile are reached by the growing index.
    for (std::size_t index = 0; index < entities.size(); ++index)
        entities[index]->LoadResources(&loadingInterface);
    {
        Guard guard(lock);
        loadStage = 1;
        viewpoints.clear();
        for (IEntity* entity : entities)
            if (dynamic_cast<IViewpoint*>(entity))
                viewpoints.push_back(entity);
    }

    // Stage 2.
    for (std::size_t index = 0; index < entities.size(); ++index)
    {
        IEntity* entity = entities[index];
        entity->Initialise(&loadingInterface);
        firstFrameList.push_back(entity);
    }

    {
        Guard guard(lock);
        loadStage = 2;
        // A scene that became active while it loaded is activated here: Acquire activates
        // only scenes that are already loaded, so each activation happens exactly once.
        if (active.load())
            ActivateEntitiesLocked();
        loadStage = 3;
        loaded = true;
    }
    PickDefaultViewpoint();
}

void Scene::ReadMeta(const XmlNode& root)
{
    const XmlNode* meta = FindChildElement(&root, u"Meta");
    const XmlNode* background = meta ? FindChildElement(meta, u"Background") : nullptr;
    if (!background)
        return;
    if (const std::u16string* colour = background->GetAttribute(u"colour"))
        backgroundColour = std::uint32_t(Korvane::Strings::ParseNumeral(*colour, 16));
    const XmlNode* skyBox = FindChildElement(background, u"SkyBox");
    if (!skyBox)
        return;
    if (const std::u16string* reference = skyBox->GetAttribute(u"ref"))
        skyBoxRef = *reference;
    const std::u16string* skyBoxPath = skyBox->GetAttribute(u"path");
    if (!skyBoxPath || !world)
        return;

    // Every scene sets its sky box under the world lock after walking the chain it would
    // join, so the scene that would close a cycle sees it and refuses.
    Guard worldGuard(world->GetLock());
    for (Scene* scene = world->FindScene(*skyBoxPath); scene; scene = scene->skyBoxScene.load())
        if (scene == this)
            throw new Exception(u"The sky box \u00AB" + *skyBoxPath +
                                u"\u00BB of the scene \u00AB" + path +
                                u"\u00BB leads back to the scene.");
    // Preloaded unless this scene is active by now.
    skyBoxScene = world->GetScene(*skyBoxPath, !active.load());
}

void Scene::Unload()
{
    Scene* skyBox = nullptr;
    {
        Guard guard(lock);
        loaded = false;
        Interfaces::LoadingInterface loadingInterface(
            this, world, world ? world->GetResourceMan() : nullptr, false);
        while (!entities.empty())
        {
            IEntity* entity = entities.front();
            entity->UnloadResources(&loadingInterface);
            entities.erase(entities.begin());
            entity->Destroy();
        }
        firstFrameList.clear();
        viewpoints.clear();
        currentViewpoint = nullptr;
        backgroundList.clear();
        opaqueList.clear();
        transparentList.clear();
        postList.clear();
        backgroundKeys.clear();
        postKeys.clear();
        transparentKeys.clear();
        // Queued records name destroyed entities as their sources.
        triggerQueue.clear();
        skyBox = skyBoxScene.exchange(nullptr);
    }
    if (skyBox && world)
        world->ReleaseScene(skyBox);
}

void Scene::ActivateEntities()
{
    Guard guard(lock);
    ActivateEntitiesLocked();
}

void Scene::ActivateEntitiesLocked()
{
    for (std::size_t index = 0; index < entities.size(); ++index)
        entities[index]->SceneActivated();
}

void Scene::Acquire(bool preload)
{
    Guard guard(lock);
    ++refCount;
    if (active.load() || preload)
        return;
    active = true;
    if (Scene* skyBox = skyBoxScene.load())
    {
        // Activates the sky box without keeping a second reference on it.
        skyBox->Acquire(false);
        skyBox->Release();
    }
    if (loaded.load())
        ActivateEntitiesLocked();
}

void Scene::Release()
{
    Guard guard(lock);
    --refCount;
}

std::int32_t Scene::GetRefCount()
{
    Guard guard(lock);
    return refCount;
}

Scene::IViewpoint* Scene::GetDefaultViewpoint()
{
    return viewpoints.empty() ? nullptr : dynamic_cast<IViewpoint*>(viewpoints.front());
}

Scene::IViewpoint* Scene::GetCurrentViewpoint()
{
    return currentViewpoint;
}

void Scene::SetCurrentViewpoint(IViewpoint* viewpoint)
{
    currentViewpoint = viewpoint;
}

std::uint32_t Scene::GetBackgroundColour()
{
    if (Scene* skyBox = skyBoxScene.load())
        return skyBox->GetBackgroundColour();
    return backgroundColour;
}

void Scene::Update(FrameInfo* frameInfo)
{
    if (Scene* skyBox = LoadedSkyBox())
        skyBox->Update(frameInfo);
    frameInfo->scene = this;

    std::vector<IEntity*> firstFrames;
    firstFrames.swap(firstFrameList);
    for (IEntity* entity : firstFrames)
        entity->FireFirstFrame(frameInfo);

    const std::vector<IEntity*> snapshot = entities;
    for (IEntity* entity : snapshot)
        entity->RunScheduledUpdate(frameInfo);

    ProcessTriggers(frameInfo, TriggerPasses);
    UpdateEntities(frameInfo);
    BuildRenderLists(frameInfo);
}

void Scene::UpdateEntities(FrameInfo* frameInfo)
{
    for (std::size_t index = 0; index < entities.size(); ++index)
        entities[index]->Update(frameInfo);
}

void Scene::BuildRenderLists(FrameInfo* frameInfo)
{
    backgroundList.clear();
    opaqueList.clear();
    transparentList.clear();
    postList.clear();
    backgroundKeys.clear();
    postKeys.clear();
    transparentKeys.clear();

    Vector3 camera;
    if (IViewpoint* viewpoint = frameInfo ? frameInfo->GetViewpoint() : nullptr)
        camera = Matrices::GetTranslation(viewpoint->GetCameraMatrix());

    for (IEntity* entity : entities)
    {
        IEntity::IRenderSettings* settings = entity->GetRenderSettings();
        if (!settings || !settings->IsRendable() || entity->IsHidden())
            continue;
        if (settings->IsPost())
            InsertByPriority(postList, postKeys, entity, PriorityOf(settings));
        else if (settings->IsBackground())
            InsertByPriority(backgroundList, backgroundKeys, entity, PriorityOf(settings));
        else if (IsTransparent(settings))
            InsertByDistance(
                transparentList, transparentKeys, entity,
                Vector3::Distance(camera, Matrices::GetTranslation(entity->GetWorldMatrix())));
        else
            opaqueList.push_back(entity);
    }
    SortOpaqueModels(opaqueList, opaqueKeys, camera);
}

void Scene::PrepareRender(FrameInfo* frameInfo)
{
    if (Scene* skyBox = LoadedSkyBox())
        skyBox->PrepareRender(frameInfo);
    frameInfo->scene = this;
    for (std::size_t index = 0; index < entities.size(); ++index)
        entities[index]->PrepareRender(frameInfo);
}

void Scene::RenderMain(RenderContext* context)
{
    if (Scene* skyBox = LoadedSkyBox())
    {
        Matrix4 follow = Matrices::Scaling(SkyBoxScale);
        Vector3 offset = context->cameraPosition * (1.0f - SkyBoxScale);
        follow.m[3][0] = offset.x;
        follow.m[3][1] = offset.y;
        follow.m[3][2] = offset.z;
        context->PushSceneMatrix(context->GetEntityMatrix() * follow);
        skyBox->RenderMain(context);
        context->PopSceneMatrix();
        if (Korvane::GPU::Device* device = context->GetDevice())
            device->Clear(Korvane::GPU::ClearFlag::ZBuffer, 0, 1.0f, 0);
    }
    for (IEntity* entity : backgroundList)
        RenderEntity(entity, context);
    for (IEntity* entity : opaqueList)
        RenderEntity(entity, context);
    for (IEntity* entity : transparentList)
        RenderEntity(entity, context);
}

void Scene::RenderPost(RenderContext* context)
{
    if (Scene* skyBox = LoadedSkyBox())
        skyBox->RenderPost(context);
    for (IEntity* entity : postList)
        RenderEntity(entity, context);
}

void Scene::AfterRender(FrameInfo* frameInfo)
{
    if (Scene* skyBox = LoadedSkyBox())
        skyBox->AfterRender(frameInfo);
    frameInfo->scene = this;
    for (std::size_t index = 0; index < entities.size(); ++index)
        entities[index]->AfterRender(frameInfo);
}

void Scene::ProcessTriggers(FrameInfo* frameInfo, int passes)
{
    if (triggerQueue.empty())
        return;
    float elapsed = frameInfo ? frameInfo->GetFrameTime() : 0.0f;
    for (QueuedTrigger& record : triggerQueue)
        record.delay -= elapsed;

    // Records before `start` were found pending by an earlier pass (their delays do not
    // change within the frame); each pass looks at the records up to the end of the
    // queue as it stood when the pass began, so records queued by handlers wait for the
    // next pass.
    std::size_t start = 0;
    for (int pass = 0; pass < passes; ++pass)
    {
        std::size_t end = triggerQueue.size();
        if (start >= end)
            break;
        std::size_t kept = start;
        for (std::size_t index = start; index < end; ++index)
        {
            if (triggerQueue[index].delay > 0.0f)
            {
                if (kept != index)
                    triggerQueue[kept] = std::move(triggerQueue[index]);
                ++kept;
                continue;
            }
            // Taken out before delivery: handlers may queue records, which can move the
            // queue's storage.
            QueuedTrigger record = std::move(triggerQueue[index]);
            Deliver(record, frameInfo);
        }
        triggerQueue.erase(triggerQueue.begin() + std::ptrdiff_t(kept),
                           triggerQueue.begin() + std::ptrdiff_t(end));
        start = kept;
    }
}

void Scene::Deliver(const QueuedTrigger& record, FrameInfo* frameInfo)
{
    std::vector<IEntity*> targets;
    FindAllByName(targets, record.targetId);
    if (targets.empty())
        return;
    std::unique_ptr<Korvane::Collections::KeyValues> values(
        record.values ? Korvane::Collections::KeyValues::ParseText(*record.values, true) : nullptr);
    for (IEntity* target : targets)
        target->HandleEvent(record.eventName, frameInfo, record.source, values.get());
}

void Scene::AddEntity(IEntity* entity)
{
    Guard guard(lock);
    entities.push_back(entity);
    Interfaces::LoadingInterface loadingInterface(
        this, world, world ? world->GetResourceMan() : nullptr, !active.load());
    if (loadStage.load() >= 1)
        entity->LoadResources(&loadingInterface);
    if (loadStage.load() >= 2)
        entity->Initialise(&loadingInterface);
    if (dynamic_cast<IViewpoint*>(entity))
        viewpoints.push_back(entity);
    PickDefaultViewpoint();
}

void Scene::FindByType(std::vector<IEntity*>& list, std::u16string_view typeName)
{
    if (Scene* skyBox = LoadedSkyBox())
        skyBox->FindByType(list, typeName);
    for (IEntity* entity : entities)
        if (entity->IsType(typeName))
            list.push_back(entity);
}

IEntity* Scene::FindByName(const OptionalWString& name)
{
    for (IEntity* entity : entities)
        if (entity->GetName() == name)
            return entity;
    if (Scene* skyBox = LoadedSkyBox())
        return skyBox->FindByName(name);
    return nullptr;
}

void Scene::FindAllByName(std::vector<IEntity*>& list, const OptionalWString& name)
{
    if (Scene* skyBox = LoadedSkyBox())
        skyBox->FindAllByName(list, name);
    for (IEntity* entity : entities)
        if (entity->GetName() == name)
            list.push_back(entity);
}

void Scene::QueueTriggerNow(IEntity* source, const OptionalWString& targetId,
                            std::string_view eventName, const OptionalWString& values)
{
    QueueTrigger(0.0f, source, targetId, eventName, values);
}

void Scene::QueueTrigger(float delay, IEntity* source, const OptionalWString& targetId,
                         std::string_view eventName, const OptionalWString& values)
{
    triggerQueue.push_back({delay, source, targetId, values, std::string(eventName)});
}

void Scene::PickDefaultViewpoint()
{
    if (!currentViewpoint)
        currentViewpoint = GetDefaultViewpoint();
    viewpointChanged = true;
}

bool Scene::HasViewpointChanged()
{
    return viewpointChanged;
}

void Scene::ClearViewpointChanged()
{
    viewpointChanged = false;
}

} // namespace Toolbox::Entities::Base
