#pragma once
// The render settings objects that several entities share: the opaque and transparent
// main-pass settings, and the post settings of priority 0 that every vignetting (and the
// game's overlay) draws with. They carry no state beyond their pass and priority.

#include "toolbox/entities/base/entity/IEntity.h"

namespace Toolbox::Entities::Common::SharedRenderSettings
{

Base::IEntity::IRenderSettingsRendable* Opaque();
Base::IEntity::IRenderSettingsRendableTransparent* Transparent();
// Post pass, priority 0.
Base::IEntity::IRenderSettingsRendablePost* VignettingPost();

} // namespace Toolbox::Entities::Common::SharedRenderSettings
