/*
 * Ties each factory's registry entry to its lifetime: the name is stored before Register so
 * lookups can match it at once, and the destructor removes the entry again.
 */
#include "toolbox/entities/base/entity/technical/IEntityFactory.h"

#include "toolbox/entities/base/entity/technical/EntityFactoryRegistry.h"

namespace Toolbox::Entities::Base::Technical
{

IEntityFactory::IEntityFactory(std::u16string_view typeName) : typeName(typeName)
{
    EntityFactoryRegistry::Register(this);
}

IEntityFactory::~IEntityFactory()
{
    EntityFactoryRegistry::Unregister(this);
}

} // namespace Toolbox::Entities::Base::Technical
