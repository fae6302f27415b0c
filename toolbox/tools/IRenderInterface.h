#pragma once
// Something the environment draws once per frame (a world's rendering, the model
// viewer's). While the program closes, the environment asks each element whether it is
// ready to go; an element that answers true leaves the list and is not drawn again.

namespace Toolbox::Tools
{

class IRenderInterface
{
public:
    virtual ~IRenderInterface() = default;
    // The frame's work that needs no device, before the device is taken for drawing
    // (so loader threads may upload meanwhile); Render follows in the same frame.
    virtual void Update() {}
    // Draws into the current scene (called between BeginScene and EndScene).
    virtual void Render() = 0;
    // Asked only while closing; true removes the element from the environment's list.
    virtual bool ReadyToClose() = 0;
};

} // namespace Toolbox::Tools
