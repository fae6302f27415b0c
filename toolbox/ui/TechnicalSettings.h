#pragma once
// The technical settings ("./data/ui/Technical Menu.xml", node "UserMenu"): graphics
// (adapter, full-screen and window resolutions, texture quality, multisampling, vertical
// synchronisation), sound (the master gain) and the profile (rename, language, delete).
// Each section is set up when its box ("GraphicalSettings", "AudioSettings",
// "ProfileSettings") is in the window, so a game's layout may leave sections out.
//
// Graphical choices are kept until "CommitAllChanges": then the profile's graphical
// extension takes them together (under its lock) and is applied, the audio section's
// apply runs and the profiles are saved. The gain reaches the audio extension at once.
// A save or rename that fails shows a message box; the menu stays.
//
// Changing the language and deleting the profile ask first (two-button message boxes,
// with the window hidden meanwhile); the timed update (every 100 ms) reads the answer.
//
// The window does not destroy itself when its close button is pressed: the common menu
// manager closes the menu, which then closes the window for good.

#include "toolbox/entities/base/world/SharedKeyValues.h"
#include "toolbox/ui/Menu.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::Tasks
{
class Task;
}

namespace Skein::Surfaces
{
class CheckBox;
class DropDownList;
class LabelField;
class ScrollBar;
} // namespace Skein::Surfaces

namespace Toolbox::UI
{

class TechnicalSettings : public Menu
{
public:
    // A resolution's aspect ratio as "x : y"; `exact` false for a near fit.
    struct AspectRatio
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool exact = true;
    };
    // What the graphical section will commit.
    struct GraphicalChoice
    {
        std::u16string deviceName;
        std::int32_t fullWidth = 0;
        std::int32_t fullHeight = 0;
        std::int32_t windowWidth = 0;
        std::int32_t windowHeight = 0;
        std::int32_t quality = 0;
        std::int32_t samples = 0;
        bool verticalSync = true;
    };

    explicit TechnicalSettings(Skein::Surfaces::Surface* parent,
                               std::u16string_view layoutPath = u"./data/ui/Technical Menu.xml",
                               std::u16string_view nodeName = u"UserMenu");
    ~TechnicalSettings() override;

    void Loaded() override;
    void HandleEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                     Korvane::Collections::KeyValues* values) override;
    // Closes the window for good (it only hides on its own close button).
    void Close() override;
    // Lays the window out again when it is higher than its parent, reads an answered
    // question, closes a closing menu; then again in 100 ms.
    void TimedUpdate() override;

    virtual void SetQualityRange(std::int32_t lowest, std::int32_t highest);
    virtual void SetUpGraphical(Skein::Surfaces::Surface* box);
    virtual void SetUpAudio(Skein::Surfaces::Surface* box);
    virtual void SetUpProfile(Skein::Surfaces::Surface* box);
    // Closes the menu without committing.
    virtual void Cancel();
    // Graphics to the profile and applied, the audio apply, the profiles saved.
    virtual void Commit();
    virtual void ApplyGraphical();
    virtual void ApplyAudio() {}
    // Refill the resolution and sample lists for the chosen adapter.
    virtual void FillResolutions();
    virtual void FillSamples();
    // After the user agreed: the return to the start screen in the new language, or
    // without the deleted profile.
    virtual void SwitchLanguage();
    virtual void DeleteProfile();
    // Section events; true when handled.
    virtual bool HandleGraphicalEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                                      Korvane::Collections::KeyValues* values);
    virtual bool HandleAudioEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                                  Korvane::Collections::KeyValues* values);
    virtual bool HandleProfileEvent(Skein::Surfaces::Surface* sender, std::u16string_view type,
                                    Korvane::Collections::KeyValues* values);

    const GraphicalChoice& GetChoice() const { return choice; }

    // The ratio of a resolution: an exact fit x : n for n up to 101 first; else the first
    // n whose multiple of the ratio lies less than 0.1 above a whole number (inexact).
    static AspectRatio ComputeAspectRatio(std::int32_t width, std::int32_t height);
    // The gain of a scroll position: (position / 100)³ to one decimal (a remainder of
    // exactly one half rounds down), 0 below 0.1, 5 above 4.9; and the position of a gain.
    static float GainFromScroll(std::int32_t position);
    static std::int32_t ScrollFromGain(float gain);
    // "1.0", with a decimal point whatever the locale.
    static std::u16string FormatGain(float gain);

protected:
    enum class Question
    {
        None,
        ChangeLanguage,
        DeleteProfile,
    };
    struct Resolution
    {
        std::u16string text;
        std::int32_t width;
        std::int32_t height;
    };
    struct Numbered
    {
        std::u16string text;
        std::int32_t value;
    };

    // A dictionary text by key (no "#"); "## No dictionary loaded ##" without one.
    std::u16string DictionaryText(std::u16string_view key) const;
    std::u16string ResolutionText(std::int32_t width, std::int32_t height) const;
    void FillDropDown(Skein::Surfaces::DropDownList* list, const std::vector<std::u16string>& texts,
                      std::u16string_view shown);
    void Ask(Question question, std::u16string_view text);
    virtual Korvane::Tasks::Task* MakeReturnTask();
    // Queues the return to the start screen and closes the settings menus.
    void ReturnToStart();
    void CheckName();

    std::int32_t lowestQuality = -3;
    std::int32_t highestQuality = 1;
    GraphicalChoice choice;
    std::vector<std::u16string> deviceNames;
    std::vector<std::u16string> deviceTexts;
    std::vector<Resolution> screenResolutions;
    std::vector<Resolution> windowResolutions;
    std::vector<Numbered> qualities;
    std::vector<Numbered> sampleCounts;

    Skein::Surfaces::DropDownList* selectDevice = nullptr;
    Skein::Surfaces::DropDownList* selectScreen = nullptr;
    Skein::Surfaces::DropDownList* selectWindow = nullptr;
    Skein::Surfaces::DropDownList* textureQuality = nullptr;
    Skein::Surfaces::DropDownList* antialiasing = nullptr;
    Skein::Surfaces::CheckBox* verticalSync = nullptr;
    Skein::Surfaces::LabelField* gainField = nullptr;
    Skein::Surfaces::ScrollBar* gainScroll = nullptr;
    Skein::Surfaces::LabelField* nameField = nullptr;
    Skein::Surfaces::Surface* alreadyInUse = nullptr;
    Skein::Surfaces::Surface* change = nullptr;
    Skein::Surfaces::Surface* changeLanguage = nullptr;
    Skein::Surfaces::Surface* deleteProfile = nullptr;
    Skein::Surfaces::Surface* commit = nullptr;
    Skein::Surfaces::Surface* cancel = nullptr;

    Question question = Question::None;
    Entities::Base::SharedKeyValues::Handle answer;
};

} // namespace Toolbox::UI
