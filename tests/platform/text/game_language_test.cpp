// The game's own language folder, as the build makes it in the game folder: every
// language lists the groups the game loads, and the font descriptions open.

#include "TextTestSupport.h"
#include "core/collections/KeyValues.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"
#include "platform/text/LanguageDictionary.h"

#include <filesystem>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace Korvane::Tests
{
namespace
{

// Each test runs from the built game folder under CORVELLE_BINARY_DIR, so the dictionary and the
// font manager resolve the same relative paths the game does.
class GameLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is saved before the switch so TearDown can restore it; otherwise later tests
        // in the process would resolve their relative paths inside the game folder.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(CORVELLE_BINARY_DIR) / "game");
    }
    void TearDown() override { std::filesystem::current_path(previous); }

    Core::VirtualFileMan files;
    std::filesystem::path previous;
};

TEST_F(GameLanguageTest, EveryLanguageLoadsTheGameGroups)
{
    // The empty "Language" section leaves the dictionary on its default folder, "./language", as
    // the dictionary tests show.
    Collections::KeyValues settings("Language");
    Text::LanguageDictionary dictionary(files);
    dictionary.Initialise(settings);
    // Exactly two languages are expected, so adding a language file means updating this count and
    // the index checks below.
    ASSERT_EQ(dictionary.GetLanguages().size(), 2u);
    EXPECT_EQ(dictionary.GetLanguages()[0]->name, u"English");
    EXPECT_TRUE(dictionary.GetLanguages()[0]->original);
    EXPECT_EQ(dictionary.GetLanguages()[1]->name, u"German");
    EXPECT_EQ(dictionary.GetLanguages()[1]->localName, u"Deutsch");
    for (const auto& language : dictionary.GetLanguages())
    {
        dictionary.SelectLanguage(*language->name);
        ASSERT_EQ(dictionary.GetCurrentLanguage(), language.get());
        for (const char16_t* group : {u"Menus", u"Game"})
        {
            // The group must both be named by the language file and load; a listed file that is
            // missing would make LoadGroup raise.
            bool listed = false;
            for (const auto& dictionaryFiles : language->dictionaries)
                listed = listed || dictionaryFiles.group == group;
            EXPECT_TRUE(listed) << Utf8(*language->name) << " " << Utf8(group);
            dictionary.LoadGroup(group);
            EXPECT_TRUE(dictionary.IsGroupLoaded(group));
        }
    }
}

TEST_F(GameLanguageTest, FontDescriptionsOpenWithTheirFallbacks)
{
    Collections::KeyValues settings("Fonts");
    // The game keeps its font descriptions in the language folder rather than a folder of their
    // own.
    settings.SetWString("Default Folder", u"./language");
    Text::FontManager fonts(files);
    fonts.Initialise(settings);
    ASSERT_NE(fonts.GetDefaultFace(), nullptr);
    EXPECT_STREQ(fonts.GetDefaultFace()->GetFace()->family_name, "DejaVu Sans");

    // Both the empty style and "bold" must find a serif face whose fallback is the sans face with
    // the same style name.
    for (const char16_t* style : {u"", u"bold"})
    {
        Text::FontFace* serif = fonts.FindFace(style, u"DejaVu Serif");
        ASSERT_NE(serif, nullptr);
        EXPECT_STREQ(serif->GetFace()->family_name, "DejaVu Serif");
        ASSERT_NE(serif->GetFallback(), nullptr);
        EXPECT_STREQ(serif->GetFallback()->GetFace()->family_name, "DejaVu Sans");
        EXPECT_STREQ(serif->GetFace()->style_name, serif->GetFallback()->GetFace()->style_name);
        // FindFace hands back a reference that the caller releases.
        serif->Release();
    }
}

} // namespace
} // namespace Korvane::Tests
