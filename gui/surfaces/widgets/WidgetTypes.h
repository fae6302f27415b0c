#pragma once
// The layout types of the widgets, handed to the layout loader's type registry when it
// is first used, so every layout can name any widget without further set-up.

#include "gui/layouts/LayoutLoader.h"

#include <functional>
#include <string_view>

namespace Skein::Surfaces
{

void ForEachWidgetType(const std::function<void(std::u16string_view type,
                                                Layouts::LayoutLoader::Creator creator)>& visit);

} // namespace Skein::Surfaces
