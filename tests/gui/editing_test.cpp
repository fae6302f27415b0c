// Label fields typed into through the desktop's character input, progress bars and
// scroll bars from layouts, driven with clicks and drags of the real button input.

#include "WidgetTestSupport.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/widgets/LabelField.h"
#include "gui/surfaces/widgets/ProgressBar.h"
#include "gui/surfaces/widgets/ScrollBar.h"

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

    // Not erased a second time; Delete and other control characters end the input.
    Click(20, 15);
    EXPECT_EQ(ToUtf8(field->GetText()), "ac");
    Type(u"d\x7F"
         u"e");
    Frame(20, 15);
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
