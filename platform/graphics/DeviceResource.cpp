/*
 * Shared helpers of the GPU buffer resources: reaching the root's graphical manager, leaving its
 * device, reset and work lists, turning BufferFlags into a pool and usage, and raising errors for
 * device objects the device refused.
 */
#include "platform/graphics/DeviceResource.h"

#include "core/Root.h"
#include "core/debug/Assert.h"
#include "platform/graphics/BufferFlags.h"

namespace Korvane::Graphical
{

GraphicalManager& DeviceResource::Manager()
{
    GraphicalManager* manager = Core::Root::Get()->GetGraphics();
    KORVANE_ASSERT(manager);
    return *manager;
}

bool DeviceResource::BeforeDelete(Tasks::Task*)
{
    // No assert here, unlike Manager(): when the root has no graphical manager, there are no work
    // lists to leave.
    if (GraphicalManager* manager = Core::Root::Get()->GetGraphics())
        manager->ForgetResource(this);
    return false;
}

void DeviceResource::AfterStep()
{
    // Wakes a reset that is blocked in WaitForUnloads, so it checks the resource states again.
    if (GraphicalManager* manager = Core::Root::Get()->GetGraphics())
        manager->NotifyResourceProgress();
}

DeviceResource::BufferPlacement DeviceResource::PlaceBuffer(std::uint32_t flags)
{
    bool isStatic = (flags & BufferFlags::Static) != 0;
    bool isDynamic = (flags & BufferFlags::Dynamic) != 0;
    if (isStatic && isDynamic)
        throw new Debug::Exception(u"Buffer cannot be both static and dynamic.");
    if (!isStatic && !isDynamic)
        throw new Debug::Exception(u"Buffer is static nor dynamic.");
    BufferPlacement placement{GPU::Pool::Managed, GPU::Usage::WriteOnly, false};
    // For example Dynamic | Readable gives the default pool, Dynamic usage without WriteOnly, and
    // diesOnReset true; Static alone gives the managed pool and WriteOnly.
    if (isDynamic)
        placement = {GPU::Pool::Default, GPU::Usage::Dynamic | GPU::Usage::WriteOnly, true};
    if (flags & BufferFlags::Readable)
        placement.usage &= ~GPU::Usage::WriteOnly;
    return placement;
}

void DeviceResource::Unregister()
{
    // The resource leaves the reset list first, then the device list.
    GraphicalManager& manager = Manager();
    manager.UnregisterResetResource(this);
    manager.UnregisterDeviceResource(this);
}

void DeviceResource::RaiseRefused(const char16_t* what, GPU::Result result, const std::u16string& details)
{
    throw new Debug::Exception(u"DirectX's " + std::u16string(what) + u" gave DXGetErrorDescription: «" +
                               GPU::DescribeResult(result) + u"»." + details);
}

} // namespace Korvane::Graphical
