#pragma once
// A shared skeletal animation read from an "Animation" model object. Animations without
// frames or with a frame rate that is not above 0 are refused when loading, since
// playing them would index frame −1 or divide by zero.

#include "toolbox/entities/base/resources/IResource.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Toolbox::Models
{
class Animation;
}

namespace Toolbox::Entities::Base
{

class Animation : public IResource
{
public:
    // Position x, y, z, rotation quaternion x, y, z, w.
    using Frame = std::array<float, 7>;

    Animation(ResourceMan* owner, std::u16string path);

    // The queries below need the loaded animation.
    virtual float GetFramesPerSecond() const;
    virtual std::int32_t GetFrameCount() const;
    // Frame count ÷ frames per second.
    virtual float GetDuration() const;
    // The bone with exactly this name, or −1.
    virtual std::int32_t FindBone(std::string_view name) const;
    virtual const std::string& GetBoneName(std::int32_t bone) const;
    // Null for a bone without parent.
    virtual const std::string* GetBoneParentName(std::int32_t bone) const;
    virtual std::int32_t GetBoneCount() const;
    // Frames at or past the end give the last frame.
    virtual const Frame& GetFrame(std::int32_t bone, std::int32_t frame) const;

    // The object (null until loaded).
    const Models::Animation* GetObject() const;

protected:
    ~Animation() override;

    std::int32_t LoadStep(Korvane::Tasks::Task* task) override;
    std::int32_t UnloadStep(Korvane::Tasks::Task* task) override;
    const char* TypeName() const override { return "Animation"; }

private:
    std::unique_ptr<Models::Animation> object;
};

} // namespace Toolbox::Entities::Base
