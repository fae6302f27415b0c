/*
 * The frame thread (Render) and a worker task (UpdateSkein) take turns over the desktop's picture
 * through the done flag. StartUpdate clears done and queues a task; the task sets done when it
 * ends; only then does Render upload the drawn rows and start the next task. Resizes remake the
 * texture and hold drawing until an update at the new size finishes. IsSettled and KeepUpdating
 * let the environment skip frames yet keep the desktop updating.
 */
#include "toolbox/tools/SkeinRenderer.h"

#include "core/Root.h"
#include "core/debug/Exception.h"
#include "core/resources/Resource.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "gui/surfaces/Desktop.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/graphics/States.h"
#include "platform/graphics/TextureBuffer.h"
#include "platform/graphics/VertexLayouts.h"
#include "platform/input/KeyRecord.h"
#include "platform/input/builder/Port.h"
#include "platform/os/VirtualKeys.h"
#include "toolbox/core/Environment.h"
#include "toolbox/graphical/screenVertexBuffer.h"

#include <algorithm>
#include <cstring>

namespace Toolbox::Tools
{

using Korvane::Graphical::ClientState;
using Korvane::Resources::Resource;
namespace BlendFactor = Korvane::Graphical::BlendFactor;

namespace
{

// Null when the root has no graphics manager; callers check for that.
Korvane::Graphical::GraphicalManager* Graphics()
{
    return Korvane::Core::Root::Get()->GetGraphics();
}

} // namespace

// The desktop-update task: timed updates, the desktop's frame, its drawing; then done.
class SkeinRenderer::UpdateSkein : public Korvane::Tasks::Task
{
public:
    explicit UpdateSkein(SkeinRenderer& renderer) : renderer(renderer) {}
    // Runs on a worker thread, while the frame thread reads only the atomics until done is true.
    void Run() override
    {
        // The flag is set however the update ends, so nobody waits for it forever; an
        // error still ends the program through the task manager.
        struct Finish
        {
            SkeinRenderer& renderer;
            ~Finish()
            {
                // Counted before done is stored, so a thread that sees done also sees the count.
                renderer.completedUpdates.fetch_add(1);
                renderer.done.store(true);
                // A still screen that waited for this update looks again.
                if (renderer.environment)
                    renderer.environment->Recheck();
            }
        } finish{renderer};
        if (renderer.environment)
            renderer.environment->RunTimedUpdates();
        if (renderer.desktop)
        {
            // A step limit of 0 means none, passed on as the largest 32-bit value.
            renderer.desktop->FrameUpdateAtMost(renderer.stepLimit ? renderer.stepLimit : 0xFFFFFFFFu);
            // A draw that changed the picture makes the settled check fail until a frame has
            // uploaded it.
            if (renderer.desktop->Draw())
                renderer.drewUnshown.store(true);
        }
    }

private:
    SkeinRenderer& renderer;
};

SkeinRenderer::SkeinRenderer(Korvane::Tasks::PriorityGroup* group, Core::Environment* environment)
    : environment(environment), group(group)
{
    // Without graphics the texture still gets a 1 × 1 size, so it is never made with zero width or
    // height.
    std::uint32_t width = 0, height = 0;
    if (Korvane::Graphical::GraphicalManager* graphics = Graphics())
    {
        width = std::uint32_t(std::max(graphics->GetWidth(), 1));
        height = std::uint32_t(std::max(graphics->GetHeight(), 1));
    }
    texture = new Korvane::Graphical::TextureBuffer(
        1, std::max(width, 1u), std::max(height, 1u), Korvane::Graphical::TextureFormat::A8R8G8B8,
        Korvane::Graphical::TexturePool::Managed, Korvane::Graphical::TextureUsage::Static);
    quad = new Graphical::screenVertexBuffer();
    Resource::RequestLoad(group, texture);
    Resource::RequestLoad(group, quad);
}

SkeinRenderer::~SkeinRenderer()
{
    ReleaseResources();
}

// Sizing the desktop to the requested size keeps the picture the texture's size, even before the
// texture has loaded.
void SkeinRenderer::SetDesktop(Skein::Surfaces::Desktop* shown)
{
    desktop = shown;
    if (desktop && texture)
        desktop->SetSize(std::int32_t(texture->GetRequestedDescription().width),
                         std::int32_t(texture->GetRequestedDescription().height));
}

void SkeinRenderer::BindKeys(Korvane::Input::Builder::Port& keyPort)
{
    Korvane::Input::Builder::Connect(keyPort, keys.Input());
}

// True when any Control key (either side or generic) is in a down state in the key memory's
// snapshot.
bool SkeinRenderer::ControlHeld()
{
    namespace KeyState = Korvane::Input::KeyState;
    for (const Korvane::Input::KeyRecord& record : keys.Snapshot())
    {
        if (record.code != Korvane::OS::VK_CONTROL && record.code != Korvane::OS::VK_LCONTROL &&
            record.code != Korvane::OS::VK_RCONTROL)
            continue;
        if (record.transition == KeyState::Pressed || record.transition == KeyState::Held ||
            record.transition == KeyState::Repressed || record.transition == KeyState::ChangedDown)
            return true;
    }
    return false;
}

void SkeinRenderer::StartUpdate()
{
    // Cleared before the task is queued, so the task's own store of true cannot be overwritten
    // afterwards.
    done = false;
    started = true;
    // The limit applies to this one update only; later updates run without one unless
    // LimitNextStep is called again.
    stepLimit = nextStepLimit;
    nextStepLimit = 0;
    Korvane::Core::Root::Get()->GetTaskManager()->Add(new UpdateSkein(*this), group);
}

bool SkeinRenderer::IsSettled()
{
    if (!desktop)
        return true;
    // Unsettled while no update has run, one is running, its drawing is still unshown, or a resize
    // is pending.
    if (!started || !done.load() || drewUnshown.load() || waitingForResize)
        return false;
    return desktop->IsSettled();
}

void SkeinRenderer::KeepUpdating()
{
    // Starts an update only after the previous one finished; during a resize Render alone restarts
    // updates.
    if (desktop && started && done.load() && !waitingForResize)
        StartUpdate();
}

// Called only from Render after the update finished, so the picture is not being drawn meanwhile.
void SkeinRenderer::Upload()
{
    drewUnshown.store(false);
    // Example: rows {100, 140} with a height of 720 copy 40 rows; a fresh texture copies rows 0 to
    // 720 instead.
    std::pair<std::int32_t, std::int32_t> rows = desktop->TakeDrawnRows();
    const Skein::Drawing::Picture& picture = desktop->GetPicture();
    const Korvane::Graphical::TextureDescription& size = texture->GetDescription();
    // The copy is clipped to the smaller of picture and texture on each axis, so a picture of
    // another size never writes past the texture.
    std::int32_t width = std::min(picture.Width(), std::int32_t(size.width));
    std::int32_t height = std::min(picture.Height(), std::int32_t(size.height));
    if (textureFresh)
        rows = {0, height};
    rows.first = std::max(rows.first, 0);
    rows.second = std::min(rows.second, height);
    if (rows.second <= rows.first || width <= 0)
        return;
    Korvane::GPU::LockedRectangle locked =
        texture->Lock(0, 0, rows.first, width, rows.second - rows.first);
    for (std::int32_t y = rows.first; y < rows.second; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.bits) +
                        std::ptrdiff_t(y - rows.first) * locked.pitch,
                    picture.Row(y), std::size_t(width) * 4);
    texture->Unlock(0);
    textureFresh = false;
    ++uploads;
    uploadedRows += std::uint64_t(rows.second - rows.first);
}

void SkeinRenderer::Render()
{
    Korvane::Graphical::GraphicalManager* graphics = Graphics();
    // Nothing is drawn until both resources have loaded.
    if (!graphics || !desktop || !texture || !quad || texture->GetState() != Resource::Loaded ||
        quad->GetState() != Resource::Loaded)
        return;
    // The first loaded frame only starts the first update; nothing is shown before it has drawn.
    if (!started)
    {
        StartUpdate();
        return;
    }
    bool finished = done.load();
    // After a resize nothing is drawn until the update at the new size finishes, so the old-size
    // picture never shows.
    if (waitingForResize && !finished)
        return;
    controlHeld = ControlHeld();

    if (finished)
    {
        std::uint32_t width = std::uint32_t(std::max(graphics->GetWidth(), 1));
        std::uint32_t height = std::uint32_t(std::max(graphics->GetHeight(), 1));
        // Compared with the loaded description; after a mismatch the reload and a new update
        // follow, and this frame draws nothing.
        const Korvane::Graphical::TextureDescription& current = texture->GetDescription();
        if (current.width != width || current.height != height)
        {
            const Korvane::Graphical::TextureDescription& wanted =
                texture->GetRequestedDescription();
            texture->SetDescription(wanted.levels, width, height, wanted.format, wanted.pool,
                                    wanted.usage);
            Resource::Reload(texture);
            textureFresh = true;
            desktop->SetSize(std::int32_t(width), std::int32_t(height));
            waitingForResize = true;
            StartUpdate();
            return;
        }
        // With Control held the last uploaded picture stays on screen; the next upload then sends
        // only the rows drawn by the latest update.
        if (!controlHeld)
            Upload();
        waitingForResize = false;
        // The next update starts before drawing; the quad below uses the texture just uploaded.
        StartUpdate();
    }

    Korvane::GPU::Device* device = graphics->GetDevice();
    // The unit quad covers the back buffer, moved half a pixel up and left: the device
    // puts pixel centres on whole coordinates, so without the shift every pixel would
    // sample the picture on the border between two texels and take either at random
    // (text came out torn and the picture a pixel off).
    float backWidth = float(std::max(graphics->GetWidth(), 1));
    float backHeight = float(std::max(graphics->GetHeight(), 1));
    Korvane::GPU::Matrix projection{};
    projection.m[0][0] = 2.0f;
    projection.m[1][1] = -2.0f;
    projection.m[2][2] = 1.0f;
    // With a width of 800: clip x = 2x − 1 − 1/800, and 1/800 is half of a pixel's clip width of
    // 2/800.
    projection.m[3][0] = -1.0f - 1.0f / backWidth;
    // The y scale of −2 flips the quad so texture row 0 is at the top; the + 1/height shift is the
    // vertical half pixel.
    projection.m[3][1] = 1.0f + 1.0f / backHeight;
    projection.m[3][3] = 1.0f;
    device->SetTransform(Korvane::GPU::TransformType::World, Korvane::GPU::Matrix::Identity());
    device->SetTransform(Korvane::GPU::TransformType::View, Korvane::GPU::Matrix::Identity());
    device->SetTransform(Korvane::GPU::TransformType::Projection, projection);
    graphics->SetState(ClientState::CullMode, 3);
    graphics->SetState(ClientState::DepthTestEnable, 0);
    graphics->SetState(ClientState::DepthWriteEnable, 0);
    graphics->SetState(ClientState::Lighting, 0);
    graphics->SetState(ClientState::ColourVertex, 0);
    graphics->SetState(ClientState::AlphaTestEnable, 0);
    graphics->SetState(ClientState::AlphaBlendEnable, 1);
    graphics->SetState(ClientState::BlendOperation, 1);
    graphics->SetState(ClientState::SourceBlend, BlendFactor::SourceAlpha);
    graphics->SetState(ClientState::DestinationBlend, BlendFactor::InverseSourceAlpha);
    graphics->SetSamplerState(ClientState::MinFilter, 2);
    graphics->SetSamplerState(ClientState::MagFilter, 2);
    graphics->SetSamplerState(ClientState::MipFilter, 2);
    graphics->SetSamplerState(ClientState::AlphaArgument1, 2);
    graphics->SetTexture(0, texture);
    graphics->SetVertexDeclaration(Korvane::Graphical::Layouts::PositionTexcoord);
    graphics->SetStreamSource(quad, 20);
    // A triangle fan of two triangles from vertex 0 covers the quad's four corners.
    graphics->DrawPrimitive(Korvane::Graphical::PrimitiveType::TriangleFan, 0, 2);
    // Blending and the texture are reset so later drawing in the frame does not inherit them.
    graphics->SetState(ClientState::AlphaBlendEnable, 0);
    graphics->SetTexture(0, nullptr);
}

void SkeinRenderer::WaitForUpdate()
{
    Korvane::Core::TaskManager* tasks = Korvane::Core::Root::Get()->GetTaskManager();
    // The tasks run on the calling thread, so the wait cannot stall on an idle worker pool.
    while (started && !done.load() && tasks)
    {
        tasks->RunOne();
        if (tasks->HasError())
            throw tasks->TakeError();
    }
}

void SkeinRenderer::ReleaseResources()
{
    // The update task refers to this object, so it must finish before the object's resources (and,
    // from the destructor, the object) go away.
    WaitForUpdate();
    if (texture)
        Resource::Release(texture, group);
    if (quad)
        Resource::Release(quad, group);
    // Nulled, so a later call (the destructor after an explicit release) releases nothing twice.
    texture = nullptr;
    quad = nullptr;
}

} // namespace Toolbox::Tools
