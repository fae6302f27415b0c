#pragma once
// A set of helpers (attachment points): name, optional parent name, position and
// rotation quaternion. Entities look their helpers up by name.

#include "toolbox/models/IObject.h"

#include <array>
#include <optional>

namespace Toolbox::Models
{

class Helpers : public IObject
{
public:
    static constexpr std::uint32_t RecordBytes = 28;

    struct Helper
    {
        std::string name;
        std::optional<std::string> parent;
        std::array<float, 3> position{0, 0, 0};
        std::array<float, 4> rotation{0, 0, 0, 1}; // x, y, z, w
    };

    void Write(std::vector<std::uint8_t>& data, Korvane::IO::XmlNode& root) const override;
    void Read(Korvane::IO::XmlNode& root, const ObjectData& data) override;

    const std::vector<Helper>& GetHelpers() const { return helpers; }
    void AddHelper(Helper helper) { helpers.push_back(std::move(helper)); }
    // The helper with exactly this name, null when there is none.
    const Helper* Find(std::string_view name) const;

private:
    std::vector<Helper> helpers;
};

} // namespace Toolbox::Models
