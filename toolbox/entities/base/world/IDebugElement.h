#pragma once
// A developer overlay element (a debug panel) that the world runs once per frame from
// its debug list. The world calls only RunFrame; the other operations are for the
// panels themselves and do nothing here.

namespace Toolbox::Entities::Base
{

class World;

class IDebugElement
{
public:
    virtual ~IDebugElement() = default;
    // Once per frame, in the frame task, after the overlay update.
    virtual void RunFrame(World*) {}
    virtual void Open() {}
    virtual void Close() {}
    virtual bool IsOpen() { return false; }
    virtual void Show() {}
    virtual void Hide() {}
    virtual bool IsShown() { return false; }
    virtual void Refresh() {}
};

} // namespace Toolbox::Entities::Base
