// Style sheets: selector matching, the order of rules, inherited declarations, bracket
// settings, content folders and the reader's errors.

#include "GuiTestSupport.h"
#include "gui/drawing/Image.h"
#include "gui/methods/backgrounds/Square.h"
#include "gui/methods/borders/Outline.h"
#include "gui/styles/StyleSheet.h"

#include <map>

namespace Skein::Tests
{
namespace
{

using Styles::StyleSheet;
using Surfaces::Surface;

// A part whose style rules its children inherit (as a window's title bar), recording the
// inherited declarations it receives as its own.
class Header : public Surface
{
public:
    using Surface::Surface;
    std::u16string_view TypeName() const override { return u"Header"; }
    // Returning true lets the rules that match this surface reach its descendants as inherited
    // declarations.
    bool PassesRulesOn() const override { return true; }
    // Records every inherited declaration, replacing an earlier value for the same name, and
    // reports it as taken.
    bool SetInheritedProperty(std::u16string_view name, std::u16string_view value,
                              const Korvane::Collections::KeyValues*) override
    {
        inherited[std::u16string(name)] = std::u16string(value);
        return true;
    }
    std::map<std::u16string, std::u16string> inherited;
};

class StyleSheetTest : public GuiTest
{
protected:
    // The tree is desktop > win (Window Main, adjective Front), with head (Bar, a Header) > label
    // (Text Title, a Header) and close (Button CloseButton, adjective Hover) as children of win.
    void SetUp() override
    {
        GuiTest::SetUp();
        window = Surface::Create<Surface>(desktop.get(), u"win", u"Window Main");
        window->AddAdjective(u"Front");
        header = Surface::Create<Header>(window, u"head", u"Bar");
        label = Surface::Create<Header>(header, u"label", u"Text Title");
        button = Surface::Create<Surface>(window, u"close", u"Button CloseButton");
        button->AddAdjective(u"Hover");
    }

    // Wraps the selector in a rule with a dummy declaration, loads it into a fresh sheet and tests
    // only the first selector of the first rule.
    bool Matches(const std::string& selectorText, const Surface& surface)
    {
        StyleSheet sheet;
        sheet.LoadText(FromUtf8(selectorText + " { x: y; }"));
        return StyleSheet::Matches(sheet.GetRules()[0].selectors[0], surface);
    }

    Surface* window;
    Header* header;
    Header* label;
    Surface* button;
};

TEST_F(StyleSheetTest, SelectorsMatchTypesNamesClassesAdjectivesAndAncestry)
{
    // Class words match whole, so .Close fails against CloseButton. The close button's parent is
    // win, so "Desktop > .Button" fails while "Desktop .Button" and "* > * > .Button" hold. It is
    // not under head, so "#head .Button" fails.
    struct Case
    {
        const char* selector;
        bool matchesButton;
    } cases[] = {
        {"Surface", true},
        {"Header", false},
        {"#close", true},
        {"#win", false},
        {".Button", true},
        {".CloseButton", true},
        {".Close", false},
        {":Hover", true},
        {":Dragged", false},
        {"*", true},
        {"Surface#close.Button:Hover", true},
        {".Button && :Hover", true},
        {".Button&&:Dragged", false},
        {".Window .Button", true},
        {".Window > .Button", true},
        {"* > * > .Button", true},
        {".Window:Front > #close", true},
        {"#head .Button", false},
        {"Desktop > .Button", false},
        {"Desktop .Button", true},
        {"Desktop * #close", true},
        {"!.Button", true},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Matches(test.selector, *button), test.matchesButton) << test.selector;
    // The label's parent is head, a Header, and head's parent is win, so the three-step chain
    // matches. Skipping the Header step fails.
    EXPECT_TRUE(Matches(".Window > Header > .Title", *label));
    EXPECT_FALSE(Matches(".Window > .Title", *label));
}

TEST_F(StyleSheetTest, LaterRulesWinAndEverySelectorOfAListApplies)
{
    // Both rules match the button. The later #close rule replaces background-colour but keeps the
    // square background and outline border from .Button. "2 4" expands to Sides{2, 4, 2, 4}.
    Style(R"(
.Button { background: square; background-colour: ff112233; border: outline; }
#close, #other { background-colour: 80x8f80; border-thickness: 2 4; }
)");
    auto* square = dynamic_cast<Methods::Backgrounds::Square*>(button->GetBackground());
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->GetColour(), (Drawing::Colour{0x88FF8800u, 0x80}));
    auto* outline = dynamic_cast<Methods::Borders::Outline*>(button->GetBorder());
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->GetThickness(), (Drawing::Sides{2, 4, 2, 4}));
    // The window matches neither rule, so it gets no background.
    EXPECT_EQ(window->GetBackground(), nullptr);
}

TEST_F(StyleSheetTest, RulesFollowAdjectiveAndClassChanges)
{
    Style(R"(
.Button { opacity: 1; }
.Button:Dragged { opacity: 0.5; }
.Flat { background: none; }
.Button { background: square; }
)");
    // An opacity of 1 maps to 255, and 0.5 × 255 = 127.5 becomes 127.
    EXPECT_EQ(button->GetOpacity(), 255);
    button->AddAdjective(u"Dragged");
    EXPECT_EQ(button->GetOpacity(), 127);
    button->RemoveAdjective(u"Dragged");
    EXPECT_EQ(button->GetOpacity(), 255);
    EXPECT_NE(button->GetBackground(), nullptr);
    // SetClass replaces every class word, so only .Flat still matches, and its "none" removes the
    // background.
    button->SetClass(u"Flat");
    EXPECT_EQ(button->GetBackground(), nullptr);
}

TEST_F(StyleSheetTest, AnAncestorsAdjectiveChangeRestylesTheSurfacesItsRulesReach)
{
    // The second rule depends on the window's adjective, so adding Dragged to the window restyles
    // the button below it to 0.2 × 255 = 51.
    Style(R"(.Button { opacity: 1; }
.Window:Dragged .Button { opacity: 0.2; })");
    EXPECT_EQ(button->GetOpacity(), 255);
    window->AddAdjective(u"Dragged");
    EXPECT_EQ(button->GetOpacity(), 51);
    window->RemoveAdjective(u"Dragged");
    EXPECT_EQ(button->GetOpacity(), 255);
}

TEST_F(StyleSheetTest, DeclarationsPassThroughPartsThatHandThemOnButNeverReachBaseProperties)
{
    Style(R"(
.Bar { titlebar-height: 12; opacity: 0.5; }
#head { text-colour: ff00ff00; }
)");
    // The header's own rules are direct: the base property applies to it.
    EXPECT_EQ(header->GetOpacity(), 127);
    // The header's own rules do not reach its own SetInheritedProperty.
    EXPECT_TRUE(header->inherited.empty());
    // Its child inherits them, but only through its own (widget) properties.
    EXPECT_EQ(label->GetOpacity(), 255);
    EXPECT_EQ(ToUtf8(label->inherited[u"titlebar-height"]), "12");
    EXPECT_EQ(ToUtf8(label->inherited[u"text-colour"]), "ff00ff00");
    // Opacity does arrive as an inherited declaration, but only in the map; the label's base
    // opacity stays at 255.
    EXPECT_EQ(label->inherited.count(u"opacity"), 1u);
    // Rules of a parent that does not pass them on are not inherited.
    Style(".Main { border-thickness: 3; }");
    EXPECT_EQ(label->inherited.count(u"border-thickness"), 0u);
}

TEST_F(StyleSheetTest, AFadeSettingBecomesATransitionInMilliseconds)
{
    // [fade: 0.5] asks for a 500 ms transition and [fade: 0] applies at once. The unknown [other:
    // x] setting does not stop the rule from loading.
    Style(R"(
.Button { background: square; background-colour: 00000000; opacity: 1; }
.Button:Dragged { background-colour: [fade: 0.5] [other: x] ff0000ff; opacity: [fade: 0] 0.2; }
)");
    auto* square = dynamic_cast<Methods::Backgrounds::Square*>(button->GetBackground());
    ASSERT_NE(square, nullptr);
    button->AddAdjective(u"Dragged");
    EXPECT_EQ(button->GetOpacity(), 51) << "a fade of 0 lands at once";
    // Only the colour fade is pending, because the opacity change landed at once.
    EXPECT_EQ(desktop->TransitionCount(), 1u);
    EXPECT_EQ(square->GetColour().value, 0u);
    Frame(-1, -1, 250);
    // The low byte moves from 0 towards 0xFF; 250 of 500 ms puts it within 1 of 127.
    EXPECT_NEAR(double(square->GetColour().value & 0xFF), 127.0, 1.0) << "half way after 250 ms";
    Frame(-1, -1, 250);
    EXPECT_EQ(square->GetColour(), (Drawing::Colour{0xFF0000FFu, 0xFF}));
    // After the full 500 ms the colour equals the target, and the transition is removed.
    EXPECT_EQ(desktop->TransitionCount(), 0u);
}

TEST_F(StyleSheetTest, QuotesEscapesCommentsAndSlotNamesReadAsWritten)
{
    StyleSheet sheet;
    sheet.LoadText(FromUtf8(R"(/* comment */ A {
  background-images:left-top: "a b.png";
  text: 'it\'s; here';
  other:plain value ;
  background-images: none
})"));
    ASSERT_EQ(sheet.GetRules().size(), 1u);
    const auto& declarations = sheet.GetRules()[0].declarations;
    // The slot name keeps its colon, the quotes are stripped, the escaped quote is kept, and
    // "plain value" loses its trailing space. The last declaration needs no semicolon before the
    // closing brace.
    ASSERT_EQ(declarations.size(), 4u);
    EXPECT_EQ(ToUtf8(declarations[0].name), "background-images:left-top");
    EXPECT_EQ(ToUtf8(declarations[0].value), "a b.png");
    EXPECT_EQ(ToUtf8(declarations[1].value), "it's; here");
    EXPECT_EQ(ToUtf8(declarations[2].name), "other");
    EXPECT_EQ(ToUtf8(declarations[2].value), "plain value");
    EXPECT_EQ(ToUtf8(declarations[3].name), "background-images");
}

TEST_F(StyleSheetTest, DamagedTextFailsWithTheReadersErrorsAndAddsNothing)
{
    struct Case
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"A { x: y; ", "Malformed file."},
        {"A { x: y; } }", "Malformed file."},
        {"A { B { x: y; } }", "Malformed file."},
        {"A { x: \"open; }", "Malformed file."},
        {"A { x: y; } /* open", "Malformed file."},
        {"A\n{ x: y; }\n>B { x: y; }", "Malformed CSS: Syntax error in this line:\n>B { x: y; }"},
        {"A {\n  missing colon;\n}", "Malformed CSS: Syntax error in this line:\n  missing colon;"},
        {"A && { x: y; }", "Malformed CSS: Syntax error in this line:\nA && { x: y; }"},
        {"A & B { x: y; }", "Malformed CSS: Syntax error in this line:\nA & B { x: y; }"},
        {"A, { x: y; }", "Malformed CSS: Syntax error in this line:\nA, { x: y; }"},
        {"@Content-Path: folder\n",
         "Malformed CSS: Syntax error in this line:\n@Content-Path: folder"},
        {"A { x: [fade 1] y; }", "Malformed CSS: Syntax error in this line:\nA { x: [fade 1] y; }"},
    };
    // Each case loads into a sheet that already holds one rule, and a failed load must keep that
    // rule and add none. Brace, quote and comment errors give "Malformed file.", while a
    // line-level syntax error quotes the offending line.
    for (const Case& test : cases)
    {
        StyleSheet sheet;
        sheet.LoadText(u"Kept { a: b; }");
        auto thrown = Thrown([&] { sheet.LoadText(FromUtf8(test.text)); });
        ASSERT_NE(thrown, nullptr) << test.text;
        EXPECT_EQ(ToUtf8(thrown->GetMessage()), test.message) << test.text;
        EXPECT_EQ(sheet.GetRules().size(), 1u) << test.text;
    }
}

TEST_F(StyleSheetTest, FilesMustBeUtf16AndReadable)
{
    // Single-byte text is refused, with the reason given by the innermost exception.
    WriteHostFile("plain.cps", "A { x: y; }");
    auto notUnicode = Thrown([&] { desktop->LoadStyle(u"./plain.cps"); });
    ASSERT_NE(notUnicode, nullptr);
    EXPECT_EQ(ToUtf8(notUnicode->GetMessage()), "Cannot create style from file.");
    EXPECT_EQ(Innermost(notUnicode.get()), "File not saved in Unicode");

    auto missing = Thrown([&] { desktop->LoadStyle(u"./missing.cps"); });
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(missing->Inner(), nullptr);
    EXPECT_EQ(ToUtf8(missing->Inner()->GetMessage()),
              "Style::CreateFromFile: Cannot create style.");

    // Big-endian UTF-16 reads as well.
    std::string big = "\xFE\xFF";
    for (char c : std::string(".Button { opacity: 0.2; }"))
        big += std::string(1, '\0') + c;
    WriteHostFile("big.cps", big);
    desktop->LoadStyle(u"./big.cps");
    // 0.2 × 255 = 51 shows that the rule reached the button.
    EXPECT_EQ(button->GetOpacity(), 51);
}

TEST_F(StyleSheetTest, ContentFoldersServeImagesInOrderAndTheCacheCountsThem)
{
    // first and second both hold only.tga with different pixels, while both.tga exists only in
    // second.
    WriteHostFile("first/only.tga", TargaFile(1, 1, {0xFF112233u}));
    WriteHostFile("second/only.tga", TargaFile(1, 1, {0xFF445566u}));
    WriteHostFile("second/both.tga", TargaFile(2, 1, {0xFF000000u, 0xFFFFFFFFu}));
    // Content paths are searched in the order declared, with or without a trailing slash. only.tga
    // therefore comes from first, and both.tga falls through to second.
    Style("@Content-Path: \"./first/\"\n@Content-Path: \"./second\"\n");
    Drawing::Image* only = desktop->GetImage(u"only.tga");
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->GetPicture().At(0, 0), 0xFF112233u);
    Drawing::Image* both = desktop->GetImage(u"both.tga");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->Width(), 2);
    // The second request returns the cached Image and raises its count to 2, one reference per
    // GetImage.
    EXPECT_EQ(desktop->GetImage(u"only.tga"), only);
    EXPECT_EQ(only->GetReferenceCount(), 2);
    EXPECT_EQ(desktop->GetImage(u"none"), nullptr);
    EXPECT_EQ(desktop->GetImage(u"absent.tga"), nullptr);
    // Releasing every reference taken (two for only.tga, one for both.tga) empties the cache.
    only->Release();
    only->Release();
    both->Release();
    EXPECT_EQ(desktop->CachedImageCount(), 0u);
}

} // namespace
} // namespace Skein::Tests
