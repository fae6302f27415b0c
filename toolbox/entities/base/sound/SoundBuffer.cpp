/*
 * Loads one sound file as a shared resource through an audio Buffer that reads from the manager's
 * file system. LoadStep opens the file, works out the length in seconds and decodes either the
 * whole sound or its first third of a second. Only after that does it keep the reader as the
 * resource's buffer. Unloading and destruction close that reader and delete its OpenAL buffer. The
 * ISoundBuffer state and reference methods pass through to IResource.
 */
#include "toolbox/entities/base/sound/SoundBuffer.h"

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "platform/audio/Buffer.h"
#include "toolbox/entities/base/resources/ResourceMan.h"

#include <algorithm>
#include <cstdio>

namespace Toolbox::Entities::Base
{

SoundBuffer::SoundBuffer(ResourceMan* owner, std::u16string path)
    : IResource(owner, std::move(path))
{
}

SoundBuffer::~SoundBuffer()
{
    DeleteResidentBuffer();
}

bool SoundBuffer::IsStreamed()
{
    return !whole;
}

Korvane::Audio::IBuffer* SoundBuffer::GetBuffer()
{
    return buffer.get();
}

float SoundBuffer::GetLength()
{
    return length;
}

bool SoundBuffer::IsLoaded()
{
    return IResource::IsLoaded();
}

bool SoundBuffer::IsUnloaded()
{
    return IResource::IsUnloaded();
}

bool SoundBuffer::HasFailed()
{
    return IResource::HasFailed();
}

Korvane::Resources::Resource* SoundBuffer::GetResource()
{
    return this;
}

void SoundBuffer::Acquire(bool foreground)
{
    IResource::Acquire(foreground);
}

void SoundBuffer::Release()
{
    IResource::Release();
}

void SoundBuffer::ReportFailureOnce()
{
    // The exchange lets only the first caller print, even when several players skip the sound at
    // the same time.
    if (failureReported.exchange(true))
        return;
    std::u16string text =
        u"Sound skipped: " + Korvane::Debug::Exception::DescribeOrEmpty(GetError());
    std::fprintf(stderr, "%s\n", Korvane::Strings::ToUtf8(text).c_str());
}

std::int32_t SoundBuffer::LoadStep(Korvane::Tasks::Task*)
{
    auto loaded = std::make_unique<Korvane::Audio::Buffer>(&GetManager()->GetFiles());
    try
    {
        loaded->Open(GetPath());
    }
    catch (Korvane::Debug::Exception* cause)
    {
        // The loader's exception becomes the cause of a new one that names the path.
        throw new Korvane::Debug::Exception(u"Cannot load sound \u00AB" + GetPath() + u"\u00BB",
                                            cause);
    }
    std::int32_t byteRate = loaded->GetByteRate();
    // A byte rate of zero or less would break the length division, so the reader is closed before
    // the throw.
    if (byteRate <= 0)
    {
        loaded->Close();
        throw new Korvane::Debug::Exception(u"Cannot load sound \u00AB" + GetPath() +
                                            u"\u00BB: it has no samples per second");
    }
    std::int32_t remaining = loaded->GetRemainingBytes();
    // For example, 88200 bytes at 44100 bytes per second give 2.0 seconds.
    length = float(remaining) / float(byteRate);
    // byteRate / 3 is a third of a second, for example 14700 bytes at 44100 per second. A
    // 10000-byte sound is filled whole.
    loaded->Fill(whole ? remaining : std::min(byteRate / 3, remaining), false);
    // The buffer is kept only after the load has succeeded, so a failed load leaves it null.
    buffer = std::move(loaded);
    return 0;
}

std::int32_t SoundBuffer::UnloadStep(Korvane::Tasks::Task*)
{
    DeleteResidentBuffer();
    return 0;
}

void SoundBuffer::DeleteResidentBuffer()
{
    // Nothing happens when the sound was never loaded or was already deleted, so the destructor
    // can run safely after an unload.
    if (!buffer)
        return;
    buffer->Close();
    // Unloading cannot fail; the audio layer clears any error of the deletion.
    buffer->DeleteALBuffer();
    buffer.reset();
}

} // namespace Toolbox::Entities::Base
