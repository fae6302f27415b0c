/*
 * Keeps a GL buffer object in step with the CPU copy held by BufferStorage. Creating the device
 * objects uploads the whole copy, so a buffer rebuilt after its context was lost gets its contents
 * back. Lock only validates the range and hands out a pointer into the copy, under the device
 * mutex. Unlock lets the storage decide whether and what to upload, then sends that range to GL
 * with the cheapest method its flags allow.
 */
#include "platform/gpu/BufferObject.h"

#include <cstring>
#include <epoxy/gl.h>

namespace Korvane::GPU
{

BufferObject::BufferObject(std::shared_ptr<DeviceLink> link, std::uint32_t length,
                           std::uint32_t usage, Pool pool)
    : DeviceObject(std::move(link), pool, usage), storage(length)
{
}

BufferObject::~BufferObject()
{
    Destroy();
}

Result BufferObject::CreateDeviceObjects()
{
    glGenBuffers(1, &name);
    // The copy buffer target leaves the vertex array's element binding alone.
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    // Dynamic usage gets the streaming hint; every other buffer is treated as written once and
    // drawn many times.
    GLenum hint = (GetUsage() & Usage::Dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBufferData(GL_COPY_WRITE_BUFFER, storage.Length(), storage.Data(), hint);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // glGetError reads one pending error flag here, and only out-of-memory becomes a failed
    // Result.
    return glGetError() == GL_OUT_OF_MEMORY ? Result::OutOfVideoMemory : Result::Ok;
}

void BufferObject::DeleteDeviceObjects()
{
    // A name of 0 means the buffer was never created or was already deleted, so a second call
    // deletes nothing.
    if (name != 0)
        glDeleteBuffers(1, &name);
    name = 0;
}

Result BufferObject::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                          std::uint32_t flags)
{
    std::lock_guard<DeviceMutex> hold(Link()->mutex);
    // Once the device is destroyed its link's device pointer is null, so a buffer that outlives it
    // refuses new locks.
    if (!Link()->device)
        return Result::InvalidCall;
    return storage.Lock(offset, size, flags, data);
}

Result BufferObject::Unlock()
{
    std::lock_guard<DeviceMutex> hold(Link()->mutex);
    BufferStorage::Upload upload;
    // The storage reports no upload while an outer lock is still open, after read-only locks, and
    // for an empty written range; none of these touch GL.
    Result result = storage.Unlock(upload);
    if (Failed(result) || !upload.needed)
        return result;
    Result usable = UseContext();
    if (Failed(usable))
        return usable;

    const std::uint8_t* source = storage.Data() + upload.offset;
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    if (upload.discard || upload.noOverwrite)
    {
        // The memcpy below overwrites the whole mapped range, so its old contents may be
        // invalidated whatever the flags.
        GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
        if (upload.discard)
            access |= GL_MAP_INVALIDATE_BUFFER_BIT;
        else
            access |= GL_MAP_UNSYNCHRONIZED_BIT;
        void* target = glMapBufferRange(GL_COPY_WRITE_BUFFER, upload.offset, upload.size, access);
        if (target)
        {
            std::memcpy(target, source, upload.size);
            glUnmapBuffer(GL_COPY_WRITE_BUFFER);
        }
        else
        {
            // Mapping can fail and return null; the same bytes then go through glBufferSubData,
            // which lets the driver synchronise as it needs.
            glBufferSubData(GL_COPY_WRITE_BUFFER, upload.offset, upload.size, source);
        }
    }
    else
    {
        glBufferSubData(GL_COPY_WRITE_BUFFER, upload.offset, upload.size, source);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return Result::Ok;
}

} // namespace Korvane::GPU
