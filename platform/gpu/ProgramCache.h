#pragma once
// The generated programs of a device, one per PipelineKey, compiled on first use and
// kept until the device goes. Lives inside the device: every call is made under the
// device mutex with the context current.

#include "platform/gpu/PipelineKey.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Korvane::GPU
{

class ProgramCache
{
public:
    // A linked program and where its uniforms are (−1: optimised away).
    struct Program
    {
        std::uint32_t name = 0;
        std::int32_t transform = -1;
        std::int32_t pixelOffset = -1;
        std::int32_t materialDiffuse = -1;
        std::int32_t materialAmbient = -1;
        std::int32_t materialEmissive = -1;
        std::int32_t globalAmbient = -1;
        std::int32_t textureFactor = -1;
        std::int32_t alphaReference = -1;
        // The uniform generation last uploaded into this program (see Device).
        std::uint64_t uniformGeneration = 0;
    };

    ProgramCache() = default;
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // The program for `key`, generated and compiled when it is not cached yet; null when
    // the driver refuses it (LastError() tells why).
    Program* Find(const PipelineKey& key);

    // Programs generated since the cache was created.
    std::uint32_t GeneratedCount() const { return generated; }
    const std::string& LastError() const { return lastError; }

    // Deletes every program (before the context goes).
    void Clear();

private:
    std::unordered_map<std::uint64_t, Program> programs;
    std::uint32_t generated = 0;
    std::string lastError;
};

} // namespace Korvane::GPU
