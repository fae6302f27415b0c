/*
 * Moves the graphics settings between three places: a profile's "Graphical" key-value node (Save,
 * Load), the graphical manager's current settings (Capture), and settings edits for the root
 * (BuildEdits, Apply). Every method that reads or writes the fields holds the extension's lock.
 * Apply gets it only through BuildEdits, so the root's edit call runs without it. Multisample
 * types are stored as text and mapped back to codes by MultisampleName and MultisampleType.
 */
#include "io/profiles/GraphicalExtension.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/strings/String.h"

namespace Korvane::Core::Profiles
{

using Collections::KeyValues;

GraphicalExtension::GraphicalExtension(std::int32_t screenWidth, std::int32_t screenHeight)
    : screenWidth(screenWidth), screenHeight(screenHeight)
{
    Reset();
}

void GraphicalExtension::Reset()
{
    Threads::Guard guard(lock);
    fullscreen = 0;
    fullWidth = screenWidth;
    fullHeight = screenHeight;
    // A 1920 by 1080 screen gives a 1770 by 930 window.
    windowWidth = screenWidth - 150;
    windowHeight = screenHeight - 150;
    textureQuality = 0;
    presentationInterval = 1;
    deviceName.clear();
    multisampleType = 0;
}

std::unique_ptr<KeyValues> GraphicalExtension::Save()
{
    Threads::Guard guard(lock);
    auto values = std::make_unique<KeyValues>("Graphical");
    values->SetInt("StartFullscreen", 0);
    values->SetIntAt("ScreenSizeFull", 0, fullWidth);
    values->SetIntAt("ScreenSizeFull", 1, fullHeight);
    values->SetIntAt("ScreenSizeWindow", 0, windowWidth);
    values->SetIntAt("ScreenSizeWindow", 1, windowHeight);
    values->SetInt("TextureQuality", textureQuality);
    values->SetInt("Presentation Interval", presentationInterval);
    values->SetWString("DeviceName", std::u16string_view(deviceName));
    values->SetWString("MultisampleType", std::u16string_view(MultisampleName(multisampleType)));
    return values;
}

void GraphicalExtension::Load(KeyValues& values)
{
    Threads::Guard guard(lock);
    fullscreen = values.GetInt("StartFullscreen", 0);
    // A missing key keeps the current value, so a partial profile changes only what it stores;
    // fullscreen alone falls back to 0.
    fullWidth = values.GetIntAt("ScreenSizeFull", 0, fullWidth);
    fullHeight = values.GetIntAt("ScreenSizeFull", 1, fullHeight);
    windowWidth = values.GetIntAt("ScreenSizeWindow", 0, windowWidth);
    windowHeight = values.GetIntAt("ScreenSizeWindow", 1, windowHeight);
    textureQuality = values.GetInt("TextureQuality", textureQuality);
    // Names are written without their spaces ("PresentationInterval" in the file).
    if (const Collections::KeyValues* stored = values.Find("PresentationInterval"))
        presentationInterval = stored->IntValue();
    else
        presentationInterval = values.GetInt("Presentation Interval", presentationInterval);
    const char16_t* device = values.GetWString("DeviceName", u"");
    // A null result is treated as an empty name.
    deviceName = device ? device : u"";
    // A missing key reads as "None", and that text, like any other outside "Sample2" to
    // "Sample16", becomes code 0.
    const char16_t* multisample = values.GetWString("MultisampleType", u"None");
    multisampleType = MultisampleType(multisample ? multisample : u"");
}

void GraphicalExtension::Capture(const KeyValues& graphicalSettings)
{
    Threads::Guard guard(lock);
    std::int32_t width = graphicalSettings.IntOf("Resolution/Width", 0);
    std::int32_t height = graphicalSettings.IntOf("Resolution/Height", 0);
    // Only one pair of sizes is overwritten, chosen by the current full-screen flag; a missing
    // width or height reads as 0.
    if (graphicalSettings.IntOf("Resolution/Full Screen", 0) != 0)
    {
        fullWidth = width;
        fullHeight = height;
    }
    else
    {
        windowWidth = width;
        windowHeight = height;
    }
    // The "Resolution/" key wins over the top-level one, which in turn falls back to the current
    // value.
    presentationInterval = graphicalSettings.IntOf(
        "Resolution/Presentation Interval",
        graphicalSettings.IntOf("Presentation Interval", presentationInterval));
    const char16_t* device = graphicalSettings.WStringOf("DeviceName", u"");
    deviceName = device ? device : u"";
}

std::unique_ptr<KeyValues> GraphicalExtension::BuildEdits()
{
    Threads::Guard guard(lock);
    auto edits = std::make_unique<KeyValues>("Settings");
    // Load may leave any integer here, so it is reduced to 0 or 1.
    edits->SetInt("Graphical/Resolution/Full Screen", fullscreen ? 1 : 0);
    edits->SetInt("Graphical/Resolution/Full Width", fullWidth);
    edits->SetInt("Graphical/Resolution/Full Height", fullHeight);
    edits->SetInt("Graphical/Resolution/Window Width", windowWidth);
    edits->SetInt("Graphical/Resolution/Window Height", windowHeight);
    edits->SetInt("Graphical/Resolution/Presentation Interval", presentationInterval);
    edits->SetWString("Graphical/DeviceName", std::u16string_view(deviceName));
    // The edits carry the numeric code, where Save writes its text.
    edits->SetInt("Graphical/Multisample Type", multisampleType);
    return edits;
}

void GraphicalExtension::Apply(Root& root)
{
    // The lock is released when BuildEdits returns, and the temporary edits node lives until
    // EditSettings returns.
    root.EditSettings(*BuildEdits());
}

std::u16string GraphicalExtension::MultisampleName(std::int32_t type)
{
    if (type == 0)
        return u"None";
    // Codes 2 to 16 all get a name, so 5 gives "Sample5"; 1, negatives and codes above 16 give
    // "Unknown".
    if (type >= 2 && type <= 16)
        return u"Sample" + Strings::FormatIntWide(type);
    return u"Unknown";
}

std::int32_t GraphicalExtension::MultisampleType(std::u16string_view name)
{
    // "None" is never tried, so it reaches 0 the same way as any unmatched text.
    for (std::int32_t type = 2; type <= 16; ++type)
        if (name == MultisampleName(type))
            return type;
    return 0;
}

} // namespace Korvane::Core::Profiles
