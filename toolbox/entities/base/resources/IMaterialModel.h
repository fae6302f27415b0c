#pragma once
// The material table of a model resource: alternatives, each a list of (start face, face
// count, material) entries built from the model object's assignment table. The model
// holds one reference per entry; it is loaded only when every material is, and failed
// when one of them failed. One alternative is drawn at a time.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

namespace Korvane::Debug
{
class Exception;
}

namespace Toolbox::Models
{
class TexModel;
}

namespace Toolbox::Entities::Base
{

class Material;
class ResourceMan;

class IMaterialModel
{
public:
    struct Entry
    {
        std::uint32_t startFace = 0;
        std::uint32_t faceCount = 0;
        Material* material = nullptr;
    };
    using Alternative = std::vector<Entry>;

    IMaterialModel() = default;
    IMaterialModel(const IMaterialModel&) = delete;
    IMaterialModel& operator=(const IMaterialModel&) = delete;
    virtual ~IMaterialModel() = default;

    // Releases a previous table, then requests "folder/name" for every entry of `table`;
    // an entry covers the faces up to the next entry's start face (the last one up to
    // `triangleCount`).
    virtual void BuildMaterialTable(const Models::TexModel& table, std::uint32_t triangleCount,
                                    std::u16string_view folder);
    virtual void ReleaseMaterials();
    virtual bool AreMaterialsLoaded();
    virtual bool HaveMaterialsFailed();
    // The error of the first failed material, or null.
    virtual Korvane::Debug::Exception* GetMaterialError();

    // A copy: the table changes while the model loads and unloads.
    std::vector<Alternative> GetMaterialTable() const;
    std::int32_t GetSelectedAlternative() const { return selected; }
    // A copy of alternative `index` (empty when there is none such).
    Alternative AlternativeAt(std::int32_t index) const;
    // Whether a material of alternative `index` is transparent.
    bool IsAlternativeTransparent(std::int32_t index) const;

protected:
    // The manager the materials come from and the background flag they are asked with.
    virtual ResourceMan* GetMaterialManager() const = 0;
    virtual bool IsMaterialBackground() = 0;

    // A copy of the selected alternative (empty when the index names none).
    Alternative SelectedAlternative() const;

    // Guards `table`; never held while calling into the manager (whose lock is taken
    // before a model's when the manager asks for the load state).
    mutable std::mutex tableLock;
    std::vector<Alternative> table;
    std::atomic<std::int32_t> selected{0};
};

} // namespace Toolbox::Entities::Base
