#include "toolbox/entities/base/entity/technical/EntityFactoryRegistry.h"

#include "core/debug/Exception.h"
#include "toolbox/entities/base/entity/technical/IEntityFactory.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace Toolbox::Entities::Base::Technical::EntityFactoryRegistry
{

namespace
{

// Built on first use, so factories of any translation unit may register during static
// initialisation. The list is written only while factories are made and destroyed
// (static initialisation and teardown, or a test's own factories); the lock keeps those
// writes apart from lookups on scene-loading threads.
struct Registry
{
    std::mutex lock;
    std::unique_ptr<std::vector<IEntityFactory*>> factories;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

IEntityFactory* FindLocked(Registry& registry, std::u16string_view typeName)
{
    if (!registry.factories)
        return nullptr;
    for (IEntityFactory* factory : *registry.factories)
        if (factory->GetTypeName() == typeName)
            return factory;
    return nullptr;
}

} // namespace

void Register(IEntityFactory* factory)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (!registry.factories)
        registry.factories = std::make_unique<std::vector<IEntityFactory*>>();
    registry.factories->push_back(factory);
}

void Unregister(IEntityFactory* factory)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (!registry.factories)
        return;
    auto& list = *registry.factories;
    auto found = std::find(list.begin(), list.end(), factory);
    if (found != list.end())
        list.erase(found);
    if (list.empty())
        registry.factories.reset();
}

IEntityFactory* Find(std::u16string_view typeName)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return FindLocked(registry, typeName);
}

IEntity* Create(std::u16string_view typeName)
{
    IEntityFactory* factory = Find(typeName);
    if (!factory)
        throw new Korvane::Debug::Exception(u"No factory found for entity type \"" +
                                            std::u16string(typeName) + u"\"!");
    return factory->Create();
}

std::vector<std::u16string> GetTypeNames()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::vector<std::u16string> names;
    if (registry.factories)
        for (IEntityFactory* factory : *registry.factories)
            names.push_back(factory->GetTypeName());
    return names;
}

} // namespace Toolbox::Entities::Base::Technical::EntityFactoryRegistry
