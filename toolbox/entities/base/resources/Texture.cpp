/*
 * Loads an image file as a texture in several load steps. The first step decodes the image, turns
 * a grey image into 4-byte ARGB, reads the optional settings, lets TextureLevels plan the first
 * level's size and the mip count, then creates the managed texture buffer and asks for it to be
 * loaded. Each later step waits until that buffer exists. Upload then halves the bitmap down to
 * the planned size, writes each mip level into the locked buffer and frees the bitmap. The buffer
 * pointer is atomic because Bind reads it while the load and unload steps set or clear it.
 */
#include "toolbox/entities/base/resources/Texture.h"

#include "core/Root.h"
#include "core/collections/Bitmap.h"
#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/images/Images.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/entities/base/resources/TextureLevels.h"

#include <algorithm>
#include <cstring>

namespace Toolbox::Entities::Base
{

using Korvane::Collections::Bitmap;
using Korvane::Debug::Exception;
using Korvane::Images::Images;
using Korvane::Resources::Resource;
namespace Graphics = Korvane::Graphical;

Texture::Texture(ResourceMan* owner, std::u16string path) : IResource(owner, std::move(path)) {}

Texture::~Texture()
{
    FreeBuffer();
}

void Texture::FreeBuffer()
{
    // The exchange clears the field and hands out the old pointer in one step, so the buffer is
    // released once even when the unload step and the destructor both run. Bind then sees null.
    if (Buffer* released = buffer.exchange(nullptr))
        Resource::Release(released, nullptr);
}

void Texture::Bind(std::uint32_t stage)
{
    Graphics::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics();
    Buffer* shown = buffer.load();
    // Does nothing when there is no graphical manager, when the first load step has not yet made
    // the buffer, or when the buffer currently has no device object.
    if (graphics && shown && shown->GetDeviceObject())
        graphics->SetTexture(stage, shown);
}

bool Texture::IsLoaded()
{
    return GetState() == Loaded;
}

bool Texture::IsUnloaded()
{
    return GetState() == Unloaded;
}

bool Texture::HasFailed()
{
    return GetState() == Failed;
}

Korvane::Debug::Exception* Texture::GetError()
{
    return IResource::GetError();
}

void Texture::ReadSettings()
{
    // The defaults are reset on every read, so a removed side file or a missing attribute keeps no
    // value from an earlier load.
    sizeBonus = 0;
    maximumMipLevels = -1;
    std::u16string infoPath = GetPath() + u".info";
    Korvane::Core::VirtualFileMan& files = GetManager()->GetFiles();
    if (!files.Exists(infoPath))
        return;
    auto file = files.Open(infoPath, Korvane::IO::OpenFlags::Read);
    Korvane::IO::XmlDocument document(*file);
    const Korvane::IO::XmlNode* root = document.GetRootElement();
    // A document with no root, or a root with no Scaling element, keeps the defaults.
    const Korvane::IO::XmlNode* scaling = root ? root->Find(u"Scaling") : nullptr;
    if (!scaling)
        return;
    if (const std::u16string* bonus = scaling->GetAttribute(u"SizeBonus"))
        sizeBonus = static_cast<std::int32_t>(Korvane::Strings::ParseNumeral(*bonus));
    if (const std::u16string* mipMaps = scaling->GetAttribute(u"MipMaps"))
        maximumMipLevels = static_cast<std::int32_t>(Korvane::Strings::ParseNumeral(*mipMaps));
}

std::int32_t Texture::LoadStep(Korvane::Tasks::Task* task)
{
    Buffer* made = buffer.load();
    // With no buffer yet this is the first step. Every partial step returns 1, and 0 is returned
    // only after a finished upload.
    if (!made)
    {
        RequireFile(GetPath());
        {
            auto file = GetManager()->GetFiles().Open(GetPath(), Korvane::IO::OpenFlags::Read);
            std::unique_ptr<Bitmap> decoded = Images::Load(*file);
            // Grey images go to the 32-bit texture as grey ARGB.
            bitmap = decoded->ElementSize() == 4 ? std::move(decoded) : TextureLevels::ToArgb(*decoded);
        }
        ReadSettings();
        ResourceMan& manager = *GetManager();
        // For example, a 1024 × 512 image with bias plus bonus of -1 and minimum 64 gives a 512 ×
        // 256 plan, one skipped halving and 3 levels (512, 256 and 128 wide).
        TextureLevels::Plan plan = TextureLevels::Compute(
            static_cast<std::uint32_t>(bitmap->Width()), static_cast<std::uint32_t>(bitmap->Height()),
            manager.GetTextureSizeBias() + sizeBonus, manager.GetTextureMinimumSize(), maximumMipLevels);
        skippedHalvings = plan.skippedHalvings;
        levelCount = plan.levelCount;
        // The buffer takes an 8-bit level count, so the plan's count is clamped to 255 here.
        made = new Buffer(static_cast<std::uint8_t>(std::min<std::uint32_t>(plan.levelCount, 255)), plan.width,
                          plan.height, Graphics::TextureFormat::A8R8G8B8, Graphics::TexturePool::Managed,
                          Graphics::TextureUsage::Static);
        buffer.store(made);
        Resource::RequestLoad(task ? task->Group() : nullptr, made);
        WaitForTask(made->GetLastLoadTaskId());
        return 1;
    }
    // Until the buffer's load task has made it, this step returns 1 and is called again. The text
    // passed in is the start of the failure message.
    if (!PartLoaded(*made, made->GetLastLoadTaskId(), u"Texture \u00AB" + GetPath() + u"\u00BB could not be created: "))
        return 1;
    // When the device object was lost, the step waits for the buffer's latest load task and tries
    // again on a later step.
    if (!Upload(*made))
    {
        WaitForTask(made->GetLastLoadTaskId());
        return 1;
    }
    return 0;
}

bool Texture::Upload(Buffer& texture)
{
    Graphics::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics();
    if (!graphics)
        throw new Exception(u"Texture \u00AB" + GetPath() + u"\u00BB: there is no graphical manager.");
    Graphics::DeviceUse use(*graphics);
    // A device re-created while this step waited for it took the texture with it; the
    // graphical manager makes it again.
    if (!texture.GetDeviceObject())
        return false;
    // Level 0 is the decoded bitmap halved skippedHalvings times, which gives the plan's width and
    // height.
    for (; skippedHalvings > 0; --skippedHalvings)
        bitmap = TextureLevels::Halve(*bitmap);
    for (std::uint32_t level = 0; level < levelCount; ++level)
    {
        // Each further level halves the previous level's bitmap, so level n is the source halved
        // skippedHalvings + n times.
        if (level > 0)
            bitmap = TextureLevels::Halve(*bitmap);
        Korvane::GPU::LockedRectangle locked = texture.Lock(level, 0, 0, 0, 0);
        const std::size_t rowBytes = std::size_t(bitmap->Width()) * 4;
        auto* target = static_cast<std::uint8_t*>(locked.bits);
        for (std::int32_t row = 0; row < bitmap->Height(); ++row)
            std::memcpy(target + std::size_t(row) * std::size_t(locked.pitch), bitmap->Row(row), rowBytes);
        texture.Unlock(level);
    }
    bitmap.reset();
    return true;
}

std::int32_t Texture::UnloadStep(Korvane::Tasks::Task*)
{
    // Also drops a bitmap left behind by a load that never reached its upload.
    FreeBuffer();
    bitmap.reset();
    return 0;
}

} // namespace Toolbox::Entities::Base
