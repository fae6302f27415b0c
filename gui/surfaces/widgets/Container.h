#pragma once
// A plain holder of surfaces (layout type "Container"). With "resize-to-content" on, it
// fits itself around its children (the right and bottom edges of the placed ones, on the
// axes the property names) at the start of the next GUI frame after a child was added or
// removed, and whenever a routing frame finds its children's extent changed.

#include "gui/surfaces/Surface.h"

namespace Skein::Surfaces
{

class Container : public Surface
{
public:
    using Surface::Surface;

    std::u16string_view TypeName() const override { return u"Container"; }
    void AddChild(Surface* child) override;
    void RemoveChild(Surface* child) override;
    void HandleInput(InputState& input) override;
    // Fits the container to its children now (on the axes resize-to-content names).
    void FitToContent();

private:
    void FitLater();
    bool fitPosted = false;
};

} // namespace Skein::Surfaces
