// The language dictionary: language files, selection, groups and their order, keys
// built from "Folder" elements, the marker texts, and lookups during a language switch.

#include "TextTestSupport.h"
#include "core/collections/KeyValues.h"
#include "io/XmlNode.h"
#include "io/XmlParser.h"
#include "platform/text/DictionaryGroup.h"
#include "platform/text/LanguageDictionary.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace Korvane::Tests
{
namespace
{

using Text::LanguageDictionary;
using Text::LanguageInfo;

// These are copies of the marker texts that Translate returns when no group is loaded and when no
// loaded group has the key.
const std::u16string NoDictionary(LanguageDictionary::NoDictionaryLoaded);
const std::u16string NotFound(LanguageDictionary::StringNotFound);

// Every test gets two language files with English and German dictionaries, written into the
// scratch folder before the test body runs.
class LanguageDictionaryTest : public TextScratchFolder
{
protected:
    void SetUp() override
    {
        TextScratchFolder::SetUp();
        // The empty File element and the nameless Dictionary are there to be skipped, leaving
        // English with two groups and two Menus files.
        WriteXml("language/languageEnglish.xml", R"(<Languages>
  <Language name="English" localName="English" icon="en.png" meta="Original texts" original="yes"/>
  <Dictionary name="Menus"><File path="en/Menus.xml"/><File/><File path="en/More.xml"/></Dictionary>
  <Dictionary name="Game"><File path="en/Game.xml"/></Dictionary>
  <Dictionary><File path="en/Nameless.xml"/></Dictionary>
</Languages>)");
        // "Yes" is capitalised, so German does not count as an original; it lists no "Game" group.
        WriteXml("language/languageGerman.xml", R"(<Languages>
  <Language name="German" localName="Deutsch" original="Yes"/>
  <!-- the menus of German come from two groups' worth of files -->
  <Dictionary name="Menus"><File path="de/Menus.xml"/></Dictionary>
</Languages>)");
        // "Title" appears twice here and again in More.xml, so the first-entry-wins rule can be
        // seen; the entry nested inside Parent and the Blank entry without a value test how
        // entries are read.
        WriteXml("language/en/Menus.xml", R"(<Dictionary>
  <Text name="Title" value="Corvelle"/>
  <Folder name="Users">
    <Text name="NewUserWelcome" value="Welcome!"/>
    <!-- a note between entries -->
    <Folder name="Inner"><Text name="Deep" value="deep"/></Folder>
    <Text name="Blank"/>
    <Text name="Parent" value="outer"><Text name="Child" value="never read"/></Text>
  </Folder>
  <Label name="AfterFolder" value="top level again"/>
  <Text name="Title" value="second Title"/>
</Dictionary>)");
        WriteXml(
            "language/en/More.xml",
            R"(<Dictionary><Text name="Title" value="third Title"/><Text name="More" value="more"/></Dictionary>)");
        WriteXml(
            "language/en/Game.xml",
            R"(<Dictionary><Text name="Title" value="Game title"/><Text name="Clock" value="The clock"/></Dictionary>)");
        WriteXml(
            "language/de/Menus.xml",
            R"(<Dictionary><Folder name="Users"><Text name="NewUserWelcome" value="Willkommen!"/></Folder></Dictionary>)");
    }

    void Initialise(LanguageDictionary& dictionary)
    {
        Collections::KeyValues settings("Language");
        dictionary.Initialise(settings);
    }

    // Translate gives no text for an entry without a value; "(null)" keeps that case apart from
    // the two marker texts.
    std::u16string TextOf(const LanguageDictionary& dictionary, std::u16string_view key)
    {
        const auto text = dictionary.Translate(key);
        return text ? *text : u"(null)";
    }
};

TEST_F(LanguageDictionaryTest, InitialiseListsLowerCaseLanguageXmlFilesOnly)
{
    // Neither a capital "L", nor another extension, nor a file without root element.
    WriteXml("language/LanguageFrench.xml", R"(<Languages><Language name="French"/></Languages>)");
    WriteFile("language/languageItalian.txt",
              R"(<?xml version="1.0"?><Languages><Language name="Italian"/></Languages>)");
    WriteXml("language/languageEmpty.xml", "<!-- nothing but a comment -->");
    // Fonts.xml holds a Language element but lacks the "language" file-name prefix, so it is not
    // listed.
    WriteXml("language/Fonts.xml", R"(<Fonts><Language name="Fonts"/></Fonts>)");

    Collections::KeyValues settings("Language");
    LanguageDictionary dictionary(files);
    dictionary.Initialise(settings);
    // When "Directory" is absent, Initialise writes the default folder back into the settings.
    EXPECT_EQ(std::u16string(settings.WStringOf("Directory", u"")), u"./language");
    EXPECT_EQ(dictionary.GetFolder(), u"./language");

    std::vector<std::u16string> names;
    for (const auto& language : dictionary.GetLanguages())
        names.push_back(language->name.value_or(u"(none)"));
    ASSERT_EQ(names.size(), 2u);
    // English is the original, so it comes first whatever order the folder lists.
    EXPECT_EQ(names[0], u"English");
    EXPECT_EQ(names[1], u"German");

    const LanguageInfo& english = *dictionary.GetLanguages()[0];
    EXPECT_EQ(english.localName, u"English");
    EXPECT_EQ(english.icon, u"en.png");
    EXPECT_EQ(english.meta, u"Original texts");
    // English has no fallback attribute, so none is set.
    EXPECT_EQ(english.fallback, std::nullopt);
    EXPECT_TRUE(english.original);
    // "original" must be exactly "yes".
    EXPECT_FALSE(dictionary.GetLanguages()[1]->original);
    // Dictionaries without name and files without path are skipped.
    ASSERT_EQ(english.dictionaries.size(), 2u);
    EXPECT_EQ(english.dictionaries[0].group, u"Menus");
    EXPECT_EQ(english.dictionaries[0].files,
              (std::vector<std::u16string>{u"en/Menus.xml", u"en/More.xml"}));
}

TEST_F(LanguageDictionaryTest, LanguagesKeepOriginalsFirstAndNewestFirstInEachKind)
{
    LanguageDictionary dictionary(files);
    // AddLanguage is called directly, without any files, to show only the ordering rule.
    const auto add = [&](const char16_t* name, bool original)
    {
        auto language = std::make_unique<LanguageInfo>();
        language->name = name;
        language->original = original;
        dictionary.AddLanguage(std::move(language));
    };
    add(u"a", false);
    add(u"B", true);
    add(u"c", false);
    add(u"D", true);
    add(u"e", false);
    std::u16string order;
    for (const auto& language : dictionary.GetLanguages())
        order += *language->name;
    // Originals go first, each newly added one in front: B and then D gives "DB". The others
    // follow in the same way: a, c, e gives "eca".
    EXPECT_EQ(order, u"DBeca");
}

TEST_F(LanguageDictionaryTest, TranslateSearchesGroupsInLoadOrder)
{
    LanguageDictionary dictionary(files);
    Initialise(dictionary);
    // "NoDictionary" is returned both before any language is selected and after selection until a
    // group is loaded.
    EXPECT_EQ(TextOf(dictionary, u"Title"), NoDictionary);
    dictionary.SelectLanguage(u"English");
    EXPECT_EQ(TextOf(dictionary, u"Title"), NoDictionary);

    dictionary.LoadGroup(u"Game");
    dictionary.LoadGroup(u"Menus");
    // Loading Game again keeps its first place; if it had moved behind Menus, "Title" would read
    // "Corvelle".
    dictionary.LoadGroup(u"Game");
    // "Title" is in both groups and twice in one file: the first group loaded wins.
    EXPECT_EQ(TextOf(dictionary, u"Title"), u"Game title");
    EXPECT_EQ(TextOf(dictionary, u"More"), u"more");
    EXPECT_EQ(TextOf(dictionary, u"Clock"), u"The clock");
    // Keys are case-sensitive, and the empty key is simply not found.
    EXPECT_EQ(TextOf(dictionary, u"clock"), NotFound);
    EXPECT_EQ(TextOf(dictionary, u""), NotFound);

    // Switching drops the groups; the callers load them again.
    dictionary.SelectLanguage(u"English");
    EXPECT_EQ(TextOf(dictionary, u"Title"), NoDictionary);
    dictionary.LoadGroup(u"Menus");
    dictionary.LoadGroup(u"Game");
    // Menus is now loaded first, and its first file's first "Title" entry wins over the later ones
    // and over More.xml.
    EXPECT_EQ(TextOf(dictionary, u"Title"), u"Corvelle");
}

TEST_F(LanguageDictionaryTest, FolderElementsPrefixTheirKeys)
{
    LanguageDictionary dictionary(files);
    Initialise(dictionary);
    dictionary.SelectLanguage(u"English");
    dictionary.LoadGroup(u"Menus");
    // A key joins the folder names and the entry name with "/", and a folder's prefix applies only
    // inside that folder.
    const std::pair<std::u16string_view, std::u16string> cases[] = {
        {u"Users/NewUserWelcome", u"Welcome!"},
        {u"Users/Inner/Deep", u"deep"},
        {u"Users/Parent", u"outer"},
        {u"AfterFolder", u"top level again"},
        {u"Title", u"Corvelle"},
        // An entry without "value" has no text at all.
        {u"Users/Blank", u"(null)"},
        // Children of an entry are not read; prefixes end with their folder.
        {u"Users/Parent/Child", NotFound},
        {u"Users/Child", NotFound},
        {u"Users/AfterFolder", NotFound},
        {u"Inner/Deep", NotFound},
        {u"NewUserWelcome", NotFound},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(TextOf(dictionary, key), expected) << Utf8(key);
}

TEST_F(LanguageDictionaryTest, UnlistedGroupsAndUnknownLanguagesLoadEmptyGroups)
{
    LanguageDictionary dictionary(files);
    Initialise(dictionary);

    // A profile language no file offers: nothing is selected, and a group loads empty.
    dictionary.SelectLanguage(u"Klingon");
    // An unknown name leaves no current language, yet LoadGroup still marks the group loaded so
    // that callers need not check first.
    EXPECT_EQ(dictionary.GetCurrentLanguage(), nullptr);
    dictionary.LoadGroup(u"Menus");
    EXPECT_TRUE(dictionary.IsGroupLoaded(u"Menus"));
    EXPECT_EQ(TextOf(dictionary, u"Title"), NotFound);

    // German lists no "Game": the empty group is passed over by lookups.
    dictionary.SelectLanguage(u"German");
    ASSERT_NE(dictionary.GetCurrentLanguage(), nullptr);
    EXPECT_EQ(dictionary.GetCurrentLanguage()->localName, u"Deutsch");
    dictionary.LoadGroup(u"Game");
    dictionary.LoadGroup(u"Menus");
    // The empty "Game" group, loaded first, does not stop the lookup from reaching Menus.
    EXPECT_EQ(TextOf(dictionary, u"Users/NewUserWelcome"), u"Willkommen!");
    EXPECT_EQ(TextOf(dictionary, u"Clock"), NotFound);
}

TEST_F(LanguageDictionaryTest, SelectionTakesTheLastLanguageOfTheName)
{
    WriteXml("language/languageEnglish2.xml", R"(<Languages>
  <Language name="English" localName="British"/>
  <Dictionary name="Menus"><File path="en/More.xml"/></Dictionary>
</Languages>)");
    LanguageDictionary dictionary(files);
    Initialise(dictionary);
    dictionary.SelectLanguage(u"English");
    // The original is listed first, so the other "English" is the last of the name.
    EXPECT_EQ(dictionary.GetCurrentLanguage()->localName, u"British");
    dictionary.LoadGroup(u"Menus");
    // The British Menus group lists only More.xml, so its first "Title" is the third one.
    EXPECT_EQ(TextOf(dictionary, u"Title"), u"third Title");
}

TEST_F(LanguageDictionaryTest, MissingDictionaryFilesRaiseAndLoadNothing)
{
    WriteXml("language/languageBroken.xml", R"(<Languages><Language name="Broken"/>
  <Dictionary name="Menus"><File path="missing/Menus.xml"/></Dictionary></Languages>)");
    LanguageDictionary dictionary(files);
    Initialise(dictionary);
    dictionary.SelectLanguage(u"Broken");
    // Loading must raise, and the failed group must not count as loaded.
    EXPECT_NE(Thrown([&] { dictionary.LoadGroup(u"Menus"); }), nullptr);
    EXPECT_FALSE(dictionary.IsGroupLoaded(u"Menus"));

    Collections::KeyValues settings("Language");
    settings.SetWString("Directory", u"./nowhere");
    LanguageDictionary elsewhere(files);
    // A folder that does not exist makes Initialise raise rather than leave an empty list of
    // languages.
    EXPECT_NE(Thrown([&] { elsewhere.Initialise(settings); }), nullptr);
}

// A menu switches language back and forth while the GUI translates on another thread:
// every lookup sees one consistent state, and no text it holds is freed under it.
TEST_F(LanguageDictionaryTest, LookupsAreSafeDuringLanguageSwitches)
{
    LanguageDictionary dictionary(files);
    Initialise(dictionary);
    dictionary.SelectLanguage(u"English");
    dictionary.LoadGroup(u"Menus");

    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::thread reader(
        [&]
        {
            while (!done)
            {
                const auto text = dictionary.Translate(u"Users/NewUserWelcome");
                // Either language's text is valid, and so is NoDictionary, which a lookup sees
                // between SelectLanguage dropping the groups and LoadGroup refilling them; a null
                // result or any other text means the lookup saw a torn state.
                if (!text ||
                    (*text != u"Welcome!" && *text != u"Willkommen!" && *text != NoDictionary))
                    ++unexpected;
            }
        });
    for (int round = 0; round < 300; ++round)
    {
        // Round 0 selects German and odd rounds select English; the last round, 299, is odd, which
        // is why English is expected after the join.
        dictionary.SelectLanguage(round % 2 ? u"English" : u"German");
        dictionary.LoadGroup(u"Menus");
        dictionary.LoadGroup(u"Game");
    }
    done = true;
    reader.join();
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(TextOf(dictionary, u"Users/NewUserWelcome"), u"Welcome!");
}

// The entry reader works on any tree, e.g. one parsed from text.
TEST(DictionaryGroupTest, FirstEntryOfAKeyWinsAndNamelessEntriesKeepThePrefix)
{
    // The first Folder has no name, so its entry gets an empty prefix, giving "/x"; the nameless A
    // inside F gives "F/".
    IO::XmlParser parser(
        u"<D><Folder><A name=\"x\" value=\"1\"/></Folder><Folder name=\"F\"><A value=\"2\"/>"
        u"<A name=\"y\" value=\"3\"/><A name=\"y\" value=\"4\"/></Folder></D>");
    std::unique_ptr<IO::XmlNode> root(parser.ParseNodes());
    ASSERT_NE(root, nullptr);
    Text::DictionaryGroup group(u"Menus");
    group.ReadEntries(*root);
    // Four entries are read for three distinct keys, so the duplicate "y" is counted even though
    // lookups return its first value.
    EXPECT_EQ(group.GetEntryCount(), 4u);
    ASSERT_NE(group.Find(u"/x"), nullptr);
    EXPECT_EQ(*group.Find(u"/x"), u"1");
    EXPECT_EQ(*group.Find(u"F/"), u"2");
    EXPECT_EQ(*group.Find(u"F/y"), u"3");
    // An empty folder name still adds the separator, so "x" without the slash is not found.
    EXPECT_EQ(group.Find(u"x"), nullptr);
}

} // namespace
} // namespace Korvane::Tests
