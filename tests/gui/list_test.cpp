// Lists from layouts selected with the mouse, trees collapsed with their buttons, and a
// drop-down list choosing an element from its popup.

#include "WidgetTestSupport.h"
#include "gui/surfaces/Active.h"
#include "gui/surfaces/widgets/DropDownList.h"
#include "gui/surfaces/widgets/List.h"
#include "gui/surfaces/widgets/ListBox.h"
#include "gui/surfaces/widgets/Popup.h"

namespace Skein::Tests
{
namespace
{

using namespace Surfaces;

TEST_F(WidgetTest, AListSelectsWithTheMouse)
{
    // A tree list in which Jars holds Honey. The Salt element has no ID, and the test finds it
    // under the name "No Id".
    auto* list = dynamic_cast<List*>(Layout(R"(
<Surface Type="List" ID="Pantry"><Alignment Position="0 0 auto auto" Dimensions="100 90"/>
  <List Alignment="tree" Selectable="yes"/>
  <Elements>
    <TextElement ID="Flour" Title="Flour"/>
    <TextElement ID="Jars" Title="Jars"><Elements><TextElement ID="Honey" Title="Honey"/></Elements>
    </TextElement>
    <TextElement Title="Salt" Style="Rare"/>
  </Elements>
</Surface>)"));
    ASSERT_NE(list, nullptr);
    List::Element* flour = list->FindElement(u"Flour");
    List::Element* honey = list->FindElement(u"Honey");
    ASSERT_NE(honey, nullptr);
    // The element's Style word is appended to its ListElement class.
    EXPECT_EQ(ToUtf8(list->FindElement(u"No Id")->surface->GetClass()), "ListElement Rare");
    // Rows are 16 high: Flour at y 0, Jars at 16, Honey at 32 and Salt at 48. Honey is one level
    // down, indented 10 and narrowed to 100 − 10 = 90.
    EXPECT_EQ(flour->surface->GetPlace(), (Drawing::Rect{0, 0, 100, 16}));
    EXPECT_EQ(honey->surface->GetPlace(), (Drawing::Rect{10, 32, 90, 16})) << "indented";
    EXPECT_TRUE(honey->surface->HasAdjective(u"Level1"));
    EXPECT_TRUE(list->FindElement(u"Jars")->surface->HasAdjective(u"Expandable"));

    // (50, 8) lies in the Flour row; (50, 40) lies in the Honey row, which spans y 32–47.
    Click(50, 8);
    EXPECT_TRUE(flour->surface->HasAdjective(u"Selected"));
    Click(50, 40);
    EXPECT_TRUE(honey->selected);
    EXPECT_FALSE(flour->selected) << "one selection at a time";
    // Selecting Honey deselects Flour first, so the order is Flour selected, Flour deselected,
    // Honey selected.
    EXPECT_EQ(Take({"OnSelect", "OnDeselect"}),
              (Events{"Pantry:OnSelect", "Pantry:OnDeselect", "Pantry:OnSelect"}));

    // (5, 21) is in the Jars row (y 16–31), near its left edge.
    Click(5, 21); // the collapse button of "Jars"
    EXPECT_FALSE(honey->surface->IsShown());
    EXPECT_TRUE(list->FindElement(u"Jars")->surface->HasAdjective(u"Collapsed"));
    // With Honey hidden, Salt moves up from 48 to 32.
    EXPECT_EQ(list->FindElement(u"No Id")->surface->GetPlace().y, 32) << "Salt moved up";

    std::unique_ptr<Korvane::Debug::Exception> error = Thrown(
        [&] { Layout(R"(<Surface Type="List"><Elements><Picture/></Elements></Surface>)"); });
    // The type name appears in the innermost exception of the chain.
    EXPECT_EQ(Innermost(error.get()), "Unknown element type in List: 'Picture'.");
}

TEST_F(WidgetTest, ADropDownListChoosesAnElement)
{
    auto* drop = dynamic_cast<DropDownList*>(Layout(R"(
<Surface Type="DropDownList" ID="Bread"><Alignment Position="10 10 auto auto" Dimensions="80 16"/>
  <DropDownList><Elements><Element name="Rye"/><Element name="Wheat"/><Element name="Spelt"/>
  </Elements></DropDownList></Surface>)"));
    ASSERT_NE(drop, nullptr);
    // The button is a 16 × 16 square at the right end of the 80-wide control, so x = 80 − 16 = 64.
    EXPECT_EQ(drop->GetButton()->GetPlace(), (Drawing::Rect{64, 0, 16, 16}));
    // (30, 15) is inside the control, which spans (10, 10) to (90, 26) on the desktop.
    Click(30, 15);
    Popup* popup = drop->GetPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(ToUtf8(popup->GetClass()), "DropDownPopup");
    // The popup opens right below the control at y = 10 + 16 = 26. It has the same width of 80 and
    // a height of 48, which is three 16-pixel rows.
    EXPECT_EQ(popup->GetPlace(), (Drawing::Rect{10, 26, 80, 48}));
    // Discards the events recorded so far, so the check below sees only those caused by choosing.
    Take();
    // In the popup at y 26 the second row spans 42–57, and 26 + 16 + 8 = 50 is its middle.
    Click(30, 26 + 16 + 8); // the second row: "Wheat"
    EXPECT_EQ(ToUtf8(drop->GetText()), "Wheat");
    EXPECT_EQ(Take({"OnChange", "OnChoose"}),
              (Events{"Bread:OnChange", "Bread:OnChange", "Bread:OnChoose"}));
    // After the choice the drop-down no longer hands out its popup.
    EXPECT_EQ(drop->GetPopup(), nullptr);
    Frame(30, 50);
    // One more frame leaves only the drop-down as a child of the desktop.
    EXPECT_EQ(desktop->GetChildren().size(), 1u) << "the popup was deleted";
}

TEST_F(WidgetTest, AListBoxSelectsOneElementAndReportsItsName)
{
    std::string selectedName;
    // The callback stores Values/Name from every OnSelect payload, so selectedName always holds
    // the latest selection.
    recorder.onEvent = [&](Korvane::Collections::KeyValues* payload)
    {
        if (std::u16string_view(payload->GetWString("Type", u"")) == u"OnSelect")
            selectedName = ToUtf8(payload->GetWString("Values/Name", u""));
    };
    auto* box = dynamic_cast<ListBox*>(Layout(R"(
<Surface Type="ListBox" ID="Cups"><Alignment Position="0 0 auto auto" Dimensions="150 20"/>
  <ListBox Alignment="horizontal"/>
  <Elements><TextElement ID="Tea" Title="Tea"/><TextElement ID="Milk" Title="Milk"/></Elements>
</Surface>)"));
    ASSERT_NE(box, nullptr);
    // With horizontal alignment each element is 80 wide, so Milk starts at x 80 and extends past
    // the 150-wide box.
    EXPECT_EQ(box->GetElements()[1]->GetPlace(), (Drawing::Rect{80, 0, 80, 20}));
    // (90, 10) falls inside Milk; (10, 10) further down falls inside Tea.
    Click(90, 10);
    EXPECT_EQ(box->GetSelected(), box->GetElements()[1]);
    EXPECT_TRUE(box->GetElements()[1]->HasAdjective(u"Selected"));
    EXPECT_EQ(selectedName, "Milk");
    Click(10, 10);
    EXPECT_FALSE(box->GetElements()[1]->HasAdjective(u"Selected"));
    EXPECT_EQ(selectedName, "Tea");
    std::unique_ptr<Korvane::Debug::Exception> error = Thrown(
        [&] { Layout(R"(<Surface Type="ListBox"><Elements><Surface/></Elements></Surface>)"); });
    EXPECT_EQ(Innermost(error.get()), "Unknown element type in ListBox: 'Surface'.");
}

} // namespace
} // namespace Skein::Tests
