/*
 * Exercises the KeyValues settings tree: path lookup and creation, child order and unlinking,
 * typed reads that do or do not store defaults and convert, indexed array writes, the full
 * conversion table, cloning, merging, comparison and the text parser, and then the Bitmap row
 * buffers. Each test builds its own trees; the only file-scope state is the pointee used by the
 * conversion sources.
 */
#include "core/collections/KeyValues.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

using Korvane::Collections::KeyValues;
using Korvane::Collections::ValueType;

namespace
{

using Tree = std::unique_ptr<KeyValues>;

// ---------------------------------------------------------------------------------------
// Navigation

TEST(KeyValuesLookup, WalksCreatesAndFindsPaths)
{
    KeyValues root("Root");
    // With create set, each missing segment is added, so one call makes Graphical, Resolution and
    // Width.
    KeyValues* created = root.Lookup("Graphical/Resolution/Width", true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Name(), "Width");
    EXPECT_EQ(created->Parent()->Name(), "Resolution");
    // Three Parent steps from Width pass Resolution and Graphical and reach the root.
    EXPECT_EQ(created->Parent()->Parent()->Parent(), &root);

    EXPECT_EQ(root.Lookup("Graphical/Resolution/Width", false), created);
    // Find ignores a leading slash and empty segments between slashes; an empty path or a lone
    // slash names the node itself.
    EXPECT_EQ(root.Find("/Graphical/Resolution/Width"), created);
    EXPECT_EQ(root.Find("Graphical//Resolution/Width"), created);
    EXPECT_EQ(root.Find("Graphical/Missing"), nullptr);
    EXPECT_EQ(root.Find("graphical"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(root.Find(""), &root);
    EXPECT_EQ(root.Find("/"), &root);

    // A segment followed only by a "/" is not looked up.
    EXPECT_EQ(root.Lookup("Graphical/", true), &root);
    // Lookup stops at the segment before the last slash: here Resolution is dropped and Graphical
    // is returned.
    EXPECT_EQ(root.Lookup("Graphical/Resolution/", true), root.Find("Graphical"));
    EXPECT_EQ(root.Lookup("New/", true), &root);
    EXPECT_EQ(root.Find("New"), nullptr) << "nothing is created for a trailing segment";

    // New children go to the end; duplicates are found first-match.
    root.Lookup("A", true);
    // AppendChild does not check names, so a second A can exist beside the first.
    KeyValues* second = new KeyValues("A");
    root.AppendChild(second);
    // Find returns the earlier A, the one Lookup created.
    EXPECT_NE(root.Find("A"), second);
    EXPECT_EQ(root.FirstChild()->Name(), "Graphical");
}

TEST(KeyValuesLookup, LongSegmentsAreBounded)
{
    KeyValues root;
    const std::string longName(1000, 'x');
    // The 1000-character segment is cut to MaxSegmentLength when the node is created.
    KeyValues* node = root.Lookup(longName + "/Child", true);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent()->Name().size(), KeyValues::MaxSegmentLength);
    EXPECT_EQ(root.Find(std::string(KeyValues::MaxSegmentLength, 'x') + "/Child"), node);
    // Lookups cut long segments the same way, so a segment at least MaxSegmentLength long matches
    // the stored name; this case passes only while MaxSegmentLength is at most 300.
    EXPECT_EQ(root.Find(std::string(300, 'x') + "/Child"), node);
    // The long key names the node that is Child's parent, and IntOf reads it back through the same
    // cut.
    root.SetInt(longName, 3);
    EXPECT_EQ(root.IntOf(longName, 0), 3);
}

TEST(KeyValuesTree, DeletingANodeUnlinksItAndItsSubtree)
{
    KeyValues root;
    root.SetInt("A/X", 1);
    root.SetInt("B", 2);
    root.SetInt("C", 3);
    // Deleting a child through its pointer unlinks it from its parent, so the sibling list closes
    // over the gap.
    delete root.Find("B");
    EXPECT_EQ(root.Find("B"), nullptr);
    EXPECT_EQ(root.FirstChild()->NextSibling(), root.Find("C"));
    // Deleting A, which has a child X, removes the first child and makes C first.
    delete root.Find("A");
    EXPECT_EQ(root.FirstChild(), root.Find("C"));
    delete root.Find("C");
    EXPECT_EQ(root.FirstChild(), nullptr);
}

TEST(KeyValuesTree, AppendChildTakesAChainAndMovesAnAttachedNode)
{
    KeyValues root;
    // With the top flag false, ParseText returns the first of three sibling entries, not a
    // wrapping root.
    Tree chain(KeyValues::ParseText(u"a: 1; b: 2; c: 3", false));
    ASSERT_NE(chain->NextSibling(), nullptr);
    // The whole sibling chain is attached, and each node gets root as its parent.
    root.AppendChild(chain.release());
    EXPECT_EQ(root.CountOf("a"), 0);
    EXPECT_EQ(root.Find("c")->Parent(), &root);
    EXPECT_EQ(root.Find("a")->NextSibling(), root.Find("b"));

    KeyValues other;
    // Appending a node that already has a parent detaches it from that parent first.
    other.AppendChild(root.Find("b"));
    EXPECT_EQ(root.Find("b"), nullptr);
    EXPECT_EQ(root.Find("a")->NextSibling(), root.Find("c"));
    EXPECT_EQ(other.Find("b")->NextSibling(), nullptr) << "the moved node leaves its siblings";
}

// Appending goes to the remembered last child, so every way of losing the last child
// must hand that place on: deleting it, moving it to another tree, emptying the node.
TEST(KeyValuesTree, AppendingAfterTheLastChildLeftKeepsTheOrder)
{
    auto names = [](const KeyValues& node)
    {
        std::string text;
        for (const KeyValues* child = node.FirstChild(); child; child = child->NextSibling())
            text += child->Name();
        return text;
    };
    KeyValues root;
    for (const char* name : {"a", "b", "c"})
        root.AppendChild(new KeyValues(name));
    // Deleting the last child c must make b the append point, or d would be linked after a freed
    // node.
    delete root.Find("c");
    root.AppendChild(new KeyValues("d"));
    EXPECT_EQ(names(root), "abd");

    KeyValues other;
    // Moving d leaves b as root's last child and makes d the last child of other, so e and f land
    // in the right trees.
    other.AppendChild(root.Find("d"));
    root.AppendChild(new KeyValues("e"));
    other.AppendChild(new KeyValues("f"));
    EXPECT_EQ(names(root), "abe");
    EXPECT_EQ(names(other), "df");

    delete root.Find("a");
    delete root.Find("b");
    delete root.Find("e");
    root.AppendChild(new KeyValues("g"));
    // SetInt creates h through a path lookup, which must append after g just as AppendChild does.
    root.SetInt("h", 1); // created by a path lookup
    EXPECT_EQ(names(root), "gh");
    EXPECT_EQ(root.Find("g")->Parent(), &root);

    // A long list is built and read back in order.
    KeyValues wide;
    // Reading back the names 0 to 99999 in order shows that each append went to the end.
    for (int i = 0; i < 100000; ++i)
        wide.AppendChild(new KeyValues(std::to_string(i)));
    int expected = 0;
    for (const KeyValues* child = wide.FirstChild(); child;
         child = child->NextSibling(), ++expected)
        ASSERT_EQ(child->Name(), std::to_string(expected));
    EXPECT_EQ(expected, 100000);
}

// ---------------------------------------------------------------------------------------
// Reads and writes

TEST(KeyValuesValues, ReadsWithADefaultStoreTheDefault)
{
    KeyValues root;
    // GetInt on a missing path creates the node and stores the default as an Int, so the next call
    // with 7 still sees 5.
    EXPECT_EQ(root.GetInt("A/B", 5), 5);
    EXPECT_EQ(root.TypeOf("A/B"), ValueType::Int);
    EXPECT_EQ(root.GetInt("A/B", 7), 5);

    EXPECT_EQ(root.GetFloat("F", 1.5f), 1.5f);
    EXPECT_EQ(root.TypeOf("F"), ValueType::Float);

    root.SetString("S", "12");
    // Get readers convert an existing value in place: the String 12 becomes the Int 12.
    EXPECT_EQ(root.GetInt("S", 0), 12);
    EXPECT_EQ(root.TypeOf("S"), ValueType::Int);

    EXPECT_STREQ(root.GetString("Name", "Corvel"), "Corvel");
    EXPECT_STREQ(root.GetString("Name", "Other"), "Corvel");
    EXPECT_EQ(root.GetString("Absent", nullptr), nullptr);
    EXPECT_EQ(root.Find("Absent"), nullptr) << "a null default creates nothing";
    EXPECT_EQ(root.GetWString("WAbsent", nullptr), nullptr);
    EXPECT_EQ(root.Find("WAbsent"), nullptr);

    root.SetInt("Number", 42);
    // GetWString turns the Int 42 into its decimal text and leaves the node a WString.
    EXPECT_EQ(std::u16string(root.GetWString("Number", u"x")), u"42");
    EXPECT_EQ(root.TypeOf("Number"), ValueType::WString);

    int target = 0;
    root.SetPtr("P", &target);
    EXPECT_EQ(root.GetPtr("P"), &target);
    // GetPtr takes no default; a missing node is created holding a null Ptr.
    EXPECT_EQ(root.GetPtr("NewPointer"), nullptr);
    EXPECT_EQ(root.TypeOf("NewPointer"), ValueType::Ptr);
}

TEST(KeyValuesValues, ReadsWithoutSideEffectsNeverConvertOrCreate)
{
    KeyValues root;
    root.SetString("S", "12");
    root.SetIntAt("Array", 1, 8);
    root.SetFloatAt("Floats", 0, 2.5f);
    root.SetWString("W", u"text");

    // The Of readers only read: a String is not parsed as a number, so the default -1 comes back
    // and the type stays String.
    EXPECT_EQ(root.IntOf("S", -1), -1);
    EXPECT_EQ(root.TypeOf("S"), ValueType::String);
    // On an array, IntOf reads element 0, which the write to element 1 left at 0.
    EXPECT_EQ(root.IntOf("Array", -1), 0);
    EXPECT_EQ(root.FloatOf("Floats", -1.0f), 2.5f);
    EXPECT_EQ(root.FloatOf("Missing", -1.0f), -1.0f);
    EXPECT_EQ(root.Find("Missing"), nullptr);
    EXPECT_STREQ(root.StringOf("S", "d"), "12");
    // StringOf does not read a wide text; it returns the default.
    EXPECT_STREQ(root.StringOf("W", "d"), "d");
    EXPECT_EQ(std::u16string(root.WStringOf("W", u"d")), u"text");
    EXPECT_EQ(root.CountOf("Array"), 2);
    EXPECT_EQ(root.CountOf("S"), 0);
    EXPECT_EQ(root.TypeOf("Missing"), ValueType::None);

    const KeyValues* array = root.Find("Array");
    EXPECT_EQ(array->IntAt(1), 8);
    EXPECT_EQ(array->IntAt(2), 0);
    // Indexes below 0 or past the end read as 0, or as the given default, and the array does not
    // grow.
    EXPECT_EQ(array->IntAt(-1), 0);
    EXPECT_EQ(root.Find("Floats")->FloatAt(1, 9.0f), 9.0f);
    KeyValues scalar("Scalar", 4);
    // A scalar answers index 0 with its value and any other index as out of range; FloatAt on an
    // Int node gives the default, since these readers do not convert.
    EXPECT_EQ(scalar.IntAt(0), 4);
    EXPECT_EQ(scalar.IntAt(1), 0);
    EXPECT_EQ(scalar.FloatAt(0, 3.0f), 3.0f);
    int target = 0;
    KeyValues pointer("Pointer", static_cast<void*>(&target));
    EXPECT_EQ(pointer.PtrAt(0), &target);
    EXPECT_EQ(pointer.PtrAt(1), nullptr);
}

TEST(KeyValuesValues, IndexedWritesGrowArrays)
{
    KeyValues root;
    root.SetInt("N", 4);
    // Writing index 2 of a scalar Int turns it into an IntArray of three, keeping 4 at index 0 and
    // filling the gap with 0.
    root.SetIntAt("N", 2, 9);
    const KeyValues* node = root.Find("N");
    ASSERT_EQ(node->Type(), ValueType::IntArray);
    ASSERT_EQ(node->Count(), 3);
    EXPECT_EQ(node->IntAt(0), 4);
    EXPECT_EQ(node->IntAt(1), 0);
    EXPECT_EQ(node->IntAt(2), 9);

    root.SetIntAt("N", 0, 1);
    EXPECT_EQ(node->Count(), 3) << "an array long enough keeps its length";
    EXPECT_EQ(node->IntAt(0), 1);
    // SetInt on an array writes element 0 and keeps the array type.
    root.SetInt("N", 6);
    EXPECT_EQ(node->Type(), ValueType::IntArray);
    EXPECT_EQ(node->IntAt(0), 6);

    root.SetFloat("F", 1.5f);
    root.SetFloatAt("F", 1, 2.5f);
    EXPECT_EQ(root.Find("F")->FloatAt(0, 0.0f), 1.5f);
    EXPECT_EQ(root.Find("F")->FloatAt(1, 0.0f), 2.5f);

    int a = 0, b = 0;
    // Writing index 1 first creates a two-element PtrArray; the later write fills slot 0.
    root.SetPtrAt("P", 1, &b);
    root.SetPtrAt("P", 0, &a);
    EXPECT_EQ(root.Find("P")->PtrAt(0), &a);
    EXPECT_EQ(root.Find("P")->PtrAt(1), &b);

    // A negative index would write before the array: it changes nothing.
    root.SetIntAt("N", -1, 77);
    EXPECT_EQ(node->Count(), 3);
    // GetIntAt with a negative index returns the default and stores nothing.
    EXPECT_EQ(root.GetIntAt("N", -1, 5), 5);
    EXPECT_EQ(node->Count(), 3);
}

TEST(KeyValuesValues, GetIntAtStoresTheDefaultWhereNothingIs)
{
    KeyValues root;
    // On a missing node, GetIntAt builds an array reaching the index, stores the default there and
    // leaves earlier elements at 0.
    EXPECT_EQ(root.GetIntAt("A", 1, 7), 7);
    EXPECT_EQ(root.CountOf("A"), 2);
    EXPECT_EQ(root.GetIntAt("A", 1, 8), 7);
    // Element 0 was created as 0, which counts as a stored value, so the default 8 is not used.
    EXPECT_EQ(root.GetIntAt("A", 0, 8), 0);

    root.SetInt("S", 3);
    EXPECT_EQ(root.GetIntAt("S", 0, 8), 3);
    EXPECT_EQ(root.TypeOf("S"), ValueType::Int);
    // Index 1 past a scalar grows it into an array and stores the default there; the read of index
    // 0 above kept the node an Int.
    EXPECT_EQ(root.GetIntAt("S", 1, 8), 8);
    EXPECT_EQ(root.Find("S")->IntAt(0), 3);
    EXPECT_EQ(root.Find("S")->IntAt(1), 8);

    root.SetString("T", "21");
    // A String is parsed on read here, as it is with GetInt.
    EXPECT_EQ(root.GetIntAt("T", 0, 8), 21);
}

TEST(KeyValuesValues, NullAndEmptyTextsDiffer)
{
    KeyValues root;
    root.SetString("Null", static_cast<const char*>(nullptr));
    root.SetString("Empty", "");
    EXPECT_EQ(root.TypeOf("Null"), ValueType::String);
    // StringOf returns the stored null rather than the default, since the node does hold a value.
    EXPECT_EQ(root.StringOf("Null", "d"), nullptr);
    EXPECT_STREQ(root.StringOf("Empty", "d"), "");
    EXPECT_EQ(root.GetString("Null", "d"), nullptr) << "a null text is a value";
    // Converting a null String to Int gives 0, not the default.
    EXPECT_EQ(root.GetInt("Null", 5), 0);
}

// ---------------------------------------------------------------------------------------
// The conversion table

enum class Target
{
    Int,
    Float,
    Ptr,
    String,
    WString
};

// A named way of giving a fresh node a value; the table below holds one for each stored type, plus
// a null String.
struct Source
{
    const char* name;
    void (*fill)(KeyValues&);
};

// Dispatches to the To method for the target; each one converts the node in place.
void Convert(KeyValues& node, Target target)
{
    switch (target)
    {
    case Target::Int:
        node.ToInt();
        break;
    case Target::Float:
        node.ToFloat();
        break;
    case Target::Ptr:
        node.ToPtr();
        break;
    case Target::String:
        node.ToString();
        break;
    case Target::WString:
        node.ToWString();
        break;
    }
}

// The value as one comparable text: type, count, elements or text ("null" for a null text).
std::string Show(const KeyValues& node)
{
    // The type name comes from ValueTypeName, so the expected texts in the table must match its
    // spelling.
    std::string text = Korvane::Collections::ValueTypeName(node.Type());
    switch (node.Type())
    {
    case ValueType::Int:
        return text + " " + std::to_string(node.IntValue());
    case ValueType::Float:
        // std::to_string prints floats with six decimals, which is why expected texts read like
        // -42.000000.
        return text + " " + std::to_string(node.FloatValue());
    case ValueType::Ptr:
        return text + (node.PtrValue() ? " set" : " null");
    case ValueType::IntArray:
    case ValueType::FloatArray:
    case ValueType::PtrArray:
        // Arrays list each element after the type name; FloatAt's -1 default is never reached
        // because i stays below Count.
        for (int i = 0; i < node.Count(); ++i)
            text += node.Type() == ValueType::IntArray ? " " + std::to_string(node.IntAt(i))
                    : node.Type() == ValueType::FloatArray
                        ? " " + std::to_string(node.FloatAt(i, -1))
                        : (node.PtrAt(i) ? " set" : " null");
        return text;
    case ValueType::String:
        return text + (node.StringValue() ? " '" + std::string(node.StringValue()) + "'" : " null");
    case ValueType::WString:
    {
        if (!node.WStringValue())
            return text + " null";
        const std::u16string wide = node.WStringValue();
        // Each UTF-16 unit is narrowed to one char, which is enough for the ASCII texts these
        // tests use.
        return text + " '" + std::string(wide.begin(), wide.end()) + "'";
    }
    default:
        return text;
    }
}

// A file-scope target, so the Ptr sources store a non-null address that outlives every node.
int pointee = 0;

// Each source writes through the empty path, which names the node itself; the array sources write
// index 1 before index 0, and the PtrArray source leaves slot 0 null.
const Source sources[] = {
    {"None", [](KeyValues&) {}},
    {"Int", [](KeyValues& n) { n.SetInt("", -42); }},
    {"Float", [](KeyValues& n) { n.SetFloat("", -2.7f); }},
    {"Ptr", [](KeyValues& n) { n.SetPtr("", &pointee); }},
    {"IntArray", [](KeyValues& n) { n.SetIntAt("", 1, 7), n.SetIntAt("", 0, -3); }},
    {"FloatArray", [](KeyValues& n) { n.SetFloatAt("", 1, 2.9f), n.SetFloatAt("", 0, -1.5f); }},
    {"PtrArray", [](KeyValues& n) { n.SetPtrAt("", 1, &pointee); }},
    {"String", [](KeyValues& n) { n.SetString("", "12,5.75"); }},
    {"WString", [](KeyValues& n) { n.SetWString("", u"-3.5e1"); }},
    {"null String", [](KeyValues& n) { n.SetString("", static_cast<const char*>(nullptr)); }},
};

// One row of the table: the source name, the conversion, and the Show text expected afterwards.
struct ConversionCase
{
    const char* source;
    Target target;
    const char* expected;
};

TEST(KeyValuesConversions, FollowTheTable)
{
    // Notable rows: an array converted to another array type keeps its length and converts each
    // element, while an array converted to a narrow or wide text becomes a fixed marker text;
    // Float to Int truncates toward zero, so -2.7 gives -2 and 2.9 gives 2; None becomes that
    // type's zero or null; the String 12,5.75 read as a Float gives 12.
    const ConversionCase cases[] = {
        {"None", Target::Int, "Int 0"},
        {"None", Target::Float, "Float 0.000000"},
        {"None", Target::Ptr, "Ptr null"},
        {"None", Target::String, "String null"},
        {"None", Target::WString, "WString null"},
        {"Int", Target::Int, "Int -42"},
        {"Int", Target::Float, "Float -42.000000"},
        {"Int", Target::Ptr, "Ptr null"},
        {"Int", Target::String, "String '-42'"},
        {"Int", Target::WString, "WString '-42'"},
        {"Float", Target::Int, "Int -2"},
        {"Float", Target::Ptr, "Ptr null"},
        {"Float", Target::String, "String '-2.7'"},
        {"Float", Target::WString, "WString '-2.7'"},
        {"Ptr", Target::Int, "Int 14408667"},
        {"Ptr", Target::Float, "Float 0.000000"},
        {"Ptr", Target::Ptr, "Ptr set"},
        {"Ptr", Target::String, "String null"},
        {"Ptr", Target::WString, "WString null"},
        {"IntArray", Target::Int, "IntArray -3 7"},
        {"IntArray", Target::Float, "FloatArray -3.000000 7.000000"},
        {"IntArray", Target::Ptr, "PtrArray null null"},
        {"IntArray", Target::String, "String '[Int Array]'"},
        {"IntArray", Target::WString, "WString '[Int Array]'"},
        {"FloatArray", Target::Int, "IntArray -1 2"},
        {"FloatArray", Target::Float, "FloatArray -1.500000 2.900000"},
        {"FloatArray", Target::Ptr, "PtrArray null null"},
        {"FloatArray", Target::String, "String '[Float Array]'"},
        {"FloatArray", Target::WString, "WString '[Float Array]'"},
        {"PtrArray", Target::Int, "IntArray 14408667 14408667"},
        {"PtrArray", Target::Float, "FloatArray 0.000000 0.000000"},
        {"PtrArray", Target::Ptr, "PtrArray null set"},
        {"PtrArray", Target::String, "String null"},
        {"PtrArray", Target::WString, "WString null"},
        {"String", Target::Int, "Int 1205075"},
        {"String", Target::Float, "Float 12.000000"},
        {"String", Target::Ptr, "Ptr null"},
        {"String", Target::WString, "WString '12,5.75'"},
        {"WString", Target::Int, "Int -30501"},
        {"WString", Target::Float, "Float -35.000000"},
        {"WString", Target::Ptr, "Ptr null"},
        {"WString", Target::String, "String '-3.5e1'"},
        {"null String", Target::Int, "Int 0"},
        {"null String", Target::Float, "Float 0.000000"},
        {"null String", Target::WString, "WString null"},
    };
    // Each case starts from a fresh node, so no conversion sees the result of another.
    for (const ConversionCase& c : cases)
    {
        const Source* source = nullptr;
        // The last source with a matching name wins; a misspelt name leaves source null, and the
        // assertion below stops the test.
        for (const Source& candidate : sources)
            if (std::string(candidate.name) == c.source)
                source = &candidate;
        ASSERT_NE(source, nullptr) << c.source;
        KeyValues node("Node");
        source->fill(node);
        Convert(node, c.target);
        EXPECT_EQ(Show(node), c.expected) << c.source << " converted to target " << int(c.target);
    }
}

TEST(KeyValuesConversions, FloatToIntTruncatesAndSaturates)
{
    const struct
    {
        float value;
        std::int32_t expected;
    } cases[] = {{-2.7f, -2},
                 {2.7f, 2},
                 {1e10f, 2147483647},
                 {-1e10f, -2147483647 - 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    // Values beyond the int32 range clamp to its limits and NaN gives 0, so a huge float does not
    // wrap around.
    for (const auto& c : cases)
    {
        KeyValues node("F");
        node.SetFloat("", c.value);
        EXPECT_EQ(node.GetInt("", 0), c.expected) << c.value;
    }
}

// ---------------------------------------------------------------------------------------
// Tree operations

TEST(KeyValuesTree, CloneAndCopyValueAreDeep)
{
    KeyValues root("Root");
    root.SetIntAt("A", 1, 5);
    root.SetWString("B/C", u"text");
    root.SetString("B/D", "narrow");
    // Clone copies the whole subtree and detaches the copy, so the clone has no parent.
    Tree copy(root.Clone());
    EXPECT_TRUE(copy->Equals(root));
    EXPECT_EQ(copy->Parent(), nullptr);

    root.SetIntAt("A", 0, 9);
    root.SetWString("B/C", u"changed");
    // Changes to the original after cloning do not show in the copy, so arrays and texts were
    // copied rather than shared.
    EXPECT_EQ(copy->Find("A")->IntAt(0), 0);
    EXPECT_EQ(std::u16string(copy->WStringOf("B/C", u"")), u"text");
    EXPECT_EQ(copy->FirstChild()->Name(), "A") << "children keep their order";

    KeyValues target("T");
    target.CopyValue(*root.Find("A"));
    EXPECT_EQ(target.Type(), ValueType::IntArray);
    EXPECT_EQ(target.Count(), 2);
    root.SetIntAt("A", 1, 0);
    EXPECT_EQ(target.IntAt(1), 5);
    // Copying a node's value onto itself leaves the value intact.
    target.CopyValue(target);
    EXPECT_EQ(target.IntAt(1), 5);
}

TEST(KeyValuesTree, MergeAddsMissingChildrenAndOverwritesValues)
{
    Tree destination(
        KeyValues::ParseText(u"Root { Keep: 1; Shared { X: old; OnlyHere: 3 } }", true));
    Tree source(KeyValues::ParseText(u"Root { Shared { X: new; Added: 4 }; New: 5 }", true));
    // Giving the destination root a value lets the test see how Merge treats a root value with and
    // without overwrite.
    destination->SetInt("", 99);

    Tree noOverwrite(destination->Clone());
    // Without overwrite, existing values stay and only missing children such as Added are copied
    // in.
    noOverwrite->Merge(*source, false);
    EXPECT_EQ(std::u16string(noOverwrite->WStringOf("Shared/X", u"")), u"old");
    EXPECT_EQ(std::u16string(noOverwrite->WStringOf("Shared/Added", u"")), u"4");
    EXPECT_EQ(noOverwrite->IntOf("", 0), 99);

    destination->Merge(*source, true);
    EXPECT_EQ(std::u16string(destination->WStringOf("Shared/X", u"")), u"new");
    EXPECT_EQ(std::u16string(destination->WStringOf("Shared/OnlyHere", u"")), u"3");
    EXPECT_EQ(std::u16string(destination->WStringOf("Keep", u"")), u"1");
    EXPECT_EQ(std::u16string(destination->WStringOf("New", u"")), u"5");
    // Shared children keep the destination's order, with X still first.
    EXPECT_EQ(destination->Find("Shared")->FirstChild()->Name(), "X");
    // The source root holds no value, so the destination root's value is cleared.
    EXPECT_EQ(destination->TypeOf(""), ValueType::None);
    // The merged children are copies.
    source->SetInt("New", 6);
    EXPECT_EQ(destination->TypeOf("New"), ValueType::WString);
}

TEST(KeyValuesTree, EqualsComparesValuesNamesAndChildrenByName)
{
    auto make = [](const char16_t* text) { return Tree(KeyValues::ParseText(text, true)); };
    EXPECT_TRUE(make(u"a: 1; b { c: x }")->Equals(*make(u"b { c: x }; a: 1")))
        << "children are matched by name, not position";
    EXPECT_FALSE(make(u"a: 1; b { c: x }")->Equals(*make(u"a: 1; b { c: y }")));
    // An extra child on either side makes the trees differ, so Equals checks both directions.
    EXPECT_FALSE(make(u"a: 1; b { c: x }")->Equals(*make(u"a: 1")));
    EXPECT_FALSE(make(u"a: 1")->Equals(*make(u"a: 1; b: 2")));
    // Names compare case-sensitively.
    EXPECT_FALSE(make(u"a: 1")->Equals(*make(u"A: 1")));

    KeyValues nullA("N"), nullB("N"), empty("N");
    nullA.SetString("", static_cast<const char*>(nullptr));
    nullB.SetString("", static_cast<const char*>(nullptr));
    empty.SetString("", "");
    EXPECT_TRUE(nullA.Equals(nullB));
    EXPECT_FALSE(nullA.Equals(empty));
    EXPECT_FALSE(KeyValues("A").Equals(KeyValues("B")));

    KeyValues intNode("V", 1), floatNode("V");
    floatNode.SetFloat("", 1.0f);
    EXPECT_FALSE(intNode.Equals(floatNode)) << "types must match";
    KeyValues zero("Z"), negativeZero("Z");
    zero.SetFloat("", 0.0f);
    negativeZero.SetFloat("", -0.0f);
    EXPECT_TRUE(zero.Equals(negativeZero)) << "floats compare numerically";

    KeyValues shortArray("A"), longArray("A");
    shortArray.SetIntAt("", 0, 1);
    longArray.SetIntAt("", 1, 0);
    longArray.SetIntAt("", 0, 1);
    // Arrays of different lengths differ even when the shared elements match and the extra element
    // is 0.
    EXPECT_FALSE(shortArray.Equals(longArray));
}

// ---------------------------------------------------------------------------------------
// Text notation

TEST(KeyValuesParseText, BuildsTreesOfWideTexts)
{
    Tree root(KeyValues::ParseText(u"a: 1; b { c: x }", true));
    ASSERT_NE(root, nullptr);
    // With the top flag, several entries are wrapped in a root named String that holds no value.
    EXPECT_EQ(root->Name(), "String");
    EXPECT_EQ(root->TypeOf(""), ValueType::None);
    EXPECT_EQ(root->TypeOf("a"), ValueType::WString);
    EXPECT_EQ(std::u16string(root->WStringOf("a", u"")), u"1");
    // A group entry holds no value of its own, only children.
    EXPECT_EQ(root->TypeOf("b"), ValueType::None);
    EXPECT_EQ(std::u16string(root->WStringOf("b/c", u"")), u"x");
    EXPECT_EQ(root->FirstChild()->NextSibling()->NextSibling(), nullptr);

    // A leading byte order mark is skipped; names and values lose outer whitespace but keep inner
    // spaces; an entry with nothing after the colon holds no value.
    Tree spaced(
        KeyValues::ParseText(u"\uFEFF  name with spaces :\t two  words \n; flag: ; g { }", true));
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(std::u16string(spaced->WStringOf("name with spaces", u"")), u"two  words");
    EXPECT_EQ(spaced->TypeOf("flag"), ValueType::None);
    ASSERT_NE(spaced->Find("g"), nullptr);
    EXPECT_EQ(spaced->Find("g")->FirstChild(), nullptr);

    Tree nested(KeyValues::ParseText(u"outer { inner { deep: 3 }; after: 4 }; next: 5", true));
    EXPECT_EQ(std::u16string(nested->WStringOf("outer/inner/deep", u"")), u"3");
    EXPECT_EQ(std::u16string(nested->WStringOf("outer/after", u"")), u"4");
    EXPECT_EQ(std::u16string(nested->WStringOf("next", u"")), u"5");

    // An empty group followed by more entries stays empty.
    Tree emptyGroup(KeyValues::ParseText(u"g { }; h: 2", true));
    ASSERT_NE(emptyGroup->Find("g"), nullptr);
    EXPECT_EQ(emptyGroup->Find("g")->FirstChild(), nullptr);
    EXPECT_EQ(std::u16string(emptyGroup->WStringOf("h", u"")), u"2");

    // A value and a group on one entry.
    Tree both(KeyValues::ParseText(u"n: 2 { c: 3 };", true));
    // The single entry closed by a semicolon becomes the root itself, holding both the value 2 and
    // the child c.
    EXPECT_EQ(std::u16string(both->WStringValue()), u"2");
    EXPECT_EQ(std::u16string(both->WStringOf("c", u"")), u"3");
}

// How the top level decides between a "String" root and the first entry itself.
TEST(KeyValuesParseText, TopLevelShape)
{
    const struct
    {
        const char16_t* text;
        const char* rootName; // null: no node at all
        int children;
    } cases[] = {
        {u"a: 1", "String", 1},        // ends right after the value
        {u"a: 1;", "a", 0},            // one entry closed by a semicolon
        {u"a: 1;  ", "a", 0},          // ... also with whitespace after it
        {u"a: 1; b: 2", "String", 2},  // several entries
        {u"a: 1; b: 2;", "String", 2}, //
        {u"g { x: 1; y: 2 }", "g", 2}, // a single group
        {u"g { x: 1 };", "g", 1},      //
        {u"g { x: 1 }; h: 2", "String", 2},
        {u"", nullptr, 0},
        {u"   ", nullptr, 0},
        {u"no separator", nullptr, 0},
        {u"g { x: 1 } stray", nullptr, 0}, // a character that cannot follow an entry
        {u"g { x: 1", "g", 1},             // an unclosed group ends with the text
        {u"a:", "String", 1},
    };
    for (const auto& c : cases)
    {
        Tree result(KeyValues::ParseText(c.text, true));
        const std::u16string text = c.text;
        const std::string shown(text.begin(), text.end());
        // A null rootName means ParseText must fail and return no node.
        if (!c.rootName)
        {
            EXPECT_EQ(result, nullptr) << shown;
            continue;
        }
        ASSERT_NE(result, nullptr) << shown;
        EXPECT_EQ(result->Name(), c.rootName) << shown;
        int children = 0;
        for (KeyValues* child = result->FirstChild(); child; child = child->NextSibling())
            ++children;
        EXPECT_EQ(children, c.children) << shown;
        // With the top flag, the returned root has no siblings.
        EXPECT_EQ(result->NextSibling(), nullptr) << shown;
    }
}

TEST(KeyValuesParseText, WithoutTopReturnsTheChainOfEntries)
{
    Tree first(KeyValues::ParseText(u"a: 1; b: 2; c { d: 3 }", false));
    ASSERT_NE(first, nullptr);
    // With the top flag false there is no wrapper: the head is the first entry, the others hang
    // off it as siblings, and none has a parent.
    EXPECT_EQ(first->Name(), "a");
    ASSERT_NE(first->NextSibling(), nullptr);
    EXPECT_EQ(first->NextSibling()->Name(), "b");
    EXPECT_EQ(first->NextSibling()->NextSibling()->Name(), "c");
    EXPECT_EQ(first->Parent(), nullptr);
    // Deleting the head frees the chain (checked by the sanitizer builds).
}

TEST(KeyValuesParseText, ValuesAreConvertedOnRead)
{
    Tree root(KeyValues::ParseText(u"Width: 640; Scale: 0.5; Colour: 0xFF00FF00", true));
    EXPECT_EQ(root->GetInt("Width", 0), 640);
    // Parsed values are wide texts; GetFloat and GetInt convert them in place.
    EXPECT_EQ(root->GetFloat("Scale", 0.0f), 0.5f);
    // The hexadecimal text reads as the int with the same 32 bits, which the unsigned cast shows.
    EXPECT_EQ(static_cast<std::uint32_t>(root->GetInt("Colour", 0)), 0xFF00FF00u);
}

TEST(Bitmap, HoldsRowsOfElements)
{
    Korvane::Collections::TypeBitmap<unsigned int> image(3, 2);
    // Stride is width times element size: 3 unsigned ints of 4 bytes give 12, and two rows give 24
    // bytes.
    EXPECT_EQ(image.Stride(), 12);
    EXPECT_EQ(image.SizeInBytes(), 24u);
    EXPECT_EQ(image.At(2, 1), 0u);
    image.At(2, 1) = 0xFF102030u;
    image.At(0, 1) = 7;
    EXPECT_EQ(image.Row(1)[2], 0xFF102030u);
    // Rows are stored back to back, so element (0, 1) is the fourth unsigned int of the buffer.
    EXPECT_EQ(reinterpret_cast<unsigned int*>(image.Data())[3], 7u);

    Korvane::Collections::Bitmap bytes(5, 4, 3);
    // The third argument multiplies the width: 5 × 3 gives a stride of 15, and row 3 starts 3 × 15
    // = 45 bytes in.
    EXPECT_EQ(bytes.Stride(), 15);
    EXPECT_EQ(bytes.Row(3) - bytes.Data(), 45);
    Korvane::Collections::Bitmap negative(-2, 4, 3);
    // A negative width is stored as 0, which leaves an empty buffer.
    EXPECT_EQ(negative.Width(), 0);
    EXPECT_EQ(negative.SizeInBytes(), 0u);
}

} // namespace
