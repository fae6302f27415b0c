#pragma once
// The base of the GPU buffer resources: what they share when they create and release
// their device objects.
//
// Creation only tries the graphical manager's device lock: while settings are applied
// (the lock is held for the whole of ApplySettings) the load step reports that it has
// to run again instead of waiting, so loading never blocks a reset and no object is
// made on a device that is being reset. A resource enters the device list when it
// creates its object (and the reset list when that object dies with every reset); a
// creation that fails leaves both lists again, so a failed resource is never waited for
// or reloaded. Every state change wakes a reset that waits for unloads, and a resource
// about to be deleted leaves the reset's work lists.

#include "core/debug/Exception.h"
#include "core/resources/Resource.h"
#include "platform/graphics/GraphicalManager.h"

#include <cstdint>
#include <string>

namespace Korvane::Graphical
{

class DeviceResource : public Resources::Resource
{
protected:
    ~DeviceResource() override = default;

    bool BeforeDelete(Tasks::Task* task) override;
    void AfterStep() override;

    // The manager the buffers live on (the root's); asserts that there is one.
    static GraphicalManager& Manager();

    // Runs `create` (which makes the device object) under the device lock, with this
    // resource in the device list. Returns false, doing nothing, when the lock is not
    // free. Exceptions leave the lists and the lock and are wrapped in `failure`.
    template <typename Create> bool CreateUnderDeviceLock(const char16_t* failure, Create create)
    {
        GraphicalManager& manager = Manager();
        if (!manager.TryEnterDeviceLock())
            return false;
        try
        {
            manager.RegisterDeviceResource(this);
            create(manager);
        }
        catch (Debug::Exception* caught)
        {
            Unregister();
            manager.LeaveDeviceLock();
            throw new Debug::Exception(failure, caught);
        }
        manager.LeaveDeviceLock();
        return true;
    }

    // Where a vertex or index buffer lives, from its BufferFlags. Throws "Buffer cannot
    // be both static and dynamic." or "Buffer is static nor dynamic.".
    struct BufferPlacement
    {
        GPU::Pool pool;
        std::uint32_t usage;
        bool diesOnReset; // a default-pool object: the buffer joins the reset list
    };
    static BufferPlacement PlaceBuffer(std::uint32_t flags);

    // Leaves the reset and device lists (before the device object is released).
    void Unregister();

    // The device refused an object: "DirectX's <what> gave DXGetErrorDescription: «…»."
    // followed by `details`.
    [[noreturn]] static void RaiseRefused(const char16_t* what, GPU::Result result,
                                          const std::u16string& details = {});
};

} // namespace Korvane::Graphical
