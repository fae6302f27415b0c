// Layout XML: types, names, classes, option elements and children, and the loader's
// errors (which leave nothing behind in the tree).

#include "GuiTestSupport.h"
#include "gui/surfaces/Active.h"
#include "io/XmlNode.h"

namespace Skein::Tests
{
namespace
{

using Drawing::Rect;
using Layouts::LayoutLoader;
using Surfaces::Surface;

using LayoutLoaderTest = GuiTest;

TEST_F(LayoutLoaderTest, ASurfaceElementBuildsItsTypeWithOptionsAndChildren)
{
    // Area takes six entries. All four edges are auto with a size of 100 × 60, so the window is
    // centred; the expected (50, 20) implies the 200 × 100 desktop that GuiTest provides.
    Surface* window = Layout(R"(
<Surface Type="Active" ID="Window" Class="Window Main">
    <Alignment Area="auto auto auto auto 100 60"/>
    <Input AcceptMouse="fallthrough"/>
    <Surface Type="Surface" ID="Title">
        <Alignment Position="0 0 0 auto" Dimensions="auto 10" ResizeToContent="horizontal"/>
    </Surface>
    <!-- a comment between children -->
    <Surface Type="Active" ID="Ok" Class="Button">
        <Alignment Position="auto auto 5 5" Dimensions="30 12"/>
        <Input AcceptMouse="none"/>
    </Surface>
</Surface>)");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), desktop.get());
    EXPECT_EQ(ToUtf8(window->TypeName()), "Active");
    EXPECT_NE(dynamic_cast<Surfaces::Active*>(window), nullptr);
    EXPECT_EQ(ToUtf8(window->GetClass()), "Window Main");
    // Centring in 200 × 100: x = (200 − 100) / 2 = 50 and y = (100 − 60) / 2 = 20.
    EXPECT_EQ(window->GetPlace(), (Rect{50, 20, 100, 60}));
    EXPECT_TRUE(window->IsFallthrough());
    // Exactly two children are built; the XML comment between the two Surface elements is skipped.
    ASSERT_EQ(window->GetChildren().size(), 2u);
    Surface* title = window->FindByName(u"Title");
    ASSERT_NE(title, nullptr);
    // Title is pinned left, top and right with an auto width, so it spans the parent's full 100.
    // Its height is 10.
    EXPECT_EQ(title->GetPlace(), (Rect{0, 0, 100, 10}));
    EXPECT_TRUE(title->GetResizeHorizontal());
    Surface* ok = window->FindByName(u"Ok");
    ASSERT_NE(ok, nullptr);
    // Ok is pinned 5 from the right and bottom at 30 × 12 inside 100 × 60, giving x = 100 − 5 − 30
    // = 65 and y = 60 − 5 − 12 = 43. Adding the window's (50, 20) gives desktop coordinates.
    EXPECT_EQ(ok->GetDesktopRect(), (Rect{50 + 65, 20 + 43, 30, 12}));
    EXPECT_FALSE(ok->AcceptsMouse());
}

TEST_F(LayoutLoaderTest, UnknownAndMissingTypesFailAndLeaveNothingBehind)
{
    struct Case
    {
        const char* xml;
        const char* message;
    } cases[] = {
        {R"(<Surface Type="Gadget" ID="a"/>)", "Surface type of 'Gadget' is unknown."},
        {R"(<Surface ID="a"/>)", "Surface type of '' is unknown."},
        {R"(<Surface Type="Surface" ID="a"><Surface Type="Surface"/><Surface Type="Nope"/></Surface>)",
         "Surface type of 'Nope' is unknown."},
    };
    // Each failing load must leave the desktop without children. In the third case a valid child
    // is built before the unknown type is met, and it must be gone too.
    for (const Case& test : cases)
    {
        auto thrown = Thrown([&] { Layout(test.xml); });
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(ToUtf8(thrown->GetMessage()), test.message);
        // Loader errors carry NoFileInfo instead of a source file name.
        EXPECT_STREQ(thrown->GetFile(), Korvane::Debug::Exception::NoFileInfo);
        EXPECT_TRUE(desktop->GetChildren().empty()) << test.xml;
    }
    // A null node gives "Invalid XML node.", the same message LoadNamed gives for a name it cannot
    // find.
    auto missing = Thrown([&] { LayoutLoader::Load(nullptr, desktop.get()); });
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(ToUtf8(missing->GetMessage()), "Invalid XML node.");
}

TEST_F(LayoutLoaderTest, NestingDeeperThanTheXmlReaderAllowsFailsCleanly)
{
    // Built in memory, so the XML reader's own depth limit does not stop it first.
    Korvane::IO::XmlNode root(u"Surface");
    root.SetAttribute(u"Type", u"Surface");
    Korvane::IO::XmlNode* at = &root;
    // Root plus 100000 children makes 100001 nested Surface elements. The loader must throw
    // "Surfaces nested too deeply." and add nothing to the desktop.
    for (int depth = 0; depth < 100000; ++depth)
    {
        at = at->AddChild(u"Surface");
        at->SetAttribute(u"Type", u"Surface");
    }
    auto thrown = Thrown([&] { LayoutLoader::Load(&root, desktop.get()); });
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(ToUtf8(thrown->GetMessage()), "Surfaces nested too deeply.");
    EXPECT_TRUE(desktop->GetChildren().empty());
}

TEST_F(LayoutLoaderTest, ANamedElementOfALayoutFileLoadsTheSurfacesInside)
{
    // Other comes before UserMenu, so LoadNamed must pick the element by its name, not take the
    // first child.
    WriteHostFile("menu.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Layouts><Other/><UserMenu><Surface Type="Surface" ID="one"/><Surface Type="Surface" ID="two"/></UserMenu></Layouts>)");
    auto file = files.Open(u"./menu.xml", Korvane::IO::OpenFlags::Read);
    Korvane::IO::XmlDocument document(*file);
    // LoadNamed returns the first surface it builds ("one"), while both surfaces become children
    // of the desktop.
    Surface* first = LayoutLoader::LoadNamed(document.GetRootElement(), u"UserMenu", desktop.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ToUtf8(first->GetName()), "one");
    EXPECT_EQ(desktop->GetChildren().size(), 2u);
    auto thrown = Thrown(
        [&] { LayoutLoader::LoadNamed(document.GetRootElement(), u"Missing", desktop.get()); });
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(ToUtf8(thrown->GetMessage()), "Invalid XML node.");
}

TEST_F(LayoutLoaderTest, WidgetTypesRegisterTheirOwnCreators)
{
    // A Surface that differs only in the type name it reports, so the test can tell which creator
    // built it.
    struct Marked : Surface
    {
        using Surface::Surface;
        std::u16string_view TypeName() const override { return u"Marked"; }
    };
    // RegisterType is called on the loader type, not on an instance. The creator receives the
    // parent, the ID as the name and the Class value, and returns a new surface.
    LayoutLoader::RegisterType(
        u"Marked", [](Surface* parent, std::u16string_view name, std::u16string_view klass)
        { return new Marked(parent, name, klass); });
    Surface* made = Layout(R"(<Surface Type="Marked" ID="m"/>)");
    EXPECT_EQ(ToUtf8(made->TypeName()), "Marked");
}

} // namespace
} // namespace Skein::Tests
