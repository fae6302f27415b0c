/*
 * Keeps a CPU copy of every mip level of a 2D texture and mirrors it into a GL texture. The
 * constructor sizes and zero-fills the levels, and CreateDeviceObjects creates the GL texture and
 * uploads them all. LockRect hands out a pointer into the CPU copy, and UnlockRect sends only the
 * locked rectangle back to GL unless the lock was read-only. Each level allows one lock at a time,
 * and a second LockRect before UnlockRect is refused. Lock and unlock hold the link's mutex, and
 * every upload binds on unit 1 and leaves unit 0 active.
 */
#include "platform/gpu/Texture.h"

#include <algorithm>
#include <epoxy/gl.h>

namespace Korvane::GPU
{

namespace
{

// The GL internal format, plus the order in which the texel bytes lie in client memory for
// uploads.
struct TexelLayout
{
    GLint internalFormat;
    GLenum format;
};

// Uploads bind on texture unit 1, so the device's binding on unit 0 (the only unit it
// draws with) stays as the device left it.
void BindForUpload(GLuint name)
{
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, name);
}

// Makes unit 0 active again, so later binds by the device land on the unit it draws with.
void EndUpload()
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

TexelLayout LayoutOf(Format format)
{
    switch (format)
    {
    case Format::L8:
        return {GL_R8, GL_RED};
    case Format::R8G8B8:
        // 0xRRGGBB in little-endian memory: blue, green, red.
        return {GL_RGB8, GL_BGR};
    // A8R8G8B8 and X8R8G8B8 both land here; X8R8G8B8's alpha byte is overridden by a swizzle in
    // CreateDeviceObjects.
    default:
        // 0xAARRGGBB words in little-endian memory: blue, green, red, alpha.
        return {GL_RGBA8, GL_BGRA};
    }
}

} // namespace

Texture::Texture(std::shared_ptr<DeviceLink> link, std::uint32_t width, std::uint32_t height,
                 std::uint32_t levelCount, std::uint32_t usage, Format texelFormat, Pool pool)
    : DeviceObject(std::move(link), pool, usage), format(texelFormat)
{
    std::uint32_t bytesPerTexel = BytesPerTexel(format);
    levels.resize(levelCount);
    for (std::uint32_t i = 0; i < levelCount; ++i)
    {
        Level& level = levels[i];
        // Each level halves the one above, never going below 1: a width of 256 at level 3 gives
        // 32, and a width of 4 at level 5 gives 4 >> 5 = 0, raised to 1.
        level.width = std::max<std::uint32_t>(1, width >> i);
        level.height = std::max<std::uint32_t>(1, height >> i);
        // Zero-filled, so texels never written upload as 0.
        level.texels.assign(std::size_t(level.width) * level.height * bytesPerTexel, 0);
    }
}

Texture::~Texture()
{
    Destroy();
}

std::uint32_t Texture::Width(std::uint32_t level) const
{
    return level < levels.size() ? levels[level].width : 0;
}

std::uint32_t Texture::Height(std::uint32_t level) const
{
    return level < levels.size() ? levels[level].height : 0;
}

Result Texture::CreateDeviceObjects()
{
    glGenTextures(1, &name);
    BindForUpload(name);
    // Rows of L8 and R8G8B8 need not be multiples of 4 bytes (5 R8G8B8 texels make 15), so byte
    // alignment is required. Row length 0 means rows are exactly the upload width, which here is
    // the level width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    TexelLayout layout = LayoutOf(format);
    for (std::uint32_t i = 0; i < levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, GLint(i), layout.internalFormat, GLsizei(levels[i].width),
                     GLsizei(levels[i].height), 0, layout.format, GL_UNSIGNED_BYTE,
                     levels[i].texels.data());
    // The chain is exactly the levels given: sampling never reaches past them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The top level index is the count minus one: 3 levels give a maximum level of 2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels.size()) - 1);
    if (format == Format::L8)
    {
        // L8 is stored as a single red channel, and this spreads it to (l, l, l, 1).
        const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    else if (format == Format::X8R8G8B8)
    {
        // The stored alpha byte of X8R8G8B8 is ignored and always reads as 1.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    EndUpload();
    // Only an out-of-memory error becomes a failure; any other GL error reads as Ok.
    return glGetError() == GL_OUT_OF_MEMORY ? Result::OutOfVideoMemory : Result::Ok;
}

void Texture::DeleteDeviceObjects()
{
    if (name != 0)
        glDeleteTextures(1, &name);
    name = 0;
}

Result Texture::LockRect(std::uint32_t levelIndex, LockedRectangle* locked,
                         const Rectangle* rectangle, std::uint32_t flags)
{
    std::lock_guard<DeviceMutex> hold(Link()->mutex);
    if (!locked)
        return Result::InvalidCall;
    *locked = LockedRectangle{};
    if (!Link()->device || levelIndex >= levels.size())
        return Result::InvalidCall;
    Level& level = levels[levelIndex];
    if (level.locked)
        return Result::InvalidCall;
    Rectangle area{0, 0, std::int32_t(level.width), std::int32_t(level.height)};
    if (rectangle)
    {
        area = *rectangle;
        // Right and bottom are exclusive: on a 64×32 level, {0,0,64,32} is accepted and
        // {0,0,65,32} is refused.
        if (area.left < 0 || area.top < 0 || area.right <= area.left || area.bottom <= area.top ||
            area.right > std::int32_t(level.width) || area.bottom > std::int32_t(level.height))
            return Result::InvalidCall;
    }
    std::uint32_t bytesPerTexel = BytesPerTexel(format);
    // The pitch is a full level row, not the rectangle's width: A8R8G8B8 at width 64 gives 256.
    std::int32_t pitch = std::int32_t(level.width * bytesPerTexel);
    level.locked = true;
    level.readOnly = (flags & LockFlag::ReadOnly) != 0;
    level.lockedRectangle = area;
    locked->pitch = pitch;
    // With that pitch, left 2 and top 3 give an offset of 3·256 + 2·4 = 776 bytes.
    locked->bits = level.texels.data() + std::size_t(area.top) * pitch +
                   std::size_t(area.left) * bytesPerTexel;
    return Result::Ok;
}

Result Texture::UnlockRect(std::uint32_t levelIndex)
{
    std::lock_guard<DeviceMutex> hold(Link()->mutex);
    if (levelIndex >= levels.size() || !levels[levelIndex].locked)
        return Result::InvalidCall;
    Level& level = levels[levelIndex];
    // The lock is released before the context check, so a failing UseContext still unlocks the
    // level but uploads nothing.
    level.locked = false;
    if (level.readOnly)
        return Result::Ok;
    Result usable = UseContext();
    if (Failed(usable))
        return usable;
    Upload(levelIndex, level.lockedRectangle);
    return Result::Ok;
}

void Texture::Upload(std::uint32_t levelIndex, const Rectangle& area)
{
    const Level& level = levels[levelIndex];
    std::uint32_t bytesPerTexel = BytesPerTexel(format);
    TexelLayout layout = LayoutOf(format);
    BindForUpload(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Setting the row length to the level width makes GL step a full level row between rows of the
    // rectangle, which matches the pitch LockRect handed out.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(level.width));
    const std::uint8_t* first = level.texels.data() +
                                std::size_t(area.top) * level.width * bytesPerTexel +
                                std::size_t(area.left) * bytesPerTexel;
    glTexSubImage2D(GL_TEXTURE_2D, GLint(levelIndex), area.left, area.top, area.right - area.left,
                    area.bottom - area.top, layout.format, GL_UNSIGNED_BYTE, first);
    // Restored to 0 so later transfers treat their rows as tightly packed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    EndUpload();
}

} // namespace Korvane::GPU
