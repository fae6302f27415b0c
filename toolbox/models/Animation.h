#pragma once
// A skeletal animation: Length frames at a frame rate, and per bone a parent and one
// record per frame (position x, y, z and rotation quaternion x, y, z, w).

#include "toolbox/models/IObject.h"

#include <array>

namespace Toolbox::Models
{

class Animation : public IObject
{
public:
    using Frame = std::array<float, 7>;
    static constexpr std::uint32_t FrameBytes = 28;
    static_assert(sizeof(Frame) == FrameBytes, "frames are copied as raw records");

    struct Bone
    {
        std::string name;
        std::int32_t parent = -1; // bone index, -1 for none
        std::vector<Frame> frames;
    };

    void Write(std::vector<std::uint8_t>& data, Korvane::IO::XmlNode& root) const override;
    void Read(Korvane::IO::XmlNode& root, const ObjectData& data) override;

    std::uint32_t GetLength() const { return length; }
    // Resizes every bone's frames to `frames` records.
    void SetLength(std::uint32_t frames);
    float GetFramesPerSecond() const { return framesPerSecond; }
    void SetFramesPerSecond(float rate) { framesPerSecond = rate; }

    const std::vector<Bone>& GetBones() const { return bones; }
    std::vector<Bone>& GetBones() { return bones; }
    // The bone with exactly this name, -1 when there is none.
    std::int32_t FindBone(std::string_view name) const;
    // The bone with this name, added (without parent, Length zero frames) when absent.
    std::int32_t FindOrAddBone(std::string_view name);
    // The bone's record for `frame`; frames at or past the end give the last frame.
    const Frame& GetFrame(std::uint32_t bone, std::uint32_t frame) const;

private:
    std::uint32_t length = 0;
    float framesPerSecond = 0;
    std::vector<Bone> bones;
};

} // namespace Toolbox::Models
