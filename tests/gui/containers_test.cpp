// Widgets that hold other surfaces: a box collapsing to its header, a scroll box
// scrolling its content with its bars, a popup closing on a press outside it.

#include "WidgetTestSupport.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/widgets/Box.h"
#include "gui/surfaces/widgets/Container.h"
#include "gui/surfaces/widgets/Label.h"
#include "gui/surfaces/widgets/Popup.h"
#include "gui/surfaces/widgets/ScrollBar.h"
#include "gui/surfaces/widgets/ScrollBox.h"

namespace Skein::Tests
{
namespace
{

using namespace Surfaces;

TEST_F(WidgetTest, ABoxAddsItsHeaderAndCollapsesToIt)
{
    auto* box = dynamic_cast<Box*>(Layout(R"(
<Surface Type="Box" ID="Spices"><Alignment Position="10 10 auto auto" Dimensions="80 50"/>
  <Box Collapsable="true" Title="Spices"/>
  <Surface Type="Active" ID="Pepper"><Alignment Position="0 0 auto auto" Dimensions="20 20"/></Surface>
</Surface>)"));
    ASSERT_NE(box, nullptr);
    box->SetProperty(u"header-height", u"12");
    EXPECT_EQ(box->GetPlace(), (Drawing::Rect{10, 10, 80, 62})) << "50 of content + 12 of header";
    EXPECT_EQ(box->FindByName(u"Pepper")->GetParent(), box->GetContent());
    // The collapse button's place is in the box's own coordinates, so the click below takes its
    // desktop rectangle instead.
    EXPECT_EQ(box->GetCollapseButton()->GetPlace(), (Drawing::Rect{70, 2, 8, 8}));
    Drawing::Rect button = box->GetCollapseButton()->GetDesktopRect();
    // Clicks 2 pixels inside the button's top-left corner: press in one frame, release in the
    // next.
    Click(float(button.x + 2), float(button.y + 2));
    EXPECT_TRUE(box->IsCollapsed());
    EXPECT_TRUE(box->HasAdjective(u"Minimized"));
    // Collapsed, the box keeps only its 12-pixel header.
    EXPECT_EQ(box->GetPlace().height, 12);
    EXPECT_FALSE(box->GetContent()->IsShown());
    // The button sits in the header, which stays, so the same point reopens the box.
    Click(float(button.x + 2), float(button.y + 2));
    EXPECT_EQ(box->GetPlace().height, 62) << "the open layout comes back";
    EXPECT_TRUE(box->HasAdjective(u"Maximized"));

    // A box made in code, without layout options, gets a default title and a hidden collapse
    // button.
    auto* plain = Surface::Create<Box>(desktop.get(), u"Plain");
    EXPECT_EQ(ToUtf8(plain->GetTitleLabel()->GetText()), "Nameless box");
    EXPECT_FALSE(plain->GetCollapseButton()->IsShown()) << "not collapsable";
}

TEST_F(WidgetTest, AScrollBoxScrollsItsContent)
{
    auto* box = dynamic_cast<ScrollBox*>(Layout(R"(
<Surface Type="ScrollBox" ID="Recipes"><Alignment Position="0 0 auto auto" Dimensions="100 60"/>
  <ScrollBox ShowHorizontalScrollBar="hide"/>
  <Surface Type="Active" ID="Long"><Alignment Position="0 0 auto auto" Dimensions="50 200"/></Surface>
</Surface>)"));
    ASSERT_NE(box, nullptr);
    // The checks below read the layout after this one frame; the cursor is off the desktop so
    // nothing is hovered.
    Frame(-1, -1);
    Surface* content = box->GetContentContainer();
    EXPECT_EQ(box->FindByName(u"Long")->GetParent(), content);
    EXPECT_EQ(content->GetPlace(), (Drawing::Rect{0, 0, 50, 200}));
    EXPECT_TRUE(box->GetVerticalBar()->IsShown());
    EXPECT_FALSE(box->GetHorizontalBar()->IsShown());
    // The shown vertical bar takes 10 of the 100 pixels of width; the hidden horizontal one leaves
    // the full 60 of height.
    EXPECT_EQ(box->GetContentArea()->GetPlace(), (Drawing::Rect{0, 0, 90, 60}));

    // The bar's lower button (desktop 90–100, 50–60) steps 20 pixels down.
    Click(95, 55);
    EXPECT_EQ(box->GetVerticalBar()->GetPosition().y, 20);
    // The content moves opposite to the bar: bar position 20 puts the content at y -20.
    EXPECT_EQ(content->GetPlace().y, -20);
    // Asks for a point far past the end; the content stops at its bottom edge instead.
    box->ScrollTo(0, 1000);
    EXPECT_EQ(content->GetPlace().y, -140) << "200 of content, 60 in view";
    EXPECT_EQ(box->FindByName(u"Long")->GetDesktopRect().y, -140);
}

TEST_F(WidgetTest, APopupClosesOnAPressOutsideAndStaysInsideItsParent)
{
    auto* owner = Surface::Create<Active>(desktop.get(), u"Owner");
    // Below this owner a 50 × 40 popup would reach x 220 and y 130 on the 200 × 100 desktop.
    owner->SetPixelPlace(170, 80, 20, 10);
    auto* popup = Surface::Create<Popup>(desktop.get(), u"Menu");
    popup->SetPixelPlace(0, 0, 50, 40);
    popup->SetDestroyOnClose(true);
    popup->OpenBelow(*owner);
    // Shifted to x 200 - 50 = 150 and y 100 - 40 = 60.
    EXPECT_EQ(popup->GetPlace(), (Drawing::Rect{150, 60, 50, 40}))
        << "moved left and up to stay on the desktop";
    // (160, 70) lies inside the popup's rectangle, 150–200 by 60–100.
    Click(160, 70);
    EXPECT_TRUE(popup->IsShown()) << "a press inside keeps it";
    // Clears the events recorded so far, so the next check sees only those of the outside click.
    Take();
    Click(10, 10);
    EXPECT_EQ(Take({"OnClose"}), (Events{"Menu:OnClose"}));
    // The popup is found gone only after this further frame.
    Frame(10, 10);
    EXPECT_EQ(desktop->FindByName(u"Menu"), nullptr) << "deleted after closing";
}

} // namespace
} // namespace Skein::Tests
