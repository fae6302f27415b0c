/*
 * Builds, queries and releases a model's material table. BuildMaterialTable requests one material
 * per assignment entry from the manager while holding no lock, then moves the finished table in
 * under tableLock. ReleaseMaterials swaps the table out under the lock and releases each reference
 * after the lock is gone. The queries lock the table and either copy it out or scan each entry's
 * material state.
 */
#include "toolbox/entities/base/resources/IMaterialModel.h"

#include "toolbox/entities/base/resources/Material.h"
#include "toolbox/entities/base/resources/MaterialDescription.h"
#include "toolbox/entities/base/resources/ResourceMan.h"
#include "toolbox/models/TexModel.h"

#include <algorithm>

namespace Toolbox::Entities::Base
{

void IMaterialModel::BuildMaterialTable(const Models::TexModel& source, std::uint32_t triangleCount,
                                        std::u16string_view folder)
{
    // The previous table's references are dropped first, so a rebuild does not keep the old
    // references alongside the new ones.
    ReleaseMaterials();
    ResourceMan* manager = GetMaterialManager();
    bool background = IsMaterialBackground();
    std::vector<Alternative> built;
    for (const Models::TexModel::Alternative& alternative : source.GetAlternatives())
    {
        Alternative entries;
        for (std::size_t index = 0; index < alternative.size(); ++index)
        {
            std::uint32_t start = alternative[index].startFace;
            // Example: entries starting at faces 0 and 40 in a model of 100 triangles cover 40 and
            // 60 faces.
            std::uint32_t end = index + 1 < alternative.size() ? alternative[index + 1].startFace : triangleCount;
            Entry entry;
            entry.startFace = start;
            // Entries past the index data draw nothing rather than read past it.
            end = std::min(end, triangleCount);
            // With a start of 120 and a triangleCount of 100, the end is clamped to 100 and the
            // count becomes 0. An entry whose start is not below the next entry's start also gets
            // 0.
            entry.faceCount = end > start ? end - start : 0;
            entry.material =
                manager->GetMaterial(MaterialDescription::Join(folder, alternative[index].material), background);
            entries.push_back(entry);
        }
        built.push_back(std::move(entries));
    }
    std::lock_guard<std::mutex> guard(tableLock);
    // The table is replaced in one step, so readers see either the empty table left by the release
    // or the complete new one.
    table = std::move(built);
}

void IMaterialModel::ReleaseMaterials()
{
    std::vector<Alternative> released;
    {
        std::lock_guard<std::mutex> guard(tableLock);
        // Swapping the table out under the lock and releasing afterwards keeps the manager's
        // Release calls outside tableLock.
        released.swap(table);
    }
    for (Alternative& alternative : released)
        for (Entry& entry : alternative)
            if (entry.material)
                entry.material->Release();
}

std::vector<IMaterialModel::Alternative> IMaterialModel::GetMaterialTable() const
{
    std::lock_guard<std::mutex> guard(tableLock);
    return table;
}

bool IMaterialModel::AreMaterialsLoaded()
{
    std::lock_guard<std::mutex> guard(tableLock);
    // An empty table counts as loaded, since no material is left to wait for.
    for (Alternative& alternative : table)
        for (Entry& entry : alternative)
            if (!entry.material->IsLoaded())
                return false;
    return true;
}

bool IMaterialModel::HaveMaterialsFailed()
{
    std::lock_guard<std::mutex> guard(tableLock);
    for (Alternative& alternative : table)
        for (Entry& entry : alternative)
            if (entry.material->HasFailed())
                return true;
    return false;
}

Korvane::Debug::Exception* IMaterialModel::GetMaterialError()
{
    std::lock_guard<std::mutex> guard(tableLock);
    // Scans in table order, so the first failed entry of the lowest-numbered alternative supplies
    // the error.
    for (Alternative& alternative : table)
        for (Entry& entry : alternative)
            if (entry.material->HasFailed())
                return entry.material->GetError();
    return nullptr;
}

IMaterialModel::Alternative IMaterialModel::AlternativeAt(std::int32_t index) const
{
    std::lock_guard<std::mutex> guard(tableLock);
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return {};
    return table[static_cast<std::size_t>(index)];
}

IMaterialModel::Alternative IMaterialModel::SelectedAlternative() const
{
    // `selected` is atomic and is read without the table lock; AlternativeAt then checks it
    // against the table's current size.
    return AlternativeAt(selected);
}

bool IMaterialModel::IsAlternativeTransparent(std::int32_t index) const
{
    // Works on the copy that AlternativeAt returns and holds no lock while asking each material.
    // An index that names no alternative gives an empty copy and false.
    for (const Entry& entry : AlternativeAt(index))
        if (entry.material->IsTransparent())
            return true;
    return false;
}

} // namespace Toolbox::Entities::Base
