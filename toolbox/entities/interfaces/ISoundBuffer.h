#pragma once
// What a sound player needs of a shared sound: its resident first chunk (an OpenAL
// buffer whose reader stands just after that chunk, so the rest can be streamed from a
// clone of it), its length, its load state, and the reference counting of the resource
// manager. Players hold one reference per sound they have queued.

namespace Korvane::Audio
{
class IBuffer;
}

namespace Korvane::Resources
{
class Resource;
}

namespace Toolbox::Entities::Interfaces
{

class ISoundBuffer
{
public:
    // True unless the whole sound was decoded into the resident buffer.
    virtual bool IsStreamed() = 0;
    // The resident buffer (first chunk); null until loaded.
    virtual Korvane::Audio::IBuffer* GetBuffer() = 0;
    // Seconds.
    virtual float GetLength() = 0;
    virtual bool IsLoaded() = 0;
    virtual bool IsUnloaded() = 0;
    virtual bool HasFailed() = 0;
    virtual Korvane::Resources::Resource* GetResource() = 0;
    // One more reference (the resource manager's Acquire with background = !foreground).
    virtual void Acquire(bool foreground) = 0;
    // One reference less.
    virtual void Release() = 0;

protected:
    // Sound buffers are resources: they delete themselves when released.
    virtual ~ISoundBuffer() = default;
};

} // namespace Toolbox::Entities::Interfaces
