#pragma once
// The global list of entity factories, in registration order. Factories register
// themselves during static initialisation; the list is created on the first
// registration and destroyed when its last factory leaves. Lookups take the first
// factory whose type name matches exactly, so of two factories with one key the one
// registered first wins.

#include <string_view>
#include <vector>

namespace Toolbox::Entities::Base
{
class IEntity;
}

namespace Toolbox::Entities::Base::Technical
{

class IEntityFactory;

namespace EntityFactoryRegistry
{

void Register(IEntityFactory* factory);
// Removes the first entry equal to `factory`.
void Unregister(IEntityFactory* factory);
// A new entity of that type, owned by the caller. Raises Korvane::Debug::Exception
// "No factory found for entity type "<name>"!" when no factory has the name.
IEntity* Create(std::u16string_view typeName);
// The factory that Create would use, or null.
IEntityFactory* Find(std::u16string_view typeName);
// The registered type names, in registration order.
std::vector<std::u16string> GetTypeNames();

} // namespace EntityFactoryRegistry

} // namespace Toolbox::Entities::Base::Technical
