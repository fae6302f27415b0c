#pragma once
// Something the environment draws once per frame (a world's rendering, the model
// viewer's). While the program closes, the environment asks each element whether it is
// ready to go; an element that answers true leaves the list and is not drawn again.
//
// A still element draws the same picture as in its last frame for as long as nothing
// from outside (input, a timer, a setting) changes it. When every element is still and
// the GUI has settled, the environment presents no frames (see Environment.h); an
// element that still needs its Update now and then meanwhile (a world whose sounds
// stream) names the period.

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
    // True while the element's picture does not change by itself.
    virtual bool IsStill() { return false; }
    // Milliseconds between the Updates a still element still needs (no Render follows
    // them); -1 for none.
    virtual int GetStillUpdatePeriod() { return -1; }
};

} // namespace Toolbox::Tools
