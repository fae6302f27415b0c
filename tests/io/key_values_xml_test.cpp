// KeyValues trees in the typed and attribute XML layouts, through real files.

#include "IoTestSupport.h"
#include "core/collections/KeyValues.h"
#include "io/KeyValuesXml.h"
#include "io/TextWriter.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"

namespace Korvane::Tests
{
namespace
{

using Collections::KeyValues;
using Collections::ValueType;
using IO::OpenFlags;

// Checks the two XML layouts for KeyValues trees. In the typed layout each node becomes an element
// with Type and Value attributes, and arrays use Value0, Value1 and so on. In the attribute layout
// leaves become attributes of their parent's element. ThroughFile writes an element as a
// document's root into tree.xml and parses it back, so the typed round trip crosses a real file.
// FromTypedXml gets either that reread root's first child or a hand-built element, which lets the
// untrusted-input test reach the reader directly.
class KeyValuesXmlTest : public ScratchFolder
{
protected:
    // Writes the element as a file's root and reads the file back.
    std::unique_ptr<IO::XmlDocument> ThroughFile(std::unique_ptr<IO::XmlNode> element)
    {
        IO::XmlDocument document;
        {
            // The inner scope ends the writer and the write handle before tree.xml is reopened for
            // reading, so the reader sees a complete file.
            IO::XmlDocument writing(u"unused");
            // release() hands the element to the writing document, which leaves the caller's
            // unique_ptr empty.
            writing.GetRoot()->AppendChild(element.release());
            auto file = files.Open(u"tree.xml", OpenFlags::Write | OpenFlags::Create);
            IO::TextWriter writer(*file);
            writing.Save(writer);
            file->Flush();
        }
        auto file = files.Open(u"tree.xml", OpenFlags::Read);
        return std::make_unique<IO::XmlDocument>(*file);
    }

    Core::VirtualFileMan files;
};

TEST_F(KeyValuesXmlTest, TypedLayoutRoundTripsEveryStoredType)
{
    KeyValues tree("Values");
    // The key "Task Count" contains a space. The checks below show it comes back as "TaskCount",
    // because spaces are dropped from element names.
    tree.SetInt("Group/Task Count", -42);
    tree.SetFloat("Group/Gain", 0.75f);
    tree.SetFloat("Big", 123456.5f);
    // Setting index 1 before index 0 still yields a two-element IntArray, with 1024 filled in
    // afterwards.
    tree.SetIntAt("Size", 1, 768);
    tree.SetIntAt("Size", 0, 1024);
    // Only index 2 is set, yet the array holds three floats. The unset slot 0 reads back as 0, not
    // as the default of 1 given to FloatAt.
    tree.SetFloatAt("Weights", 2, 2.5f);
    tree.SetString("Narrow", "say \"hi\"");
    // The literal ends in a backslash followed by n. It comes back as a real newline, so the
    // escapes written are decoded on reading.
    tree.SetWString("Wide", u"caf\u00E9 \"\u20AC\" \\n");
    // A null narrow string keeps type String and reads back as null, not as the supplied default.
    tree.SetString("NullText", static_cast<const char*>(nullptr));
    tree.Lookup("Empty", true);

    auto element = IO::ToTypedXml(tree);
    const IO::XmlNode* group = element->Find(u"Group");
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->Find(u"TaskCount"), nullptr);
    // Quotes inside string values are written with a backslash before each one.
    EXPECT_EQ(*element->FindPath(u"Narrow", false)->GetAttribute(u"Value"), u"say \\\"hi\\\"");
    EXPECT_EQ(*element->FindPath(u"Size", false)->GetAttribute(u"Value1"), u"768");

    auto document = ThroughFile(std::move(element));
    // The document's root is the "unused" wrapper, so the tree's own element is its first child.
    auto back = IO::FromTypedXml(*document->GetRoot()->GetFirstChild());
    EXPECT_EQ(back->Name(), "Values");
    EXPECT_EQ(back->IntOf("Group/TaskCount", 0), -42);
    EXPECT_EQ(back->Find("Group/Task Count"), nullptr);
    EXPECT_EQ(back->FloatOf("Group/Gain", 0), 0.75f);
    EXPECT_EQ(back->FloatOf("Big", 0), 123456.5f);
    EXPECT_EQ(back->TypeOf("Size"), ValueType::IntArray);
    EXPECT_EQ(back->CountOf("Size"), 2);
    EXPECT_EQ(back->Find("Size")->IntAt(1), 768);
    EXPECT_EQ(back->TypeOf("Weights"), ValueType::FloatArray);
    EXPECT_EQ(back->CountOf("Weights"), 3);
    EXPECT_EQ(back->Find("Weights")->FloatAt(2, 0), 2.5f);
    EXPECT_EQ(back->Find("Weights")->FloatAt(0, 1), 0.0f);
    EXPECT_STREQ(back->StringOf("Narrow", nullptr), "say \"hi\"");
    EXPECT_EQ(std::u16string(back->WStringOf("Wide", u"")), u"caf\u00E9 \"\u20AC\" \n");
    EXPECT_EQ(back->TypeOf("NullText"), ValueType::String);
    EXPECT_EQ(back->StringOf("NullText", "default"), nullptr);
    EXPECT_EQ(back->TypeOf("Empty"), ValueType::None);
}

TEST(KeyValuesXml, UntrustedTypedInputNeverYieldsAPointer)
{
    IO::XmlNode element(u"Data");
    // A pointer value from XML is not trusted. The type survives as Ptr, but the value reads back
    // null whatever number was given.
    element.SetAttribute(u"Type", u"Ptr");
    element.SetAttribute(u"Value", u"4096");
    IO::XmlNode* array = element.AddChild(u"List");
    array->SetAttribute(u"Type", u"PtrArray");
    array->SetAttribute(u"Value0", u"12");
    array->SetAttribute(u"Value1", u"13");
    // Because the type name is unknown, the node becomes None, and its Comment child element is
    // not turned into a child setting.
    IO::XmlNode* odd = element.AddChild(u"Odd");
    odd->SetAttribute(u"Type", u"Banana");
    odd->SetAttribute(u"Value", u"1");
    odd->AddChild(u"Comment")->SetText(u"a comment is no setting");
    IO::XmlNode* number = element.AddChild(u"Number");
    number->SetAttribute(u"Type", u"Int");
    number->SetAttribute(u"Value", u"12abc");

    auto node = IO::FromTypedXml(element);
    // The empty path names the element's own node.
    EXPECT_EQ(node->TypeOf(""), ValueType::Ptr);
    EXPECT_EQ(node->PtrValue(), nullptr);
    EXPECT_EQ(node->TypeOf("List"), ValueType::PtrArray);
    EXPECT_EQ(node->CountOf("List"), 2);
    EXPECT_EQ(node->Find("List")->PtrAt(1), nullptr);
    EXPECT_EQ(node->TypeOf("Odd"), ValueType::None);
    EXPECT_EQ(node->Find("Odd")->FirstChild(), nullptr);
    EXPECT_EQ(node->IntOf("Number", 0), 12000); // the numeral parser's reading
}

TEST(KeyValuesXml, AttributeLayoutPutsLeavesIntoAttributes)
{
    KeyValues tree("Camera State");
    tree.SetInt("Mode", 3);
    tree.SetFloat("Fov", 1.0f);
    tree.SetWString("Label", u"a \"b\"");
    tree.Lookup("Nothing", true);
    tree.SetIntAt("Pair", 1, 2);
    tree.SetPtrAt("Pointers", 0, nullptr);
    tree.SetInt("Child/Depth", 7);

    auto element = IO::ToAttributeXml(tree);
    // Spaces are also dropped from the root's name.
    EXPECT_EQ(element->GetName(), u"CameraState");
    EXPECT_EQ(*element->GetAttribute(u"Mode"), u"3");
    // A float of 1.0 is written as "1.".
    EXPECT_EQ(*element->GetAttribute(u"Fov"), u"1.");
    EXPECT_EQ(*element->GetAttribute(u"Label"), u"a \\\"b\\\"");
    // A valueless node writes "None", and an int array writes "Unsupported".
    EXPECT_EQ(*element->GetAttribute(u"Nothing"), u"None");
    EXPECT_EQ(*element->GetAttribute(u"Pair"), u"Unsupported");
    // The tree's own root gets the attribute Type="Unknown".
    EXPECT_EQ(*element->GetAttribute(u"Type"), u"Unknown");
    // A pointer array produces no attribute at all.
    EXPECT_EQ(element->GetAttribute(u"Pointers"), nullptr);
    EXPECT_EQ(*element->FindPath(u"Child", false)->GetAttribute(u"Depth"), u"7");
    // Leaves are attributes only, never child elements. Branches such as Child still become child
    // elements.
    EXPECT_EQ(element->FindPath(u"Mode", false), nullptr);
}

} // namespace
} // namespace Korvane::Tests
