// The font manager: description files, face lookup by family and style, the default
// face, reference counts and the errors of loading.

#include "TextTestSupport.h"
#include "core/collections/KeyValues.h"
#include "platform/text/FaceEntry.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"

#include <algorithm>
#include <ft2build.h>
#include <vector>
#include FT_FREETYPE_H

namespace Korvane::Tests
{
namespace
{

using Text::FaceEntry;
using Text::FontFace;
using Text::FontManager;

class FontManagerTest : public TextScratchFolder
{
protected:
    void SetUp() override
    {
        TextScratchFolder::SetUp();
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf",
                                 "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf"})
            LinkFont("fonts", name);
    }

    // The listed entry of `family` whose font file ends in `file` and whose style is
    // `style`.
    const FaceEntry* EntryOf(const FontManager& fonts, std::u16string_view family,
                             std::u16string_view file, std::u16string_view style)
    {
        for (const auto& entry : fonts.GetEntries())
            if (entry->GetFamily() == family && entry->GetPath() &&
                entry->GetPath()->ends_with(file) && entry->GetStyle() == style)
                return entry.get();
        return nullptr;
    }

    std::u16string FamilyNameOf(FontFace* face)
    {
        return Strings::FromUtf8(face->GetFace()->family_name);
    }
};

TEST_F(FontManagerTest, FindFaceFollowsTheStyleWordRules)
{
    // Entries with the same file and style would be duplicates, even in different
    // families: each entry here differs in one of them.
    WriteXml("fonts/Faces.xml", R"(<Fonts default="Mono">
  <Family name="Mono"><Face name="normal" file="DejaVuSansMono.ttf"/></Family>
  <Family name="Styled">
    <Face name="semibold" file="DejaVuSerif-Bold.ttf"/>
    <Face name="bold" file="DejaVuSans-Bold.ttf"/>
    <Face name="bold italic" file="DejaVuSerif.ttf"/>
    <Face file="DejaVuSans.ttf"/>
  </Family>
  <Family name="AllStyled">
    <Face name="bold" file="DejaVuSansMono.ttf"/>
    <Face name="italic" file="DejaVuSans-Bold.ttf"/>
  </Family>
</Fonts>)");
    FontManager fonts(files);
    fonts.LoadFolder(u"./fonts");

    struct Case
    {
        std::u16string_view style;
        std::u16string_view family;
        std::u16string_view expectedFamily;
        std::u16string_view expectedFile;
        std::u16string_view expectedStyle;
    };
    const Case cases[] = {
        // Empty and "normal" (in any case) take the family's first entry.
        {u"", u"Styled", u"Styled", u"DejaVuSerif-Bold.ttf", u"semibold"},
        {u"normal", u"Styled", u"Styled", u"DejaVuSerif-Bold.ttf", u"semibold"},
        {u"NorMal", u"Styled", u"Styled", u"DejaVuSerif-Bold.ttf", u"semibold"},
        // The first word matches as a substring, so "semibold" comes first for "Bold".
        {u"Bold", u"Styled", u"Styled", u"DejaVuSerif-Bold.ttf", u"semibold"},
        // Further words must be whole words: "italic" is in neither "semibold" nor "bold".
        {u"bold italic", u"Styled", u"Styled", u"DejaVuSerif.ttf", u"bold italic"},
        {u"ITALIC bold", u"Styled", u"Styled", u"DejaVuSerif.ttf", u"bold italic"},
        {u"bold ital", u"Styled", u"Styled", u"DejaVuSans.ttf", u""},
        // No match: the family's last entry without a style, else its first entry.
        {u"light", u"Styled", u"Styled", u"DejaVuSans.ttf", u""},
        {u"light", u"AllStyled", u"AllStyled", u"DejaVuSansMono.ttf", u"bold"},
        {u"italic", u"AllStyled", u"AllStyled", u"DejaVuSans-Bold.ttf", u"italic"},
        // Families compare exactly; an unknown or empty family gives the default face.
        {u"bold", u"styled", u"Mono", u"DejaVuSansMono.ttf", u""},
        {u"bold", u"", u"Mono", u"DejaVuSansMono.ttf", u""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(Utf8(test.style) + " / " + Utf8(test.family));
        FontFace* face = fonts.FindFace(test.style, test.family);
        ASSERT_NE(face, nullptr);
        const FaceEntry* expected =
            EntryOf(fonts, test.expectedFamily, test.expectedFile, test.expectedStyle);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(face, expected->GetOpenedFace());
        face->Release();
    }
}

TEST_F(FontManagerTest, DescriptionsDropDuplicatesAndEntriesWithoutFile)
{
    WriteXml("fonts/A.xml", R"(<Fonts>
  <Family name="Sans">
    <Face name="bold italic" file="DejaVuSans-Bold.ttf"/>
    <Face name="italic bold" file="DejaVuSans-Bold.ttf"/>
    <Face name="bold" file="DejaVuSans-Bold.ttf"/>
    <Face name="bold italic" file="DejaVuSerif-Bold.ttf"/>
    <Face name="normal" file="DejaVuSans.ttf"/>
    <Face file="DejaVuSans.ttf"/>
    <Face name="regular"/>
  </Family>
  <Family><Face file="DejaVuSerif.ttf"/></Family>
  <Family name="Copy"><Face name="normal" file="DejaVuSans.ttf"/></Family>
</Fonts>)");
    // Only roots named "Fonts" describe faces; a second file adds to the list.
    WriteXml("fonts/language.xml",
             R"(<Languages><Family name="X"><Face file="DejaVuSerif.ttf"/></Family></Languages>)");
    WriteXml("fonts/B.xml",
             R"(<Fonts><Family name="Sans"><Face name="bold" file="DejaVuSans-Bold.ttf"/></Family>
<Family name="Serif"><Face file="DejaVuSerif.ttf"/></Family></Fonts>)");
    WriteFile("fonts/notes.txt", "<Fonts> not a description");
    // The same file with the same style is a duplicate in any family ("Copy" above).
    FontManager fonts(files);
    fonts.LoadFolder(u"./fonts");

    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& entry : fonts.GetEntries())
        listed.emplace_back(Utf8(entry->GetFamily() + u" " + entry->GetStyle()),
                            Utf8(*entry->GetPath()));
    std::sort(listed.begin(), listed.end());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Sans ", "./fonts/DejaVuSans.ttf"},
        {"Sans bold", "./fonts/DejaVuSans-Bold.ttf"},
        {"Sans bold italic", "./fonts/DejaVuSans-Bold.ttf"},
        {"Sans bold italic", "./fonts/DejaVuSerif-Bold.ttf"},
        {"Serif ", "./fonts/DejaVuSerif.ttf"},
    };
    EXPECT_EQ(listed, expected);
    // Nothing is opened before it is asked for.
    for (const auto& entry : fonts.GetEntries())
        EXPECT_EQ(entry->GetOpenedFace(), nullptr);
    EXPECT_EQ(fonts.GetDefaultFace(), nullptr);
    EXPECT_EQ(fonts.FindFace(u"", u"Unknown"), nullptr);
}

TEST_F(FontManagerTest, FacesAreSharedAndCounted)
{
    WriteXml("fonts/Faces.xml", R"(<Fonts default="Sans">
  <Family name="Sans"><Face file="DejaVuSans.ttf"><Face file="DejaVuSerif.ttf" scale="0.5"/></Face></Family>
</Fonts>)");
    FontManager fonts(files);
    fonts.LoadFolder(u"./fonts");
    FontFace* defaultFace = fonts.GetDefaultFace();
    ASSERT_NE(defaultFace, nullptr);
    // The entry's reference and the manager's reference as default face.
    EXPECT_EQ(defaultFace->GetReferenceCount(), 2);
    ASSERT_NE(defaultFace->GetFallback(), nullptr);
    EXPECT_EQ(defaultFace->GetFallback()->GetScale(), 0.5f);
    EXPECT_EQ(FamilyNameOf(defaultFace->GetFallback()), u"DejaVu Serif");

    // Every face handed out carries a reference for the caller, the default face too.
    FontFace* byFamily = fonts.FindFace(u"bold", u"Sans");
    FontFace* byDefault = fonts.FindFace(u"", u"");
    EXPECT_EQ(byFamily, defaultFace);
    EXPECT_EQ(byDefault, defaultFace);
    EXPECT_EQ(defaultFace->GetReferenceCount(), 4);
    byFamily->Release();
    byDefault->Release();
    EXPECT_EQ(defaultFace->GetReferenceCount(), 2);
}

TEST_F(FontManagerTest, MetricsScaleTheFaceDesignValues)
{
    WriteXml(
        "fonts/Faces.xml",
        R"(<Fonts default="Sans"><Family name="Sans"><Face file="DejaVuSans.ttf"/></Family></Fonts>)");
    FontManager fonts(files);
    fonts.LoadFolder(u"./fonts");
    const FontFace& face = *fonts.GetDefaultFace();
    // DejaVu Sans: 2048 units per em, ascender 1901, descender -483, line height 2384.
    EXPECT_EQ(face.GetUnitsPerEm(), 2048);
    EXPECT_FLOAT_EQ(face.GetAscender(32), 1901.0f * 32 / 2048);
    EXPECT_FLOAT_EQ(face.GetDescender(32), -483.0f * 32 / 2048);
    EXPECT_FLOAT_EQ(face.GetLineHeight(32), 2384.0f * 32 / 2048);
}

TEST_F(FontManagerTest, InitialiseLoadsTheDefaultFolderWhenSettingsNameOne)
{
    WriteXml(
        "fonts/Faces.xml",
        R"(<Fonts default="Serif"><Family name="Serif"><Face file="DejaVuSerif.ttf"/></Family></Fonts>)");
    {
        Collections::KeyValues settings("Fonts");
        settings.SetWString("Default Folder", u"./fonts");
        FontManager fonts(files);
        fonts.Initialise(settings);
        ASSERT_NE(fonts.GetDefaultFace(), nullptr);
        EXPECT_EQ(FamilyNameOf(fonts.GetDefaultFace()), u"DejaVu Serif");
    }
    Collections::KeyValues settings("Fonts");
    FontManager fonts(files);
    fonts.Initialise(settings);
    EXPECT_TRUE(fonts.GetEntries().empty());
    EXPECT_EQ(settings.Find("Default Folder"), nullptr);
}

TEST_F(FontManagerTest, LoadingFailuresNameThePathAndTheCause)
{
    FontManager fonts(files);
    Collections::KeyValues settings("Fonts");
    fonts.Initialise(settings);

    WriteFile("plain.xml", "x");
    for (std::u16string_view folder : {u"./missing", u"./plain.xml"})
    {
        const auto thrown = Thrown([&] { fonts.LoadFolder(folder); });
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(thrown->GetMessage(), u"Invalid path: \"" + std::u16string(folder) + u"\"");
    }

    WriteFile("broken/Faces.xml", "<?xml version=\"1.0\"?>\n<Fonts><Family></Fonts>");
    auto thrown = Thrown([&] { fonts.LoadFolder(u"./broken"); });
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->GetMessage(), u"Errors loading Face data from path: «./broken»");
    EXPECT_NE(thrown->Inner(), nullptr);

    // The default face is opened while the file is read; a missing font file fails then.
    WriteXml(
        "absent/Faces.xml",
        R"(<Fonts default="Gone"><Family name="Gone"><Face file="Gone.ttf"/></Family></Fonts>)");
    thrown = Thrown([&] { fonts.LoadFolder(u"./absent"); });
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->GetMessage(), u"Errors loading Face data from path: «./absent»");
    ASSERT_NE(thrown->Inner(), nullptr);
    EXPECT_EQ(thrown->Inner()->GetMessage(), u"Cannot open font from path: «./absent/Gone.ttf»");

    // Other faces are opened when asked for, and fail then.
    WriteXml("later/Faces.xml",
             R"(<Fonts><Family name="Later"><Face file="Later.ttf"/></Family></Fonts>)");
    fonts.LoadFolder(u"./later");
    thrown = Thrown([&] { fonts.FindFace(u"", u"Later"); });
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->GetMessage(), u"Cannot open font from path: «./later/Later.ttf»");
}

} // namespace
} // namespace Korvane::Tests
