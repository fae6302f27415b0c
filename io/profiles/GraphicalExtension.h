#pragma once
// The profile's graphics settings: screen sizes for full screen and window, texture
// quality, presentation interval, adapter name and multisample type. The full-screen
// flag is never restored from a profile ("StartFullscreen" is always stored as 0), so a
// profile cannot start the program on a display mode that no longer works.

#include "io/profiles/Profile.h"

#include <cstdint>
#include <string>

namespace Korvane::Core
{
class Root;
}

namespace Korvane::Core::Profiles
{

class GraphicalExtension : public Profile::Extension
{
public:
    // The screen's size gives the defaults: full screen at that size, a window 150
    // pixels smaller in each direction.
    GraphicalExtension(std::int32_t screenWidth, std::int32_t screenHeight);

    std::unique_ptr<Collections::KeyValues> Save() override;
    void Load(Collections::KeyValues& values) override;
    void Reset() override;

    // Takes over the graphical manager's current settings (its "Graphical" node).
    void Capture(const Collections::KeyValues& graphicalSettings);
    // The settings edits that put these values into effect ("Graphical/...").
    std::unique_ptr<Collections::KeyValues> BuildEdits();
    // Hands BuildEdits to the root, whose main thread applies them between frames.
    void Apply(Root& root);

    // The stored text of a multisample type, and back ("None", "Sample2" ... "Sample16";
    // other codes write "Unknown", unknown texts read as 0).
    static std::u16string MultisampleName(std::int32_t type);
    static std::int32_t MultisampleType(std::u16string_view name);

    std::int32_t fullscreen = 0;
    std::int32_t fullWidth = 0;
    std::int32_t fullHeight = 0;
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;
    std::int32_t textureQuality = 0;
    std::int32_t presentationInterval = 1;
    std::u16string deviceName;
    std::int32_t multisampleType = 0;

private:
    std::int32_t screenWidth;
    std::int32_t screenHeight;
};

} // namespace Korvane::Core::Profiles
