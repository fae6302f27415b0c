#pragma once
// The factory of one entity class: Create default-constructs a T. An entity class
// declares one static instance in its source file:
//
//     static Technical::EntityFactory<Fader> factory(u"Fader");

#include "toolbox/entities/base/entity/technical/IEntityFactory.h"

namespace Toolbox::Entities::Base::Technical
{

template <typename T> class EntityFactory : public IEntityFactory
{
public:
    explicit EntityFactory(std::u16string_view typeName) : IEntityFactory(typeName) {}
    IEntity* Create() override { return new T(); }
};

} // namespace Toolbox::Entities::Base::Technical
