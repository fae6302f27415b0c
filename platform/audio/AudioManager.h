#pragma once
// The audio manager opens the output device, creates the one OpenAL context of the run
// and keeps it current until shutdown, measures once how many sources the device
// allows, and hands out sources up to that limit.
//
// A machine without a sound device (or whose device refuses a context) still runs the
// game: the manager says so once on standard error and stays silent, with a source
// limit of 0, so no source is ever handed out and buffers upload nothing.
//
// The listener is never touched: it stays at OpenAL's defaults, and all positioning is
// done per source.

#include "core/threading/CriticalSection.h"

#include <cstdint>
#include <memory>

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::Audio
{

class Source;

class AudioManager
{
public:
    static constexpr std::int32_t SourceProbeLimit = 1024;

    AudioManager();
    // Shuts down when that has not been done yet.
    ~AudioManager();

    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // Keeps a copy of `settings` (the "Audio" node) unless it is the copy already kept.
    void SetSettings(const Collections::KeyValues* settings);
    // SetSettings, then Open.
    void Initialise(const Collections::KeyValues* settings);
    // Opens the device named by "DeviceName" (empty: the default device), creates and
    // makes current the context, and measures the source limit.
    void Open();
    void Shutdown();

    std::int32_t GetSourceLimit() const;
    std::int32_t GetSourcesInUse() const;
    // False on a machine without sound (see above) and outside Open .. Shutdown.
    bool HasSound() const { return context != nullptr; }
    const Collections::KeyValues* GetSettings() const { return settings.get(); }

    // A new source, or "Requested Audio source, but maximum was reached «<limit>" once
    // the limit is reached.
    std::unique_ptr<Source> CreateSource();

private:
    friend class Source;

    // Called by a source as it is destroyed.
    void ReturnSource();
    void ReportSilence(const char* reason);
    std::int32_t MeasureSourceLimit();

    std::unique_ptr<Collections::KeyValues> settings;
    mutable Threads::CriticalSection sourceLock;
    std::int32_t sourceLimit = 0;
    std::int32_t sourcesInUse = 0;
    // OpenAL's ALCdevice and ALCcontext, held untyped so that this header (public to the
    // layers above) includes no OpenAL header.
    void* device = nullptr;
    void* context = nullptr;
    bool opened = false;
};

} // namespace Korvane::Audio
