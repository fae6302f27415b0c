// The shipped style sheets of content/data/ui: every state (":Adjective") they name is
// one the engine, the toolbox or the game sets on a surface, and the title bar's close
// button looks as the sheet says (its own rules win over the general button rules).

#include "MenuTestSupport.h"
#include "gui/drawing/DrawContext.h"
#include "gui/methods/backgrounds/Square.h"
#include "gui/styles/StyleSheet.h"
#include "gui/surfaces/widgets/TitleButton.h"
#include "toolbox/ui/MessageBox.h"

#include <regex>
#include <set>

namespace Toolbox::Tests
{
namespace
{

// Root of the source tree, given to the build. Both scans below read from this tree.
const std::filesystem::path Source = CORVELLE_SOURCE_DIR;

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    // Reads the whole file byte for byte. A file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The states set in code: the literal words of every AddAdjective call (including both
// words of a choice, `AddAdjective(on ? u"A" : u"B")`).
std::set<std::string> StatesSetInCode()
{
    std::set<std::string> states;
    // The call pattern captures the text between "AddAdjective(" and the last ")" before any
    // semicolon. The word pattern then picks out each u"..." literal made only of letters, so a
    // variable or a literal with other characters adds nothing.
    const std::regex call(R"(AddAdjective\(([^;]*)\))"), word(R"re(u"([A-Za-z]+)")re");
    // Only these three folders are scanned, recursively through all their subfolders.
    for (const char* folder : {"gui", "toolbox", "game"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Source / folder))
        {
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")
                continue;
            std::string text = ReadText(entry.path());
            for (std::sregex_iterator found(text.begin(), text.end(), call), end; found != end;
                 ++found)
            {
                std::string arguments = (*found)[1];
                for (std::sregex_iterator literal(arguments.begin(), arguments.end(), word);
                     literal != end; ++literal)
                    states.insert((*literal)[1]);
            }
        }
    return states;
}

TEST(ShippedStyles, EveryStateTheSheetsNameIsOneTheCodeSets)
{
    // Five states are checked first, so a broken scan shows up on its own rather than as a sheet
    // naming an unknown state.
    std::set<std::string> set = StatesSetInCode();
    // The scan itself: states every window and button has.
    for (const char* known : {"Hover", "Dragged", "Disabled", "Minimized", "Front"})
        ASSERT_TRUE(set.count(known)) << known;
    int sheets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Source / "content/data/ui"))
    {
        if (entry.path().extension() != ".cps")
            continue;
        ++sheets;
        std::string bytes = ReadText(entry.path());
        Skein::Styles::StyleSheet sheet;
        sheet.LoadText(Skein::Styles::StyleSheet::Decode(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        // Every adjective of every compound, in every selector of every rule, must be in the set.
        // Each unknown state fails once and names its sheet.
        for (const Skein::Styles::Rule& rule : sheet.GetRules())
            for (const Skein::Styles::Selector& selector : rule.selectors)
                for (const Skein::Styles::Compound& compound : selector.compounds)
                    for (const std::u16string& adjective : compound.adjectives)
                        EXPECT_TRUE(set.count(Skein::Tests::ToUtf8(adjective)))
                            << entry.path().filename()
                            << " names the state :" << Skein::Tests::ToUtf8(adjective)
                            << ", which nothing sets";
    }
    // Adding or removing a .cps file fails this check until the count is changed.
    EXPECT_EQ(sheets, 5);
}

class ShippedTitleBar : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        UseShippedUi();
    }
    static std::uint32_t BackgroundOf(const Skein::Surfaces::Surface* surface)
    {
        auto* square =
            dynamic_cast<const Skein::Methods::Backgrounds::Square*>(surface->GetBackground());
        // Only a square background has a single colour to compare; any other kind, or none, gives
        // 0.
        return square ? square->GetColour().value : 0;
    }
};

TEST_F(ShippedTitleBar, TheCloseButtonShowsItsCrossAndReddensUnderTheCursor)
{
    auto* box = new UI::MessageBox(desktop.get(), u"Leave the table?", u"Question", false);
    Step();
    ASSERT_NE(box->GetWindow(), nullptr);
    auto* close = dynamic_cast<Skein::Surfaces::TitleButton*>(box->GetWindow()->GetPart(u"Close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(BackgroundOf(close), 0xff35281fu) << "the title bar's colour, not a button's";
    EXPECT_EQ(close->GetBorder(), nullptr);
    EXPECT_EQ(close->GetGlyphColour().blend, 255);

    Skein::Drawing::Rect place = close->GetDesktopRect();
    // The middle of the button serves both as the point where the cross is drawn and as the cursor
    // position for the hover step.
    std::int32_t middleX = place.x + place.width / 2, middleY = place.y + place.height / 2;
    desktop->Draw();
    EXPECT_NE(Pixel(middleX, middleY) & 0xFFFFFF, 0x35281Fu) << "the cross crosses the middle";
    // The top byte is masked off, so only the colour is compared. Two pixels in from the corner,
    // the button shows just its background, the title bar's colour.
    EXPECT_EQ(Pixel(place.x + 2, place.y + 2) & 0xFFFFFF, 0x35281Fu);

    // A step with the cursor at the middle puts the button under the cursor, and its background
    // switches to the sheet's colour for that state.
    Step(float(middleX), float(middleY));
    EXPECT_EQ(BackgroundOf(close), 0xffa5503cu);
}

} // namespace
} // namespace Toolbox::Tests
