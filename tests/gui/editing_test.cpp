// Label fields typed into through the desktop's character input, progress bars and
// scroll bars from layouts, driven with clicks and drags of the real button input.

#include "WidgetTestSupport.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/LabelField.h"
#include "gui/surfaces/widgets/ProgressBar.h"
#include "gui/surfaces/widgets/ScrollBar.h"
#include "gui/surfaces/widgets/ScrollBox.h"

namespace Skein::Tests
{
namespace
{

using namespace Surfaces;

TEST_F(WidgetTest, TypingIntoALabelFieldEditsAndChangesThenChooses)
{
    auto* field = dynamic_cast<LabelField*>(Layout(R"(
<Surface Type="LabelField" ID="Name"><Alignment Position="10 10 auto auto" Dimensions="80 16"/>
  <Label><Text Text="old"/></Label><LabelField Erase="Next"/></Surface>)"));
    ASSERT_NE(field, nullptr);
    Click(20, 15);
    EXPECT_TRUE(field->IsEditing());
    EXPECT_TRUE(field->HasAdjective(u"Editing"));
    EXPECT_EQ(ToUtf8(field->GetText()), "") << "erased the next time editing begins";
    Take();
    Type(u"ab\bc\r");
    Frame(20, 15);
    EXPECT_EQ(ToUtf8(field->GetText()), "ac");
    EXPECT_EQ(Take({"OnChange", "OnChoose"}), (Events{"Name:OnChange", "Name:OnChoose"}));
    EXPECT_FALSE(field->IsEditing());
    EXPECT_FALSE(field->HasAdjective(u"Editing"));

    // Not erased a second time; a click right of the text puts the caret at its end;
    // Delete there removes nothing, and other control characters (Escape) end the input.
    Click(85, 15);
    EXPECT_EQ(ToUtf8(field->GetText()), "ac");
    EXPECT_EQ(field->GetCaret(), 2u);
    Type(u"d\x7F\x1B"
         u"e");
    Frame(85, 15);
    EXPECT_EQ(ToUtf8(field->GetText()), "acd");
    EXPECT_TRUE(field->IsEditing());
    // A press elsewhere ends editing.
    Take();
    Click(150, 80);
    EXPECT_FALSE(field->IsEditing());
    EXPECT_EQ(Take({"OnChoose"}), (Events{"Name:OnChoose"}));
    Type(u"zz");
    Frame(150, 80);
    EXPECT_EQ(ToUtf8(field->GetText()), "acd") << "typing after editing ended goes nowhere";
}

class CaretTest : public WidgetTest
{
protected:
    static constexpr std::uint16_t Shift = 16, Control = 17, End = 35, Home = 36, Left = 37,
                                   Right = 39;

    LabelField* Field(const std::string& text, const std::string& options = "")
    {
        Style(R"(LabelField { font-family: "DejaVu Sans"; font-size: 11; text-margin: 3 1 3 0;
  caret-colour: ffff0000; selection-colour: ff0000ff; background: square; background-colour: ff000000; })");
        auto* field = dynamic_cast<LabelField*>(Layout(
            R"(<Surface Type="LabelField" ID="Name"><Alignment Position="10 10 auto auto" Dimensions="150 16"/>
  <Label><Text Text=")" +
            text + R"("/></Label>)" + options + "</Surface>"));
        EXPECT_NE(field, nullptr);
        return field;
    }
    std::string Text(LabelField* field) const { return ToUtf8(field->GetText()); }
};

TEST_F(CaretTest, KeysMoveTheCaretAndShiftSelectsInTheOrderTyped)
{
    LabelField* field = Field("kitchen");
    Click(155, 15);
    ASSERT_TRUE(field->IsEditing());
    EXPECT_EQ(field->GetCaret(), 7u) << "a click right of the text: the caret at its end";
    Take();
    // Keys and characters of one frame keep their order: "X" goes in two places left.
    Key(Left);
    Key(Left);
    Type(u"X");
    Frame(155, 15);
    EXPECT_EQ(Text(field), "kitchXen");
    EXPECT_EQ(field->GetCaret(), 6u);
    // Shift+Home selects back to the start; a character replaces the selection.
    Key(Home, Shift);
    Frame(155, 15);
    EXPECT_EQ(ToUtf8(field->GetSelectedText()), "kitchX");
    Type(u"Y");
    Frame(155, 15);
    EXPECT_EQ(Text(field), "Yen");
    EXPECT_EQ(field->GetCaret(), 1u);
    EXPECT_FALSE(field->HasSelection());
    // Home, two Shift+Right: "Ye" selected; Delete removes it; Delete at the start then
    // removes the character after the caret.
    Key(Home);
    Key(Right, Shift);
    Key(Right, Shift);
    Frame(155, 15);
    EXPECT_EQ(ToUtf8(field->GetSelectedText()), "Ye");
    Type(u"\x7F");
    Frame(155, 15);
    EXPECT_EQ(Text(field), "n");
    Type(u"ab\x7F");
    Frame(155, 15);
    EXPECT_EQ(Text(field), "ab") << "Delete took the character after the caret";
    // Left without Shift collapses a selection to its start; backspace then removes the
    // character before the caret.
    Key('A', Control);
    Type(u"\x01");
    Key(Left);
    Key(End);
    Type(u"\b");
    Frame(155, 15);
    EXPECT_EQ(Text(field), "a");
    EXPECT_EQ(Take({"OnChange"}).size(), 5u) << "one OnChange per frame that changed the text";
    // Keys reach only a field that is editing.
    Type(u"\r");
    Frame(155, 15);
    Key(Home);
    Type(u"z");
    Frame(155, 15);
    EXPECT_EQ(Text(field), "a");
}

TEST_F(CaretTest, AMouseDragSelectsAndTypingReplacesTheSelection)
{
    LabelField* field = Field("bread and salt");
    Drawing::Rect place = field->GetDesktopRect();
    float y = float(place.y + 8);
    // The press that begins editing may drag a selection too: from before "b" to after
    // "bread".
    Frame(float(place.x + field->CaretX(0)), y);
    Press();
    Frame(float(place.x + field->CaretX(0)), y);
    Frame(float(place.x + field->CaretX(5) + 1), y);
    Release();
    Frame(float(place.x + field->CaretX(5) + 1), y);
    ASSERT_TRUE(field->IsEditing());
    EXPECT_EQ(ToUtf8(field->GetSelectedText()), "bread");
    // While editing, a drag from after "and" back to the space before it.
    float from = float(place.x + field->CaretX(9)), to = float(place.x + field->CaretX(5));
    Frame(from, y);
    Press();
    Frame(from, y);
    Frame(to, y);
    Release();
    Frame(to, y);
    EXPECT_EQ(ToUtf8(field->GetSelectedText()), " and");
    EXPECT_EQ(field->GetCaret(), 5u) << "the caret stays where the drag ended";
    Type(u" or");
    Frame(to, y);
    EXPECT_EQ(Text(field), "bread or salt");
    // A click places the caret without selecting.
    Click(float(place.x + field->CaretX(2)), y);
    EXPECT_EQ(field->GetCaret(), 2u);
    EXPECT_FALSE(field->HasSelection());
}

TEST_F(CaretTest, TheCaretAndTheSelectionAreDrawnOnlyWhileEditing)
{
    LabelField* field = Field("salt");
    Drawing::Rect place = field->GetDesktopRect();
    auto caretPixels = [&]
    {
        desktop->Draw();
        int count = 0;
        for (int y = place.y; y < place.Bottom(); ++y)
            for (int x = place.x; x < place.Right(); ++x)
                count += Pixel(x, y) == 0xFFFF0000u;
        return count;
    };
    Frame(-1, -1);
    EXPECT_EQ(caretPixels(), 0);
    Click(155, 15);
    int caretHeight = caretPixels();
    EXPECT_EQ(caretHeight, field->GetLineHeight()) << "a line one pixel wide, a text line high";
    std::int32_t caretColumn = place.x + field->CaretX(4);
    EXPECT_EQ(Pixel(caretColumn, place.y + 6), 0xFFFF0000u);
    // Shift+Home: the selection's blue lies behind the text, between the caret places.
    Key(Home, Shift);
    Frame(155, 15);
    desktop->Draw();
    EXPECT_EQ(Pixel(place.x + field->CaretX(0), place.y + 6), 0xFFFF0000u) << "caret moved";
    int blue = 0;
    for (int x = place.x + field->CaretX(0) + 1; x < caretColumn; ++x)
        blue += Pixel(x, place.y + 2) == 0xFF0000FFu;
    EXPECT_GT(blue, (caretColumn - place.x - field->CaretX(0)) / 2);
    EXPECT_EQ(Pixel(caretColumn + 4, place.y + 2), 0xFF000000u) << "nothing past the selection";
    Type(u"\r");
    Frame(155, 15);
    EXPECT_EQ(caretPixels(), 0);
}

TEST_F(CaretTest, EraseOnTheNextEditClearsOnceAndThenKeepsTheText)
{
    // The login menu's name field: a suggestion shown until the player edits it.
    LabelField* field = Field("Your name", R"(<LabelField Erase="Next"/>)");
    Click(40, 15);
    EXPECT_EQ(Text(field), "");
    EXPECT_EQ(field->GetCaret(), 0u);
    Type(u"Mira\r");
    Frame(40, 15);
    EXPECT_EQ(Text(field), "Mira");
    Click(155, 15);
    EXPECT_EQ(Text(field), "Mira") << "only the next edit erases";
    EXPECT_EQ(field->GetCaret(), 4u);
    // Set again from code (as the login menu does after a language change).
    Type(u"\r");
    Frame(155, 15);
    field->SetText(u"Nameless");
    field->SetEraseNext();
    Click(155, 15);
    EXPECT_EQ(Text(field), "");
}

TEST_F(CaretTest, ATextWiderThanTheFieldScrollsToKeepTheCaretInside)
{
    LabelField* field = Field("salt");
    field->SetPixelPlace(10, 10, 60, 16);
    Click(65, 15);
    ASSERT_TRUE(field->IsEditing());
    Type(u" and bread and honey and milk");
    Frame(65, 15);
    EXPECT_GT(field->GetScroll(), 0) << "the end of the text is in view";
    EXPECT_LE(field->CaretX(field->GetCaret()), 60 - 3 - 1) << "inside the right margin";
    EXPECT_GE(field->CaretX(field->GetCaret()), 3);
    desktop->Draw();
    EXPECT_EQ(Pixel(10 + field->CaretX(field->GetCaret()), 16), 0xFFFF0000u) << "caret drawn";
    EXPECT_EQ(PixelsNot(0xFF000000u, 10, 10, 3, 16), 0) << "no text in the left margin";
    // Home scrolls back to the start; clicks map through the scroll.
    Key(Home);
    Frame(65, 15);
    EXPECT_EQ(field->GetScroll(), 0);
    Key(End);
    Frame(65, 15);
    std::int32_t scrolled = field->GetScroll();
    Click(float(10 + field->CaretX(field->GetText().size() - 4)), 15);
    EXPECT_EQ(field->GetCaret(), field->GetText().size() - 4);
    EXPECT_EQ(field->GetScroll(), scrolled) << "a caret in view moves nothing";
    Type(u"\r");
    Frame(65, 15);
    EXPECT_EQ(field->GetScroll(), 0) << "ending the edit shows the start again";
}

TEST_F(WidgetTest, ALabelResizedToContentFollowsItsText)
{
    Style(R"(Label { font-family: "DejaVu Sans"; font-size: 11; text-margin: 2 1 3 4; })");
    auto* label = dynamic_cast<Label*>(Layout(R"(
<Surface Type="Label" ID="Fit"><Alignment Position="5 5 auto auto" Dimensions="10 40" ResizeToContent="horizontal"/>
  <Label><Text Text="salt"/></Label></Surface>)"));
    ASSERT_NE(label, nullptr);
    std::int32_t line = label->GetLineHeight();
    std::int32_t salt = std::int32_t(label->MeasureText(u"salt"));
    EXPECT_EQ(label->GetPlace().width, salt + 1 + 2 + 3) << "the widest line + 1 + the margins";
    EXPECT_EQ(label->GetPlace().height, 40) << "only the width follows";
    label->SetText(u"salt and bread<br/>tea");
    EXPECT_EQ(label->GetPlace().width, std::int32_t(label->MeasureText(u"salt and bread")) + 1 + 5);
    EXPECT_EQ(label->GetPlace().x, 5) << "the offsets stay";

    // Vertically: as many lines as the width makes of the text, no height limit.
    label->SetProperty(u"resize-to-content", u"vertical");
    label->SetPixelPlace(5, 5, 60, 10);
    label->SetText(u"warm milk with honey and bread");
    std::size_t lines = label->LayOutFor(60, 0).lines.size();
    EXPECT_GT(lines, 2u);
    EXPECT_EQ(label->GetPlace().height, std::int32_t(lines) * line + 1 + 4);
    EXPECT_EQ(label->GetTextLayout().lines.size(), lines) << "every line shows";
    EXPECT_EQ(label->GetPlace().width, 60);
}

TEST_F(WidgetTest, ScrollingRedrawsOnlyTheVisiblePartOfTheContent)
{
    desktop->SetSize(200, 300);
    Style(R"(Label { font-family: "DejaVu Sans"; font-size: 11; text-line-count: infinite; })");
    auto* box = dynamic_cast<ScrollBox*>(Layout(R"(
<Surface Type="ScrollBox" ID="Box"><Alignment Position="20 20 auto auto" Dimensions="100 50"/>
  <Surface Type="Label" ID="Long"><Alignment Position="0 0 auto auto" Dimensions="88 2000"/>
    <Label><Text Text="a long recipe"/></Label></Surface></Surface>)"));
    ASSERT_NE(box, nullptr);
    Frame(-1, -1);
    desktop->Draw();
    desktop->TakeDrawnRows();
    box->ScrollTo(0, 100);
    ASSERT_EQ(box->GetOffsetY(), 100);
    desktop->Draw();
    std::pair<std::int32_t, std::int32_t> rows = desktop->TakeDrawnRows();
    EXPECT_GE(rows.first, 20);
    EXPECT_LE(rows.second, 70) << "the 2,000-pixel content is cut to the box when it moves";
    EXPECT_EQ(desktop->FindByName(u"Long")->GetVisibleDesktopRect(),
              (Drawing::Rect{20, 20, 88, 50}));
}

TEST_F(WidgetTest, AnEditPreventedFieldNeverEdits)
{
    auto* field = dynamic_cast<LabelField*>(Layout(R"(
<Surface Type="LabelField" ID="Fixed"><Alignment Position="0 0 auto auto" Dimensions="50 20"/>
  <LabelField PreventEdit="True"/></Surface>)"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->HasAdjective(u"Disabled"));
    Click(5, 5);
    EXPECT_FALSE(field->IsEditing());
}

TEST_F(WidgetTest, ProgressBarEnds)
{
    Style(R"(ProgressBar { inner-margin: 2 3 2 1; })");
    auto* bar = dynamic_cast<ProgressBar*>(Layout(R"(
<Surface Type="ProgressBar" ID="Baking"><Alignment Position="0 0 auto auto" Dimensions="102 20"/>
  <ProgressBar ProgressMin="10" ProgressMax="60" ProgressCur="10"/></Surface>)"));
    ASSERT_NE(bar, nullptr);
    Surface* block = bar->GetBlock();
    EXPECT_EQ(ToUtf8(block->GetName()), "Block");
    EXPECT_FALSE(block->IsShown()) << "current equal to the minimum shows no block";
    bar->SetCurrent(35);
    EXPECT_TRUE(block->IsShown());
    EXPECT_EQ(block->GetPlace(), (Drawing::Rect{2, 3, 50, 16}));
    bar->SetCurrent(60);
    EXPECT_EQ(block->GetPlace().Right(), 102) << "the full block reaches the right edge";
    bar->AddToCurrent(1000);
    EXPECT_EQ(block->GetPlace().Right(), 102) << "and never passes it";
    // Maximum equal to minimum: no block at the minimum, a full one above it.
    bar->SetMaximum(10);
    bar->SetCurrent(10);
    EXPECT_FALSE(block->IsShown());
    bar->SetCurrent(11);
    EXPECT_TRUE(block->IsShown());
    EXPECT_EQ(block->GetPlace().width, 100);
}

class ScrollBarTest : public WidgetTest
{
protected:
    ScrollBar* Bar(const std::string& options)
    {
        auto* bar = dynamic_cast<ScrollBar*>(Layout(
            R"(<Surface Type="ScrollBar" ID="Scroll">
  <Alignment Position="0 0 auto auto" Dimensions="120 10"/><ScrollBar )" +
            options + "/></Surface>"));
        EXPECT_NE(bar, nullptr);
        return bar;
    }
};

TEST_F(ScrollBarTest, PositionsAreClampedAndTheBlockFollows)
{
    ScrollBar* bar = Bar(R"(PanMinimal="0 0" PanMaximal="100 0" PanCover="25 0")");
    Surface* track = bar->GetScrollArea();
    EXPECT_EQ(track->GetPlace(), (Drawing::Rect{10, 0, 100, 10})) << "between the end buttons";
    EXPECT_TRUE(bar->GetButton(u"ButtonScrollLeft")->IsShown());
    EXPECT_FALSE(bar->GetButton(u"ButtonScrollTop")->IsShown());
    EXPECT_EQ(bar->GetScrollBlock()->GetPlace(), (Drawing::Rect{0, 0, 25, 10}));
    bar->SetPosition({90, 0});
    EXPECT_EQ(bar->GetPosition(), (ScrollBar::Pair{75, 0}));
    EXPECT_EQ(bar->GetScrollBlock()->GetPlace().x, 75);
    bar->SetPosition({-5, 0});
    EXPECT_EQ(bar->GetPosition().x, 0);
}

TEST_F(ScrollBarTest, ACoverAsLargeAsTheRangeOrLargerOrANegativeRangeFillsTheTrack)
{
    for (const char* options :
         {R"(PanMaximal="100 0" PanCover="100 0")", R"(PanMaximal="100 0" PanCover="300 0")",
          R"(PanMinimal="50 0" PanMaximal="0 0" PanCover="10 0")"})
    {
        ScrollBar* bar = Bar(options);
        bar->SetPosition({40, 0});
        Drawing::Rect block = bar->GetScrollBlock()->GetPlace();
        EXPECT_EQ(block, (Drawing::Rect{0, 0, 100, 10})) << options;
        EXPECT_EQ(bar->GetPosition().x, bar->GetPanMinimum().x) << options;
        delete bar;
    }
    // A bar too small for its buttons has an empty track, not a negative one.
    ScrollBar* bar = Bar(R"(PanMaximal="100 0" PanCover="25 0")");
    bar->SetPixelPlace(0, 0, 12, 10);
    EXPECT_GE(bar->GetScrollArea()->GetPlace().width, 0);
    EXPECT_GE(bar->GetScrollBlock()->GetPlace().width, 0);
    EXPECT_LE(bar->GetScrollBlock()->GetPlace().Right(), bar->GetScrollArea()->GetPlace().width);
}

TEST_F(ScrollBarTest, ButtonsStepAndDraggingTheBlockScrolls)
{
    ScrollBar* bar = Bar(R"(PanMaximal="100 0" PanCover="25 0" StepSize="10")");
    Click(115, 5); // the right button
    EXPECT_EQ(bar->GetPosition().x, 10);
    Click(5, 5);
    EXPECT_EQ(bar->GetPosition().x, 0);
    Take();
    // Drag the block (desktop 10–35) by 30 pixels: 30 of 75 free pixels is 30 of 75.
    // (The press is held one frame before drag events begin.)
    Frame(20, 5);
    Press();
    Frame(20, 5);
    Frame(20, 5);
    Frame(50, 5);
    EXPECT_TRUE(bar->HasAdjective(u"Scrolling"));
    EXPECT_EQ(bar->GetPosition().x, 30);
    Frame(190, 5); // past the bar: the block is captured and stops at the end
    EXPECT_EQ(bar->GetPosition().x, 75);
    Release();
    Frame(190, 5);
    EXPECT_FALSE(bar->HasAdjective(u"Scrolling"));
    std::vector<std::string> scrolls = Take({"OnScroll"});
    EXPECT_FALSE(scrolls.empty());
}

} // namespace
} // namespace Skein::Tests
