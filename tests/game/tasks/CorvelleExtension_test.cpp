// The game's profile flags, stored in and read from real profile files.

#include "core/collections/KeyValues.h"
#include "game/tasks/profiles/CorvelleExtension.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "io/profiles/Profile.h"
#include "tests/io/IoTestSupport.h"

#include <gtest/gtest.h>

namespace Korvane::Tests
{
namespace
{

using Corvel::Tasks::Profiles::CorvelleExtension;

// MakeProfiles builds a fresh Profile over `files` each time it is called, replacing any earlier
// one, so a test can reload what it saved.
class CorvelleExtensionTest : public ScratchFolder
{
protected:
    CorvelleExtension& MakeProfiles()
    {
        profile = std::make_unique<Core::Profile>(files);
        Collections::KeyValues settings("Profiles");
        profile->Init(settings);
        profile->RegisterExtension(CorvelleExtension::Name, std::make_unique<CorvelleExtension>());
        // The reference cast throws std::bad_cast if the registered extension has another type.
        return dynamic_cast<CorvelleExtension&>(*profile->FindExtension(CorvelleExtension::Name));
    }

    // Wraps a Corvelle fragment in a whole profile document; an empty fragment gives a profile
    // whose settings hold none of the keys.
    static std::string ProfileWith(const std::string& corvelle)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Profile><Settings Type=\"None\">" +
               corvelle + "</Settings></Profile>";
    }

    Core::VirtualFileMan files;
    std::unique_ptr<Core::Profile> profile;
};

TEST_F(CorvelleExtensionTest, AProfileWithoutTheKeysHasTheDefaults)
{
    WriteHostFile("user/Anna.user", ProfileWith(""));
    auto& flags = MakeProfiles();
    // showChapters is set before Select and checked false afterwards, so selecting has to reset
    // every flag to its default.
    flags.showChapters = true;
    profile->Select(u"Anna");
    EXPECT_TRUE(flags.isFirstStart);
    EXPECT_FALSE(flags.hasFinishedGame);
    EXPECT_FALSE(flags.skipMenu);
    EXPECT_FALSE(flags.showChapters);
    EXPECT_FALSE(flags.subtitleMode);
}

TEST_F(CorvelleExtensionTest, StoredValuesAboveZeroReadAsTrue)
{
    // Stored values 2 and 1 must read as true, and 0 and −1 as false.
    WriteHostFile("user/Anna.user",
                  ProfileWith("<Corvelle Type=\"None\">"
                              "<FinishedGame Type=\"Int\" Value=\"2\"/>"
                              "<FirstStart Type=\"Int\" Value=\"0\"/>"
                              "<SkipMenu Type=\"Int\" Value=\"-1\"/>"
                              "<ShowChapters Type=\"Int\" Value=\"1\"/>"
                              "</Corvelle>"));
    auto& flags = MakeProfiles();
    profile->Select(u"Anna");
    EXPECT_TRUE(flags.hasFinishedGame);
    EXPECT_FALSE(flags.isFirstStart);
    EXPECT_FALSE(flags.skipMenu);
    EXPECT_TRUE(flags.showChapters);
    EXPECT_FALSE(flags.subtitleMode); // missing: its default
}

TEST_F(CorvelleExtensionTest, SavedFlagsComeBackInTheirOrder)
{
    // No file is written beforehand, so Select starts from defaults and Save creates the file.
    auto& flags = MakeProfiles();
    profile->Select(u"Anna");
    flags.isFirstStart = false;
    flags.subtitleMode = true;
    profile->Save();

    auto file = files.Open(u"./user/Anna.user", IO::OpenFlags::Read);
    IO::XmlDocument document(*file);
    const IO::XmlNode* stored = document.GetRoot()->Find(u"Settings/Corvelle");
    ASSERT_NE(stored, nullptr);
    std::vector<std::u16string> keys;
    std::vector<std::u16string> values;
    for (const IO::XmlNode* key = stored->GetFirstChild(); key; key = key->GetNext())
    {
        keys.emplace_back(key->GetName().View());
        values.push_back(*key->GetAttribute(u"Value"));
    }
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"FinishedGame", u"FirstStart", u"SkipMenu",
                                                 u"ShowChapters", u"SubtitleMode"}));
    // Every flag is stored as 0 or 1, in the order FinishedGame, FirstStart, SkipMenu,
    // ShowChapters, SubtitleMode, with only SubtitleMode set.
    EXPECT_EQ(values, (std::vector<std::u16string>{u"0", u"0", u"0", u"0", u"1"}));

    // A second profile reads back the file just saved, so the two changed flags have to survive
    // the round trip.
    auto& again = MakeProfiles();
    profile->Select(u"Anna");
    EXPECT_FALSE(again.isFirstStart);
    EXPECT_TRUE(again.subtitleMode);
}

} // namespace
} // namespace Korvane::Tests
