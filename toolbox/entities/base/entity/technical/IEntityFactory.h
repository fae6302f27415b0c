#pragma once
// Creates entities of one type for scene files. Each entity class has exactly one
// static factory (an EntityFactory<T>), constructed during static initialisation with
// its type name; the factory registers itself on construction and unregisters itself
// on destruction.

#include <string>
#include <string_view>

namespace Toolbox::Entities::Base
{
class IEntity;
}

namespace Toolbox::Entities::Base::Technical
{

class IEntityFactory
{
public:
    explicit IEntityFactory(std::u16string_view typeName);
    virtual ~IEntityFactory();

    IEntityFactory(const IEntityFactory&) = delete;
    IEntityFactory& operator=(const IEntityFactory&) = delete;

    // A new, default-constructed entity, owned by the caller.
    virtual IEntity* Create() = 0;

    const std::u16string& GetTypeName() const { return typeName; }

private:
    std::u16string typeName;
};

} // namespace Toolbox::Entities::Base::Technical
