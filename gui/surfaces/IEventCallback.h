#pragma once
// A GUI event receiver called directly by the desktop (no event system in between):
// widgets register themselves for the events of their inner parts this way.

#include <string_view>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Skein::Surfaces
{

class Surface;

class IEventCallback
{
public:
    virtual ~IEventCallback() = default;
    // `values` (may be null) belongs to the desktop and lives for the call only.
    virtual void OnGuiEvent(Surface* sender, std::u16string_view type,
                            Korvane::Collections::KeyValues* values) = 0;
};

} // namespace Skein::Surfaces
