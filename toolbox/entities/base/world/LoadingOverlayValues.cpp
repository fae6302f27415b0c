/*
 * Encodes the overlay's bar states into the shared block: "L" carries hidden, loading and
 * unloading by value range, "P" carries hidden or shown. The constructor starts both bars hidden.
 */
#include "toolbox/entities/base/world/LoadingOverlayValues.h"

#include <algorithm>
#include <cmath>

namespace Toolbox::Entities::Base
{

LoadingOverlayValues::LoadingOverlayValues() : shared(SharedKeyValues::Create())
{
    shared->SetFloat("L", HiddenLoading);
    shared->SetFloat("P", HiddenPreloading);
    shared->SetInt("NoScenes", 0);
}

void LoadingOverlayValues::SetLoading(bool show, float value, bool unloading)
{
    if (!show)
    {
        shared->SetFloat("L", HiddenLoading);
        return;
    }
    float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // For example, value 1.4 while unloading is clamped to 1 and stored as -1, an unloading bar at
    // 1000. NaN is stored as 0.
    shared->SetFloat("L", unloading ? clamped - 2.0f : clamped);
}

void LoadingOverlayValues::SetPreloading(bool show, float value)
{
    // Unlike "L", "P" is not clamped, so a negative value passed while shown reads as no bar.
    shared->SetFloat("P", show ? (std::isnan(value) ? 0.0f : value) : HiddenPreloading);
}

void LoadingOverlayValues::SetNoScenes(bool noScenes)
{
    shared->SetInt("NoScenes", noScenes ? 1 : 0);
}

float LoadingOverlayValues::GetLoading()
{
    // A missing key reads as hidden.
    return shared->GetFloat("L", HiddenLoading);
}

float LoadingOverlayValues::GetPreloading()
{
    return shared->GetFloat("P", HiddenPreloading);
}

bool LoadingOverlayValues::GetNoScenes()
{
    return shared->GetInt("NoScenes", 0) != 0;
}

} // namespace Toolbox::Entities::Base
