#pragma once
// A sound file as a shared resource, one per path. Loading decodes only the first third
// of a second into a resident OpenAL buffer; the buffer's reader is left standing just
// after that chunk, and whoever plays the sound streams the rest from a clone of it.
// Sounds shorter than a third of a second are resident whole.
//
// The resident OpenAL buffer is queued by players without ownership, so it is deleted
// here, when the resource unloads; players keep a reference to every sound they have
// queued, so no source still plays it then.

#include "toolbox/entities/base/resources/IResource.h"
#include "toolbox/entities/interfaces/ISoundBuffer.h"

#include <atomic>
#include <memory>

namespace Korvane::Audio
{
class Buffer;
}

namespace Toolbox::Entities::Base
{

class SoundBuffer : public IResource, public Interfaces::ISoundBuffer
{
public:
    SoundBuffer(ResourceMan* owner, std::u16string path);

    bool IsStreamed() override;
    Korvane::Audio::IBuffer* GetBuffer() override;
    float GetLength() override;
    bool IsLoaded() override;
    bool IsUnloaded() override;
    bool HasFailed() override;
    Korvane::Resources::Resource* GetResource() override;
    void Acquire(bool foreground) override;
    void Release() override;

    // Players skip a sound whose load failed, and the scene goes on; the first player to
    // skip it tells the failure on standard error, once per sound buffer.
    void ReportFailureOnce();

protected:
    ~SoundBuffer() override;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    std::int32_t UnloadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "SoundBuffer"; }

private:
    void DeleteResidentBuffer();

    std::unique_ptr<Korvane::Audio::Buffer> buffer;
    // Set for sounds decoded whole; the resource manager's sounds are all streamed.
    bool whole = false;
    float length = 0.0f;
    std::atomic<bool> failureReported{false};
};

} // namespace Toolbox::Entities::Base
