/*
 * Hands out one function-local static settings object per kind, built on the first call. Each
 * caller of the same function gets the same pointer for the rest of the program.
 */
#include "toolbox/entities/common/SharedRenderSettings.h"

namespace Toolbox::Entities::Common::SharedRenderSettings
{

Base::IEntity::IRenderSettingsRendable* Opaque()
{
    static Base::IEntity::IRenderSettingsRendable settings;
    return &settings;
}

Base::IEntity::IRenderSettingsRendableTransparent* Transparent()
{
    static Base::IEntity::IRenderSettingsRendableTransparent settings;
    return &settings;
}

Base::IEntity::IRenderSettingsRendablePost* VignettingPost()
{
    // The post settings are built with priority 0.
    static Base::IEntity::IRenderSettingsRendablePost settings(0);
    return &settings;
}

} // namespace Toolbox::Entities::Common::SharedRenderSettings
