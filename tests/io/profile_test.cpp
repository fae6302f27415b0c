// The profile manager with the engine's extensions, on a real profile folder.

#include "IoTestSupport.h"
#include "core/Root.h"
#include "core/collections/KeyValues.h"
#include "io/Exception.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "io/profiles/AudioExtension.h"
#include "io/profiles/DevExtension.h"
#include "io/profiles/GraphicalExtension.h"
#include "io/profiles/LanguageExtension.h"
#include "io/profiles/Profile.h"
#include "io/profiles/StartupProfiles.h"

namespace Korvane::Tests
{
namespace
{

using Collections::KeyValues;
using Core::Profile;
using Core::Profiles::GraphicalExtension;
using Core::Profiles::LanguageExtension;

// Exercises the profile manager on a real ./user folder. It covers first-run defaults, creating
// and reselecting named profiles, how file contents map onto the engine's extensions, damaged
// files, failed saves, unwritable folders, and rename and delete. MakeProfiles imitates launch:
// Init with empty settings must choose ./user as Directory, then RegisterEngineExtensions adds the
// engine's extensions for a 1920 by 1080 screen. Extension finds an extension by name and casts it
// to its concrete type, so tests set or read its fields directly. ReadXml parses a saved file to
// check what reached disk, and calling MakeProfiles again acts as the next launch on the same
// folder.
class ProfileTest : public ScratchFolder
{
protected:
    // A profile manager on ./user as the launch makes it, with the engine's extensions.
    std::unique_ptr<Profile> MakeProfiles()
    {
        auto profile = std::make_unique<Profile>(files);
        KeyValues settings("Profiles");
        profile->Init(settings);
        // This check runs on every call, so each launch in every test confirms the default
        // directory.
        EXPECT_EQ(std::u16string(settings.WStringOf("Directory", u"")), u"./user");
        Core::Profiles::RegisterEngineExtensions(*profile, 1920, 1080);
        return profile;
    }

    template <typename T> static T& Extension(Profile& profile, const char* name)
    {
        // A dynamic_cast to a reference throws std::bad_cast if the named extension has another
        // type.
        return dynamic_cast<T&>(*profile.FindExtension(name));
    }

    std::unique_ptr<IO::XmlDocument> ReadXml(const std::u16string& path)
    {
        auto file = files.Open(path, IO::OpenFlags::Read);
        return std::make_unique<IO::XmlDocument>(*file);
    }

    Core::VirtualFileMan files;
};

TEST_F(ProfileTest, FirstRunWritesTheDefaultProfileAndTheCommonFile)
{
    auto profile = MakeProfiles();
    KeyValues graphical("Graphical");
    graphical.SetInt("Resolution/Width", 400);
    graphical.SetInt("Resolution/Height", 600);
    graphical.SetInt("Resolution/Full Screen", 0);
    // fullscreen is set to 1 here, yet StartFullscreen is saved as 0. LoadStartupProfiles takes
    // the values from the given graphical settings, whose Full Screen is 0.
    Extension<GraphicalExtension>(*profile, "Graphical").fullscreen = 1;
    Core::Profiles::LoadStartupProfiles(*profile, &graphical);

    // The [default] profile is written to disk but never appears in Names().
    EXPECT_TRUE(profile->Names().empty());
    EXPECT_EQ(profile->DisplayName(), u"[default]");
    auto user = ReadXml(u"./user/[default].user");
    const IO::XmlNode* settings = user->GetRoot()->Find(u"Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(*settings->GetAttribute(u"Type"), u"None");
    std::u16string order;
    for (const IO::XmlNode* child = settings->GetFirstChild(); child; child = child->GetNext())
        order += child->GetName() + u" ";
    EXPECT_EQ(order, u"Graphical Developer Audio Language ");
    EXPECT_EQ(*settings->Find(u"Graphical/StartFullscreen")->GetAttribute(u"Value"), u"0");
    // With Full Screen 0, the captured 400 by 600 goes into the window size, whose Value1 is 600.
    // The full-screen size keeps the 1920 by 1080 passed at registration.
    EXPECT_EQ(*settings->Find(u"Graphical/ScreenSizeWindow")->GetAttribute(u"Value1"), u"600");
    EXPECT_EQ(*settings->Find(u"Graphical/ScreenSizeFull")->GetAttribute(u"Value0"), u"1920");
    EXPECT_EQ(*settings->Find(u"Graphical/PresentationInterval")->GetAttribute(u"Value"), u"1");
    EXPECT_EQ(*settings->Find(u"Audio/MasterGain")->GetAttribute(u"Value"), u"1.");
    EXPECT_EQ(*user->GetRoot()->Find(u"Meta")->GetAttribute(u"Name"), u"[default]");

    // The common file records which profile starts by default, with loaddefault set to 0.
    auto common = ReadXml(u"./user/.common");
    EXPECT_EQ(*common->GetRoot()->Find(u"Settings/startup/default")->GetAttribute(u"Value"),
              u"[default]");
    EXPECT_EQ(*common->GetRoot()->Find(u"Settings/startup/loaddefault")->GetAttribute(u"Value"),
              u"0");

    // The next run finds the common settings and still lists no user.
    auto next = MakeProfiles();
    EXPECT_TRUE(next->Names().empty());
    EXPECT_EQ(std::u16string(next->CommonSettings().WStringOf("startup/default", u"")),
              u"[default]");
    next->Select(u"[default]");
    // Reselecting [default] in the new launch restores the captured window width of 400 and the
    // windowed mode from the file.
    EXPECT_EQ(Extension<GraphicalExtension>(*next, "Graphical").fullscreen, 0);
    EXPECT_EQ(Extension<GraphicalExtension>(*next, "Graphical").windowWidth, 400);
}

TEST_F(ProfileTest, NewProfilesStartFromTheDefaultProfile)
{
    auto profile = MakeProfiles();
    // The language and device name set on [default] are saved, so new profiles start from these
    // values.
    profile->Select(u"[default]");
    Extension<LanguageExtension>(*profile, "Language").language = u"Deutsch";
    Extension<Core::Profiles::AudioExtension>(*profile, "Audio").deviceName = "Speakers";
    profile->Save();

    // Selecting an unknown name creates the profile in memory as a copy of [default].
    profile->Select(u"Anna");
    EXPECT_EQ(Extension<LanguageExtension>(*profile, "Language").language, u"Deutsch");
    EXPECT_EQ(Extension<Core::Profiles::AudioExtension>(*profile, "Audio").deviceName, "Speakers");
    EXPECT_EQ(profile->Names(), std::vector<std::u16string>{u"Anna"});
    EXPECT_FALSE(files.Exists(u"./user/Anna.user")); // selecting writes nothing
    // Developer mode is set on Anna only. The checks after relaunch show that [default] stays
    // unaffected.
    Extension<Core::Profiles::DevExtension>(*profile, "Developer").isInDeveloperMode = true;
    profile->Save();
    EXPECT_EQ(*ReadXml(u"./user/Anna.user")->GetRoot()->Find(u"Meta")->GetAttribute(u"Name"),
              u"Anna");

    auto next = MakeProfiles();
    EXPECT_EQ(next->Names(), std::vector<std::u16string>{u"Anna"});
    next->Select(u"Anna");
    EXPECT_TRUE(Extension<Core::Profiles::DevExtension>(*next, "Developer").isInDeveloperMode);
    next->Select(u"[default]");
    EXPECT_FALSE(Extension<Core::Profiles::DevExtension>(*next, "Developer").isInDeveloperMode);
}

TEST_F(ProfileTest, FileContentsDecideWhatLoads)
{
    // This is a hand-written file with an unregistered Stranger section and Graphical values of
    // mixed quality.
    WriteHostFile("user/mixed.user",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Profile><Settings Type=\"None\">"
                  "<Stranger Type=\"None\"><X Type=\"Int\" Value=\"1\"/></Stranger>"
                  "<Graphical Type=\"None\"><TextureQuality Type=\"WString\" Value=\"abc\"/>"
                  "<MultisampleType Type=\"WString\" Value=\"Sample7\"/>"
                  "<ScreenSizeWindow Type=\"Int\" Value=\"800\"/></Graphical>"
                  "</Settings></Profile>");
    auto profile = MakeProfiles();
    profile->Select(u"mixed");
    // The file has no Meta element, so the display name falls back to "Unknown Profile", while
    // FileName stays the file's stem.
    EXPECT_EQ(profile->DisplayName(), u"Unknown Profile");
    EXPECT_EQ(profile->FileName(), u"mixed");
    auto& graphical = Extension<GraphicalExtension>(*profile, "Graphical");
    // TextureQuality is given as the string "abc" and is ignored, leaving 0.
    EXPECT_EQ(graphical.textureQuality, 0);
    EXPECT_EQ(graphical.multisampleType, 7);
    EXPECT_EQ(graphical.windowWidth, 800);
    // The window height is absent from the file, so it keeps its default, derived from the 1080
    // screen height: 1080 - 150 = 930.
    EXPECT_EQ(graphical.windowHeight, 1080 - 150);
    EXPECT_EQ(graphical.fullWidth, 1920);
    EXPECT_EQ(Extension<LanguageExtension>(*profile, "Language").language, u"English");

    profile->Save();
    auto saved = ReadXml(u"./user/mixed.user");
    // Saving writes only registered extensions, so the Stranger section is lost.
    EXPECT_EQ(saved->GetRoot()->Find(u"Settings/Stranger"), nullptr);
    EXPECT_EQ(
        *saved->GetRoot()->Find(u"Settings/Graphical/MultisampleType")->GetAttribute(u"Value"),
        u"Sample7");
}

TEST(GraphicalExtension, MultisampleNamesAndCapturedSettingsReachTheRoot)
{
    // Names are matched exactly and with case. Sample17 and lower-case sample7 map to 0, as None
    // does.
    const std::pair<std::u16string, std::int32_t> names[] = {
        {u"None", 0},      {u"Sample2", 2},  {u"Sample7", 7},
        {u"Sample16", 16}, {u"Sample17", 0}, {u"sample7", 0},
    };
    for (const auto& [name, type] : names)
        EXPECT_EQ(GraphicalExtension::MultisampleType(name), type) << Utf8(name);
    EXPECT_EQ(GraphicalExtension::MultisampleName(1), u"Unknown");
    EXPECT_EQ(GraphicalExtension::MultisampleName(17), u"Unknown");

    // The extension's defaults are built from a 1280 by 1024 screen.
    GraphicalExtension graphical(1280, 1024);
    KeyValues current("Graphical");
    // Full Screen at index 0 is 1, so Capture puts 1600 into the full-screen width and leaves the
    // window width at its default, 1280 - 150 = 1130.
    current.SetIntAt("Resolution/Full Screen", 0, 1);
    current.SetInt("Resolution/Width", 1600);
    current.SetInt("Resolution/Height", 900);
    current.SetInt("Resolution/Presentation Interval", 0);
    current.SetWString("DeviceName", u"llvmpipe");
    graphical.Capture(current);
    EXPECT_EQ(graphical.fullWidth, 1600);
    EXPECT_EQ(graphical.windowWidth, 1280 - 150);
    // These fields are changed after Capture, so Apply must send the edited values, not the
    // captured ones.
    graphical.multisampleType = 4;
    graphical.fullscreen = 1;

    Core::Root& root = *Core::Root::Get();
    // Apply writes into the root's edited settings under Graphical/, and it marks the settings as
    // changed.
    graphical.Apply(root);
    const KeyValues& edits = *root.GetEditedSettings();
    EXPECT_TRUE(root.HasSettingsChanged());
    EXPECT_EQ(edits.IntOf("Graphical/Resolution/Full Screen", -1), 1);
    EXPECT_EQ(edits.IntOf("Graphical/Resolution/Full Width", -1), 1600);
    // The window height was never captured, so the default 1024 - 150 = 874 is sent.
    EXPECT_EQ(edits.IntOf("Graphical/Resolution/Window Height", -1), 1024 - 150);
    EXPECT_EQ(edits.IntOf("Graphical/Resolution/Presentation Interval", -1), 0);
    EXPECT_EQ(std::u16string(edits.WStringOf("Graphical/DeviceName", u"")), u"llvmpipe");
    EXPECT_EQ(edits.IntOf("Graphical/Multisample Type", -1), 4);
}

TEST_F(ProfileTest, DamagedFilesAreReportedKeptAsideAndReplacedByDefaults)
{
    WriteHostFile("user/Anna.user", "<?xml version=\"1.0\"?>\n<Profile><Settings>");
    WriteHostFile("user/.common", "not xml at all");
    auto profile = MakeProfiles();
    // Only the common file is read at Init. Anna.user is not read until it is selected.
    EXPECT_EQ(profile->TakeProblems().size(), 1u); // the common file
    EXPECT_TRUE(files.Exists(u"./user/.common.damaged"));
    // The unreadable common file leaves the common settings empty.
    EXPECT_FALSE(profile->CommonSettings().FirstChild());

    profile->Select(u"Anna");
    std::vector<std::u16string> problems = profile->TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(u"«./user/Anna.user»"), std::u16string::npos);
    EXPECT_NE(problems[0].find(u"Could not create XML element from string."), std::u16string::npos);
    // The failed parse still gives the display name "Anna", and the extensions fall back to
    // defaults.
    EXPECT_EQ(profile->DisplayName(), u"Anna");
    EXPECT_EQ(Extension<LanguageExtension>(*profile, "Language").language, u"English");
    // The damaged copy keeps the original bytes exactly.
    EXPECT_EQ(ReadHostFile("user/Anna.user.damaged"),
              "<?xml version=\"1.0\"?>\n<Profile><Settings>");
    profile->Save();
    // Saving after the damage writes a new Anna.user with default values.
    EXPECT_TRUE(files.Exists(u"./user/Anna.user"));

    // A second damage keeps the first one's copy.
    WriteHostFile("user/Anna.user", "broken again");
    profile->Select(u"Anna");
    // Anna.user.damaged already exists, so the second copy is named with a 2 after it.
    EXPECT_EQ(ReadHostFile("user/Anna.user.damaged2"), "broken again");
    profile->Save();

    // The copies aside name no profile.
    EXPECT_EQ(MakeProfiles()->Names(), std::vector<std::u16string>{u"Anna"});
}

TEST_F(ProfileTest, AFailedSaveKeepsTheOldFile)
{
    auto profile = MakeProfiles();
    profile->Select(u"Anna");
    profile->Save();
    std::string before = ReadHostFile("user/Anna.user");
    ASSERT_FALSE(before.empty());

    std::filesystem::create_directories("user/Anna.user.tmp"); // the replacement cannot be written
    Extension<LanguageExtension>(*profile, "Language").language = u"Français";
    // ExpectThrows returns the whole message text, so the cause can be looked for in it.
    std::u16string told = ExpectThrows<Debug::Exception>(
        [&] { profile->Save(); },
        u"The folder for user profiles \u00AB./user\u00BB cannot be written: "
        u"the file \u00AB./user/Anna.user\u00BB cannot be saved.");
    EXPECT_NE(told.find(u"Problem opening file."), std::u16string::npos) << "the cause follows";
    // The blocked temporary file leaves the existing Anna.user untouched.
    EXPECT_EQ(ReadHostFile("user/Anna.user"), before);

    std::filesystem::remove("user/Anna.user.tmp");
    profile->Save();
    EXPECT_NE(ReadHostFile("user/Anna.user"), before);
    // A successful save leaves no Anna.user.tmp behind.
    EXPECT_FALSE(std::filesystem::exists("user/Anna.user.tmp"));
}

// A profile folder that cannot be written is found at start, in one message that names
// the folder and what is wrong with it (not at the first save, naming a replacement file).
TEST_F(ProfileTest, AnUnwritableProfileFolderIsOneErrorNamingIt)
{
    const std::u16string start =
        u"The folder for user profiles \u00AB./user\u00BB cannot be written: ";
    // A plain file named user sits where the profile folder should be.
    WriteHostFile("user", "a file where the folder belongs");
    {
        // Each Profile lives only inside its own block, so the next case starts from a fresh
        // manager.
        Profile profile(files);
        KeyValues settings("Profiles");
        ExpectThrows<Debug::Exception>([&] { profile.Init(settings); },
                                       start + u"it is a file, not a folder.");
    }
    std::filesystem::remove("user");

    // Inside a file: the folder cannot even be made.
    WriteHostFile("blocked", "a file");
    {
        Profile profile(files);
        KeyValues settings("Profiles");
        settings.SetWString("Directory", u"./blocked/user");
        std::u16string told = ExpectThrows<Debug::Exception>(
            [&] { profile.Init(settings); },
            u"The folder for user profiles \u00AB./blocked/user\u00BB cannot be written: it cannot "
            u"be made.");
        // The folder manager's own error follows as the cause.
        EXPECT_NE(told.find(u"Could not create folder!"), std::u16string::npos) << Utf8(told);
    }

    // Read-only: the permission stops everyone but the superuser.
    std::filesystem::create_directories("user");
    std::filesystem::permissions("user", std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    // The superuser ignores the owner-only permissions, so this case is checked only for other
    // users.
    if (::geteuid() != 0)
    {
        Profile profile(files);
        KeyValues settings("Profiles");
        ExpectThrows<Debug::Exception>([&] { profile.Init(settings); },
                                       start + u"Permission denied.");
    }
    // Write access is restored on user so later file operations in the folder can succeed.
    std::filesystem::permissions("user", std::filesystem::perms::owner_all);
}

TEST_F(ProfileTest, DeleteAndRenameUseTheFileNameNotTheDisplayName)
{
    WriteHostFile("user/anna.user", "<?xml version=\"1.0\"?>\n<Profile><Settings Type=\"None\"/>"
                                    "<Meta Name=\"Anna Lee\"/></Profile>");
    WriteHostFile("user/Anna Lee.user",
                  "<?xml version=\"1.0\"?>\n<Profile><Meta Name=\"Other\"/></Profile>");
    auto profile = MakeProfiles();
    profile->Select(u"anna");
    EXPECT_EQ(profile->DisplayName(), u"Anna Lee");

    profile->Rename(u"anna"); // the same name: the file is rewritten, not lost
    EXPECT_TRUE(files.Exists(u"./user/anna.user"));

    // Rename deletes the old file by its file name, anna. "Anna Lee.user" stays, although the
    // display name was "Anna Lee".
    profile->Rename(u"Bob");
    EXPECT_FALSE(files.Exists(u"./user/anna.user"));
    EXPECT_TRUE(files.Exists(u"./user/Anna Lee.user"));
    // After a rename, the Meta name in the file is the new name.
    EXPECT_EQ(*ReadXml(u"./user/Bob.user")->GetRoot()->Find(u"Meta")->GetAttribute(u"Name"),
              u"Bob");

    profile->Select(u"Anna Lee");
    EXPECT_EQ(profile->DisplayName(), u"Other");
    // DeleteCurrent removes the file of the profile that is currently selected.
    profile->DeleteCurrent();
    EXPECT_FALSE(files.Exists(u"./user/Anna Lee.user"));
    EXPECT_EQ(profile->Names(), std::vector<std::u16string>{u"Bob"});

    // Names that contain path parts such as ".." or "/" are refused, both when selecting and when
    // renaming.
    ExpectThrows<IO::PathException>([&] { profile->Select(u"../escape"); },
                                    u"Not a valid profile name.");
    ExpectThrows<IO::PathException>([&] { profile->Rename(u"a/b"); }, u"Not a valid profile name.");
}

} // namespace
} // namespace Korvane::Tests
