/*
 * Builds and runs the technical settings menu. Loaded sets up each section box the layout has,
 * filling drop-down lists from the graphics manager's adapters and from the profile's extensions
 * into a pending GraphicalChoice. HandleEvent sends events to commit, cancel and the three section
 * handlers. Graphical choices wait for Commit, while the gain scroll bar writes the audio
 * extension at once. Changing the language and deleting the profile hide the window and open a
 * message box; TimedUpdate polls its shared answer and then queues the return to the start screen.
 */
#include "toolbox/ui/TechnicalSettings.h"

#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/tasks/TaskManager.h"
#include "gui/surfaces/Desktop.h"
#include "gui/surfaces/widgets/CheckBox.h"
#include "gui/surfaces/widgets/DropDownList.h"
#include "gui/surfaces/widgets/Graphical.h"
#include "gui/surfaces/widgets/LabelField.h"
#include "gui/surfaces/widgets/ScrollBar.h"
#include "gui/surfaces/widgets/Window.h"
#include "io/profiles/AudioExtension.h"
#include "io/profiles/GraphicalExtension.h"
#include "io/profiles/LanguageExtension.h"
#include "io/profiles/Profile.h"
#include "platform/graphics/GraphicalManager.h"
#include "platform/os/SystemMetrics.h"
#include "platform/text/LanguageDictionary.h"
#include "platform/text/LanguageInfo.h"
#include "toolbox/core/CommonMenuManager.h"
#include "toolbox/core/Environment.h"
#include "toolbox/core/tasks/BackToStartup.h"
#include "toolbox/ui/LoginMenu.h"
#include "toolbox/ui/MessageBox.h"
#include "toolbox/ui/ProfileNames.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Toolbox::UI
{

using Korvane::Collections::KeyValues;
using Skein::Surfaces::CheckBox;
using Skein::Surfaces::DropDownList;
using Skein::Surfaces::LabelField;
using Skein::Surfaces::ScrollBar;
using Skein::Surfaces::Surface;

namespace
{

// The gain scroll bar's positions: 0 to 171 ((1.71)³ is just above 5).
constexpr std::int32_t GainScrollHighest = 171;
// The scroll bar's cover. SetUpAudio sets the pan maximum to the highest position plus this value,
// 171 + 10 = 181.
constexpr std::int32_t GainScrollCover = 10;

// The root's profiles. Every caller here treats null as "no profile" and skips its work.
Korvane::Core::Profile* Profiles()
{
    return Korvane::Core::Root::Get()->GetProfiles();
}

// Looks an extension up by name and checks its type with dynamic_cast, so a missing profile, a
// missing extension or one of another type all give null.
template <typename T> T* ExtensionOf(const char* name)
{
    Korvane::Core::Profile* profiles = Profiles();
    return profiles ? dynamic_cast<T*>(profiles->FindExtension(name)) : nullptr;
}

// Null when there is no current environment; callers then skip the manager's close calls.
Core::CommonMenuManager* Manager()
{
    Core::Environment* environment = Core::Environment::Current();
    return environment ? environment->GetCommonMenuManager() : nullptr;
}

// Widens the text char by char, which holds because std::to_string yields only ASCII digits and a
// minus sign; for example, -3 becomes u"-3".
std::u16string Number(std::int64_t value)
{
    std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

void ReplaceAll(std::u16string& text, std::u16string_view marker, std::u16string_view by)
{
    // The search resumes just past the inserted text, so text inside a replacement is never
    // searched again. For example, "%xR%x%xR%" with "1920" gives "1920x1920".
    for (std::size_t at = text.find(marker); at != std::u16string::npos; at = text.find(marker, at + by.size()))
        text.replace(at, marker.size(), by);
}

// The element a drop-down list's "OnChange" names (its name is the element's text).
const Surface* ChosenElement(KeyValues* values)
{
    // The "Element" entry holds the chosen element as a raw pointer. No values or no entry gives
    // null.
    const KeyValues* element = values ? values->Find("Element") : nullptr;
    return element ? static_cast<const Surface*>(element->PtrValue()) : nullptr;
}

} // namespace

TechnicalSettings::TechnicalSettings(Surface* parent, std::u16string_view layoutPath,
                                     std::u16string_view nodeName)
    : Menu(parent, layoutPath, nodeName)
{
}

TechnicalSettings::~TechnicalSettings() = default;

// Ratios ------------------------------------------------------------------------------

TechnicalSettings::AspectRatio TechnicalSettings::ComputeAspectRatio(std::int32_t width, std::int32_t height)
{
    // Defaults to 0 : 0, exact, which is what a zero or negative side returns.
    AspectRatio ratio;
    if (width <= 0 || height <= 0)
        return ratio;
    double r = double(width) / double(height);
    // The search works on the ratio folded to at most 1, finding small : large; the swap at the
    // end turns a wide resolution back to large : small.
    double x = r <= 1 ? r : 1 / r;
    bool found = false;
    // An exact fit wins over a near one found earlier.
    for (std::int32_t n = 2; n <= 101 && !found; ++n)
    {
        // For 1920×1080, x = 0.5625, and n = 16 gives exactly 9, so the result is {9, 16, exact},
        // swapped to 16 : 9.
        double multiple = n * x;
        double whole = std::round(multiple);
        if (std::fabs(multiple - whole) <= 0.0001)
        {
            ratio = {std::int32_t(whole), n, true};
            found = true;
        }
    }
    // Otherwise the first multiple less than 0.1 above a whole number.
    for (std::int32_t n = 2; n <= 101 && !found; ++n)
    {
        // For 1366×768, x ≈ 0.56223 and no n up to 101 fits exactly. Here n = 2 to 8 all leave 0.1
        // or more, and n = 9 gives 5.060, so the result is 5 : 9, inexact, swapped to 9 : 5.
        double multiple = n * x;
        double whole = std::floor(multiple);
        if (multiple - whole < 0.1)
        {
            ratio = {std::int32_t(whole), n, multiple - whole <= 0.0001};
            found = true;
        }
    }
    // No n up to 101 comes within 0.1 above a whole number, so the result is 0 : 0, flagged exact
    // so that no inexact note is added.
    if (!found)
        return {0, 0, true};
    if (r > 1)
        std::swap(ratio.x, ratio.y);
    return ratio;
}

float TechnicalSettings::GainFromScroll(std::int32_t position)
{
    double scaled = double(position) / 100.0;
    double gain = scaled * scaled * scaled;
    // One decimal; a remainder of exactly one half rounds down.
    double tenths = std::ceil(gain * 10.0 - 0.5);
    // Position 100 gives 1.0 and stays 1.0. Position 40 gives 0.064, ceil(0.14) = 1, so 0.1.
    // Position 30 gives 0.027, ceil(-0.23) = 0, so 0.
    double rounded = tenths / 10.0;
    if (rounded < 0.1)
        return 0.0f;
    // Position 171 gives 1.71³ ≈ 5.0002, which rounds to 5.0 and returns 5. A gain of 4.95 rounds
    // down to 4.9 and is kept.
    if (rounded > 4.9)
        return 5.0f;
    return float(rounded);
}

std::int32_t TechnicalSettings::ScrollFromGain(float gain)
{
    // Zero and negative gains map to the bottom position.
    if (gain <= 0)
        return 0;
    // Inverts the cube: gain 1 gives 100, and gain 5 gives cbrt(5) × 100 ≈ 171, the highest
    // position.
    return std::int32_t(std::lround(std::cbrt(double(gain)) * 100.0));
}

std::u16string TechnicalSettings::FormatGain(float gain)
{
    // Rounds to tenths and splits them with integer division and remainder; for example, 2.46
    // becomes 25, which gives "2" + "." + "5".
    std::int64_t tenths = std::llround(double(gain) * 10.0);
    return Number(tenths / 10) + u"." + Number(tenths % 10);
}

// Loading -------------------------------------------------------------------------------

void TechnicalSettings::Loaded()
{
    // Set before the window check. Because SetQualityRange is virtual, a derived menu's override
    // runs here, and SetUpGraphical reads the range it leaves.
    SetQualityRange(-3, 1);
    if (!window)
        return;
    // With this off, the close button only hides the window; Close turns it back on before the
    // menu closes.
    window->SetDestroyOnClose(false);
    if (Surface* box = FindPart(u"GraphicalSettings"))
        SetUpGraphical(box);
    if (Surface* box = FindPart(u"AudioSettings"))
        SetUpAudio(box);
    if (Surface* box = FindPart(u"ProfileSettings"))
        SetUpProfile(box);
    // HandleEvent checks each of these parts for null before comparing, so a layout without the
    // buttons still routes its other events.
    commit = FindPart(u"CommitAllChanges");
    Listen(commit, u"OnPressed");
    cancel = FindPart(u"Cancel");
    Listen(cancel, u"OnPressed");
    // A close asked for while the menu loaded is already due now: a period of 10 would
    // put it off to a later frame.
    if (GetTimedState() != CloseRequestedWhileLoading)
        Schedule(10);
}

void TechnicalSettings::SetQualityRange(std::int32_t lowest, std::int32_t highest)
{
    lowestQuality = lowest;
    highestQuality = highest;
}

std::u16string TechnicalSettings::DictionaryText(std::u16string_view key) const
{
    // The dictionary is fetched from the root on each call. A key it does not know gives an empty
    // string.
    const Korvane::Text::LanguageDictionary* dictionary = Korvane::Core::Root::Get()->GetLanguage();
    if (!dictionary)
        return std::u16string(Korvane::Text::LanguageDictionary::NoDictionaryLoaded);
    return dictionary->Translate(key).value_or(u"");
}

std::u16string TechnicalSettings::ResolutionText(std::int32_t width, std::int32_t height) const
{
    // Fills the template's placeholders: %xR% and %yR% take the size, %xA% and %yA% take the
    // ratio, and %inacc% takes the inexact note or nothing. For example, 1366×768 gets 9, 5 and
    // the note.
    std::u16string text = DictionaryText(u"Menu/Settings/ResolutionChoiceString");
    AspectRatio ratio = ComputeAspectRatio(width, height);
    ReplaceAll(text, u"%xR%", Number(width));
    ReplaceAll(text, u"%yR%", Number(height));
    ReplaceAll(text, u"%xA%", Number(ratio.x));
    ReplaceAll(text, u"%yA%", Number(ratio.y));
    ReplaceAll(text, u"%inacc%", ratio.exact ? std::u16string() : DictionaryText(u"Menu/Settings/ResolutionChoiceInacc"));
    return text;
}

void TechnicalSettings::FillDropDown(DropDownList* list, const std::vector<std::u16string>& texts,
                                     std::u16string_view shown)
{
    if (!list)
        return;
    // The list is cleared first, so refilling after an adapter change keeps no entries from the
    // old adapter. The shown text is set even when no element matches it.
    list->ClearElements();
    for (const std::u16string& text : texts)
        list->AddElement(text);
    list->SetText(shown);
}

void TechnicalSettings::SetUpGraphical(Surface* box)
{
    auto* graphical = ExtensionOf<Korvane::Core::Profiles::GraphicalExtension>("Graphical");
    if (graphical)
    {
        // Copies the profile's values under the extension lock. A nonzero presentation interval
        // counts as vertical sync on. Without the extension, the choice keeps its defaults: zeros,
        // with sync on.
        graphical->Lock();
        choice.deviceName = graphical->deviceName;
        choice.fullWidth = graphical->fullWidth;
        choice.fullHeight = graphical->fullHeight;
        choice.windowWidth = graphical->windowWidth;
        choice.windowHeight = graphical->windowHeight;
        choice.quality = graphical->textureQuality;
        choice.samples = graphical->multisampleType;
        choice.verticalSync = graphical->presentationInterval != 0;
        graphical->Unlock();
    }
    // A part that is missing or of another type becomes null; FillDropDown and the vertical-sync
    // code skip null parts.
    selectDevice = dynamic_cast<DropDownList*>(box->FindByName(u"SelectDevice"));
    selectScreen = dynamic_cast<DropDownList*>(box->FindByName(u"SelectScreenResolution"));
    selectWindow = dynamic_cast<DropDownList*>(box->FindByName(u"SelectWindowResolution"));
    textureQuality = dynamic_cast<DropDownList*>(box->FindByName(u"TextureQuality"));
    antialiasing = dynamic_cast<DropDownList*>(box->FindByName(u"AntialisingQuality"));
    verticalSync = dynamic_cast<CheckBox*>(box->FindByName(u"VerticalSynch"));

    // The adapters; the profile's, or the first.
    deviceNames.clear();
    deviceTexts.clear();
    // deviceNames and deviceTexts are filled in step, so one index names the same adapter in both;
    // HandleGraphicalEvent maps a chosen text back to its name through that index.
    if (Korvane::Graphical::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics())
        for (std::uint32_t index = 0; index < graphics->GetAdapterCount(); ++index)
        {
            std::u16string name = graphics->GetAdapter(index).name;
            std::u16string text = DictionaryText(u"Menu/Settings/GraphicalDeviceChoice");
            ReplaceAll(text, u"%name%", name);
            deviceNames.push_back(name);
            deviceTexts.push_back(text);
        }
    auto chosen = std::find(deviceNames.begin(), deviceNames.end(), choice.deviceName);
    // A profile adapter that is no longer present falls back to the first adapter, and the choice
    // is changed so that Commit writes that adapter. With no adapters, the list shows nothing.
    if (chosen == deviceNames.end() && !deviceNames.empty())
    {
        chosen = deviceNames.begin();
        choice.deviceName = *chosen;
    }
    FillDropDown(selectDevice, deviceTexts,
                 chosen == deviceNames.end() ? std::u16string_view() : deviceTexts[std::size_t(chosen - deviceNames.begin())]);
    // Choosing is only possible with two or more adapters.
    SetPartDisabled(selectDevice, deviceNames.size() < 2);

    // Runs after the device is settled, because the resolution and sample lists come from the
    // chosen adapter.
    FillResolutions();

    qualities.clear();
    std::vector<std::u16string> qualityTexts;
    std::u16string shownQuality;
    for (std::int32_t quality = lowestQuality; quality <= highestQuality; ++quality)
    {
        // One dictionary key per level ("#Menu/Settings/Quality-3" ... "Quality1").
        std::u16string text = u"#Menu/Settings/Quality" + Number(quality);
        // The "#" key is both the shown element text and the text matched on a choice. A profile
        // quality outside the range leaves the list showing an empty text.
        qualities.push_back({text, quality});
        qualityTexts.push_back(text);
        if (quality == choice.quality)
            shownQuality = text;
    }
    FillDropDown(textureQuality, qualityTexts, shownQuality);

    FillSamples();

    if (verticalSync)
        verticalSync->SetChecked(choice.verticalSync);

    // The lists report "OnChange" and the check box reports "OnChanged"; HandleGraphicalEvent
    // expects these names.
    for (Surface* part : std::initializer_list<Surface*>{selectDevice, selectScreen, selectWindow, textureQuality, antialiasing})
        Listen(part, u"OnChange");
    Listen(verticalSync, u"OnChanged");
}

void TechnicalSettings::FillResolutions()
{
    std::vector<Korvane::Graphical::DisplayMode> modes;
    // Only the adapter whose name equals the chosen one supplies modes. An unknown name, or no
    // graphics manager, leaves the screen list empty and the window list with at most the
    // desktop-based size.
    if (Korvane::Graphical::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics())
        for (std::uint32_t index = 0; index < graphics->GetAdapterCount(); ++index)
            if (graphics->GetAdapter(index).name == choice.deviceName)
            {
                modes = graphics->GetAdapter(index).modes;
                break;
            }
    std::int32_t screenWidth = Korvane::OS::GetSystemMetrics(Korvane::OS::SM_CXSCREEN);
    std::int32_t screenHeight = Korvane::OS::GetSystemMetrics(Korvane::OS::SM_CYSCREEN);
    screenResolutions.clear();
    for (const Korvane::Graphical::DisplayMode& mode : modes)
    {
        std::int32_t width = std::int32_t(mode.width), height = std::int32_t(mode.height);
        // A mode whose width and height are already listed is skipped; the rest keep the adapter's
        // order.
        bool listed = std::any_of(screenResolutions.begin(), screenResolutions.end(),
                                  [&](const Resolution& other) { return other.width == width && other.height == height; });
        if (!listed)
            screenResolutions.push_back({ResolutionText(width, height), width, height});
    }
    windowResolutions = screenResolutions;
    // The window list also offers the desktop less 50 in each direction, for example 1870×1030 on
    // a 1920×1080 desktop, unless that size is already listed.
    if (screenWidth > 50 && screenHeight > 50)
    {
        std::int32_t width = screenWidth - 50, height = screenHeight - 50;
        bool listed = std::any_of(windowResolutions.begin(), windowResolutions.end(),
                                  [&](const Resolution& other) { return other.width == width && other.height == height; });
        if (!listed)
            windowResolutions.push_back({ResolutionText(width, height), width, height});
    }
    auto texts = [](const std::vector<Resolution>& list)
    {
        std::vector<std::u16string> all;
        for (const Resolution& resolution : list)
            all.push_back(resolution.text);
        return all;
    };
    // The shown text is built from the choice, so a stored size that the adapter does not list
    // still shows as the current value.
    FillDropDown(selectScreen, texts(screenResolutions), ResolutionText(choice.fullWidth, choice.fullHeight));
    FillDropDown(selectWindow, texts(windowResolutions), ResolutionText(choice.windowWidth, choice.windowHeight));
}

void TechnicalSettings::FillSamples()
{
    sampleCounts.clear();
    // "None" (0) is always the first entry, so front() below has an entry and serves as the
    // fallback when the profile's count is not offered.
    sampleCounts.push_back({u"#Menu/Settings/MultisampleNone", 0});
    if (Korvane::Graphical::GraphicalManager* graphics = Korvane::Core::Root::Get()->GetGraphics())
        for (std::uint32_t index = 0; index < graphics->GetAdapterCount(); ++index)
        {
            const Korvane::Graphical::DisplayAdapter& adapter = graphics->GetAdapter(index);
            if (adapter.name != choice.deviceName)
                continue;
            // Index n of the support table gives the entry's count and value n. Counting starts at
            // 2, so indices 0 and 1 never add an entry beyond "None".
            for (std::int32_t n = 2; n < std::int32_t(adapter.multisampleSupport.size()); ++n)
                if (adapter.multisampleSupport[std::size_t(n)])
                {
                    std::u16string text = DictionaryText(u"Menu/Settings/MultisampleString");
                    ReplaceAll(text, u"%num%", Number(n));
                    sampleCounts.push_back({text, n});
                }
            // Only the first adapter with the chosen name is read.
            break;
        }
    std::vector<std::u16string> texts;
    std::u16string shown = sampleCounts.front().text;
    for (const Numbered& count : sampleCounts)
    {
        texts.push_back(count.text);
        if (count.value == choice.samples)
            shown = count.text;
    }
    FillDropDown(antialiasing, texts, shown);
}

void TechnicalSettings::SetUpAudio(Surface* box)
{
    gainField = dynamic_cast<LabelField*>(box->FindByName(u"MasterGainField"));
    gainScroll = dynamic_cast<ScrollBar*>(box->FindByName(u"MasterGainScroll"));
    // 1.0 is used when the profile has no audio extension.
    float gain = 1.0f;
    if (auto* audio = ExtensionOf<Korvane::Core::Profiles::AudioExtension>("Audio"))
        gain = audio->masterGain;
    if (gainField)
    {
        // Typing is blocked, so the field only mirrors the scroll bar.
        gainField->SetPreventEdit(true);
        gainField->SetText(FormatGain(gain));
    }
    if (gainScroll)
    {
        gainScroll->SetPanMinimum({0, 0});
        // The range runs from 0 to 181, with a cover of 10 and steps of 1. The start position
        // comes from the stored gain; for example, 1.0 gives 100.
        gainScroll->SetPanMaximum({GainScrollHighest + GainScrollCover, 0});
        gainScroll->SetPanCover({GainScrollCover, 0});
        gainScroll->SetStep(1);
        gainScroll->SetPosition({ScrollFromGain(gain), 0});
        Listen(gainScroll, u"OnScroll");
    }
}

void TechnicalSettings::SetUpProfile(Surface* box)
{
    nameField = dynamic_cast<LabelField*>(box->FindByName(u"Name"));
    alreadyInUse = box->FindByName(u"AlreadyInUse");
    change = box->FindByName(u"Change");
    changeLanguage = box->FindByName(u"ChangeLanguage");
    deleteProfile = box->FindByName(u"Delete");
    // The field starts with the profile's display name. Change stays disabled until an edit passes
    // CheckName.
    if (Korvane::Core::Profile* profiles = Profiles())
        SetPartText(nameField, profiles->DisplayName());
    if (alreadyInUse)
        alreadyInUse->Hide();
    SetPartDisabled(change, true);
    if (auto* flag = dynamic_cast<Skein::Surfaces::Graphical*>(box->FindByName(u"UserLanguageFlag")))
    {
        const Korvane::Text::LanguageDictionary* dictionary = Korvane::Core::Root::Get()->GetLanguage();
        // Without a dictionary, a current language or its icon, the flag keeps the image from the
        // layout.
        const Korvane::Text::LanguageInfo* current = dictionary ? dictionary->GetCurrentLanguage() : nullptr;
        if (current && current->icon)
            flag->SetImage(*current->icon);
    }
    Listen(nameField, u"OnChange");
    Listen(change, u"OnPressed");
    Listen(changeLanguage, u"OnPressed");
    Listen(deleteProfile, u"OnPressed");
}

// Events --------------------------------------------------------------------------------

void TechnicalSettings::HandleEvent(Surface* sender, std::u16string_view type, KeyValues* values)
{
    // Events without a sender are ignored.
    if (!sender)
        return;
    if (sender == GetWindow() && type == u"OnClose")
    {
        // Only an open menu answers its own window's close itself; in any other state the close
        // goes to Menu's handling.
        if (GetState() == Open)
        {
            // The close button: the manager closes the menu (the window only hid).
            if (Core::CommonMenuManager* manager = Manager())
                manager->CloseTechnicalMenu();
            // The manager may already have closed the menu, so RequestClose runs only while the
            // state is still Open.
            if (GetState() == Open)
                RequestClose();
            return;
        }
        Menu::HandleEvent(sender, type, values);
        return;
    }
    // Commit keeps the menu open. Cancel closes it without writing the graphical choice, but the
    // gain has already reached the audio extension.
    if (sender == commit && commit && type == u"OnPressed")
    {
        Commit();
        return;
    }
    if (sender == cancel && cancel && type == u"OnPressed")
    {
        Cancel();
        return;
    }
    // The first section handler that claims the sender ends the search; events nobody claims go to
    // Menu.
    if (HandleGraphicalEvent(sender, type, values) || HandleAudioEvent(sender, type, values) ||
        HandleProfileEvent(sender, type, values))
        return;
    Menu::HandleEvent(sender, type, values);
}

bool TechnicalSettings::HandleGraphicalEvent(Surface* sender, std::u16string_view type, KeyValues* values)
{
    // Every event from the check box is claimed, but only "OnChanged" updates the choice.
    if (sender == verticalSync && verticalSync)
    {
        if (type == u"OnChanged")
            choice.verticalSync = verticalSync->GetState() == CheckBox::State::Checked;
        return true;
    }
    if (type != u"OnChange" || !sender)
        return false;
    bool ours = sender == selectDevice || sender == selectScreen || sender == selectWindow ||
                sender == textureQuality || sender == antialiasing;
    if (!ours)
        return false;
    // Items are matched by their shown text, so two entries with the same text both resolve to the
    // first one.
    const Surface* element = ChosenElement(values);
    if (!element)
        return true; // the field's own change that follows the choice
    const std::u16string& text = element->GetName();
    if (sender == selectDevice)
    {
        auto found = std::find(deviceTexts.begin(), deviceTexts.end(), text);
        if (found != deviceTexts.end())
        {
            // A new adapter rebuilds the resolution and sample lists, but the chosen sizes and
            // sample count stay. A count the new adapter lacks shows as "None" while the choice
            // keeps it.
            choice.deviceName = deviceNames[std::size_t(found - deviceTexts.begin())];
            FillResolutions();
            FillSamples();
        }
    }
    else if (sender == selectScreen || sender == selectWindow)
    {
        // A text that matches no entry leaves the choice unchanged.
        const std::vector<Resolution>& list = sender == selectScreen ? screenResolutions : windowResolutions;
        for (const Resolution& resolution : list)
            if (resolution.text == text)
            {
                (sender == selectScreen ? choice.fullWidth : choice.windowWidth) = resolution.width;
                (sender == selectScreen ? choice.fullHeight : choice.windowHeight) = resolution.height;
                break;
            }
    }
    else
    {
        const std::vector<Numbered>& list = sender == textureQuality ? qualities : sampleCounts;
        for (const Numbered& entry : list)
            if (entry.text == text)
            {
                (sender == textureQuality ? choice.quality : choice.samples) = entry.value;
                break;
            }
    }
    return true;
}

bool TechnicalSettings::HandleAudioEvent(Surface* sender, std::u16string_view type, KeyValues* values)
{
    if (!gainScroll || sender != gainScroll)
        return false;
    if (type == u"OnScroll")
    {
        // Without values the position is 100, which is gain 1.0.
        std::int32_t position = values ? values->GetIntAt("ScrollTo", 0, 100) : 100;
        float gain = GainFromScroll(position);
        if (gainField)
            gainField->SetText(FormatGain(gain));
        if (auto* audio = ExtensionOf<Korvane::Core::Profiles::AudioExtension>("Audio"))
        {
            // Written at once under the extension lock, not held back for Commit, so Cancel does
            // not bring the old gain back.
            audio->Lock();
            audio->masterGain = gain;
            audio->Unlock();
        }
    }
    // Every event from the scroll bar is claimed, whatever its type.
    return true;
}

void TechnicalSettings::CheckName()
{
    // The notice is hidden first, so it shows only while the current text is in use.
    if (alreadyInUse)
        alreadyInUse->Hide();
    std::vector<std::u16string> names;
    if (Korvane::Core::Profile* profiles = Profiles())
        names = profiles->Names();
    // Acceptable enables Change; Forbidden and InUse disable it, and only InUse shows the notice.
    // For example, "A/B" is Forbidden, and a name equal to an existing one up to A to Z case is
    // InUse.
    switch (CheckProfileName(GetPartText(nameField), names))
    {
    case NameCheck::Acceptable:
        SetPartDisabled(change, false);
        break;
    case NameCheck::InUse:
        if (alreadyInUse)
            alreadyInUse->Show();
        SetPartDisabled(change, true);
        break;
    case NameCheck::Forbidden:
        SetPartDisabled(change, true);
        break;
    }
}

bool TechnicalSettings::HandleProfileEvent(Surface* sender, std::u16string_view type, KeyValues*)
{
    if (nameField && sender == nameField)
    {
        if (type == u"OnChange")
            CheckName();
        return true;
    }
    if (type != u"OnPressed")
        return false;
    if (change && sender == change)
    {
        Korvane::Core::Profile* profiles = Profiles();
        // The name is checked again against the names at press time, and only an acceptable one is
        // renamed.
        std::u16string name = GetPartText(nameField);
        std::vector<std::u16string> names = profiles ? profiles->Names() : std::vector<std::u16string>();
        if (profiles && CheckProfileName(name, names) == NameCheck::Acceptable)
        {
            try
            {
                profiles->Rename(name);
            }
            catch (Korvane::Debug::Exception* error)
            {
                // A failed rename shows its error in a message box, and the menu stays open.
                MessageBox::ShowFailure(GetParentSurface(), u"#Menu/ProfileSaveFailed", error);
            }
        }
        // Change is disabled after every press, renamed or not, until the next edit passes
        // CheckName.
        SetPartDisabled(change, true);
        return true;
    }
    if (changeLanguage && sender == changeLanguage)
    {
        Ask(Question::ChangeLanguage, u"#Menu/Settings/ChangeLanguageReboot");
        return true;
    }
    if (deleteProfile && sender == deleteProfile)
    {
        Ask(Question::DeleteProfile, u"#Menu/Settings/DeleteUserConfirm");
        return true;
    }
    return false;
}

void TechnicalSettings::Ask(Question asked, std::u16string_view text)
{
    // Only one question at a time: a press while a box is up is ignored.
    if (question != Question::None)
        return;
    question = asked;
    // The window stays hidden while the box is up; TimedUpdate shows it again if the answer is No.
    window->Hide();
    auto* box = new MessageBox(GetParentSurface(), text, u"#MessageBoxDefaultTitle", true);
    // The box's shared result is kept here and polled by TimedUpdate.
    answer = box->GetResult();
}

// Commit, cancel, timed update -----------------------------------------------------------

void TechnicalSettings::ApplyGraphical()
{
    auto* graphical = ExtensionOf<Korvane::Core::Profiles::GraphicalExtension>("Graphical");
    if (!graphical)
        return;
    // All values are written under one lock, with vertical sync stored as presentation interval 1
    // or 0. Apply runs after the lock is released.
    graphical->Lock();
    graphical->deviceName = choice.deviceName;
    graphical->fullWidth = choice.fullWidth;
    graphical->fullHeight = choice.fullHeight;
    graphical->windowWidth = choice.windowWidth;
    graphical->windowHeight = choice.windowHeight;
    graphical->multisampleType = choice.samples;
    graphical->textureQuality = choice.quality;
    graphical->presentationInterval = choice.verticalSync ? 1 : 0;
    graphical->Unlock();
    graphical->Apply(*Korvane::Core::Root::Get());
}

void TechnicalSettings::Commit()
{
    // The order is: graphics written and applied, audio applied (empty here, for derived menus),
    // then one save of the profiles. A failed save shows a message box and the menu stays open.
    ApplyGraphical();
    ApplyAudio();
    if (Korvane::Core::Profile* profiles = Profiles())
    {
        try
        {
            profiles->Save();
        }
        catch (Korvane::Debug::Exception* error)
        {
            MessageBox::ShowFailure(GetParentSurface(), u"#Menu/ProfileSaveFailed", error);
        }
    }
}

void TechnicalSettings::Cancel()
{
    // Graphical choices that were not committed are lost with the menu. RequestClose covers the
    // case where the manager left the menu open.
    if (Core::CommonMenuManager* manager = Manager())
        manager->CloseTechnicalMenu();
    if (GetState() == Open)
        RequestClose();
}

void TechnicalSettings::Close()
{
    // Loaded turned destroy-on-close off; turning it back on first makes this close destroy the
    // window.
    if (Skein::Surfaces::Window* shown = GetWindow())
        shown->SetDestroyOnClose(true);
    Menu::Close();
}

void TechnicalSettings::TimedUpdate()
{
    if (Skein::Surfaces::Window* shown = GetWindow())
    {
        // The layout is recomputed only when the window is taller than its parent.
        Surface* holder = shown->GetParent();
        if (holder && shown->GetPlace().height > holder->GetPlace().height)
            shown->RecomputeLayout();
        // Pending means the box has not been answered yet; the answer is read again below.
        if (question != Question::None && MessageBox::Read(answer) != MessageBox::Pending)
        {
            std::int32_t answered = MessageBox::Read(answer);
            Question asked = question;
            // The question is cleared and the handle reset before acting, so this answer is not
            // handled twice and a new question can be asked.
            question = Question::None;
            answer.Reset();
            // No shows the window again; any other answer carries out the question that was asked.
            if (answered == MessageBox::No)
                shown->Show();
            else if (asked == Question::ChangeLanguage)
                SwitchLanguage();
            else
                DeleteProfile();
        }
    }
    // A closing menu closes here and returns before rescheduling.
    if (GetState() == Closing)
    {
        Close();
        return;
    }
    // Once: the walk itself keeps a listed element's period going.
    if (GetPeriod() != 100)
        Schedule(100);
}

Korvane::Tasks::Task* TechnicalSettings::MakeReturnTask()
{
    // Virtual, so a derived menu can queue a different task; ReturnToStart adds whatever is
    // returned to the environment's frame group.
    return new Core::Tasks::BackToStartup();
}

void TechnicalSettings::ReturnToStart()
{
    Core::Environment* environment = Core::Environment::Current();
    Korvane::Core::TaskManager* tasks = Korvane::Core::Root::Get()->GetTaskManager();
    // Without an environment or a task manager no task is queued, but the menus still close.
    if (environment && tasks)
        tasks->Add(MakeReturnTask(), &environment->GetFrameGroup());
    if (Core::CommonMenuManager* manager = Manager())
    {
        // Both settings menus close through the manager; RequestClose then covers this menu if it
        // is still open.
        manager->CloseSettingsMenu();
        manager->CloseTechnicalMenu();
    }
    if (GetState() == Open)
        RequestClose();
}

void TechnicalSettings::SwitchLanguage()
{
    if (Korvane::Core::Profile* profiles = Profiles())
        profiles->CommonSettings().SetInt("Internal/JustChangeUserLanguage", 1);
    ReturnToStart();
}

void TechnicalSettings::DeleteProfile()
{
    if (Korvane::Core::Profile* profiles = Profiles())
    {
        try
        {
            // A failed delete is reported, and the return to the start screen still happens.
            profiles->DeleteCurrent();
        }
        catch (Korvane::Debug::Exception* error)
        {
            MessageBox::ShowFailure(GetParentSurface(), u"#Menu/ProfileSaveFailed", error);
        }
    }
    ReturnToStart();
}

} // namespace Toolbox::UI
