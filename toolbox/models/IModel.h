#pragma once
// The common base of the mesh objects.

#include "toolbox/models/IObject.h"

namespace Toolbox::Models
{

class IModel : public IObject
{
};

} // namespace Toolbox::Models
