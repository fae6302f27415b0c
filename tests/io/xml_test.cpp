// XML documents: reading (encodings, escapes, text runs and comments, malformed input),
// writing, and the node operations.

#include "IoTestSupport.h"
#include "io/Exception.h"
#include "io/TextReader.h"
#include "io/TextWriter.h"
#include "io/VirtualFileMan.h"
#include "io/XmlAttribute.h"
#include "io/XmlDocument.h"
#include "io/XmlParser.h"

#include <functional>
#include <thread>

namespace Korvane::Tests
{
namespace
{

using IO::OpenFlags;
using IO::XmlDocument;
using IO::XmlNode;

// Fixture that passes raw bytes through files opened with the `files` member. Load writes the
// bytes to doc.xml and parses them. Save writes a document to saved.xml and returns the bytes
// written. Failure loads bytes that must not parse and collects the chain of error messages.
// Describe flattens a node list into a short string that the tests compare.
class XmlTest : public ScratchFolder
{
protected:
    // The XmlDocument is built while the opened file is still alive. The file handle is released
    // when Load returns, yet every test keeps using the document, so parsing finishes inside the
    // constructor.
    std::unique_ptr<XmlDocument> Load(const std::string& bytes)
    {
        // Each call overwrites the same doc.xml, so that path is what the outermost failure
        // message names.
        WriteHostFile("doc.xml", bytes);
        auto file = files.Open(u"doc.xml", OpenFlags::Read);
        return std::make_unique<XmlDocument>(*file);
    }

    // The inner scope destroys the writer and the file before ReadHostFile runs. The explicit
    // Flush pushes the written text to the host file first, so the read sees every byte.
    std::string Save(const XmlDocument& document)
    {
        {
            auto file = files.Open(u"saved.xml", OpenFlags::Write | OpenFlags::Create);
            IO::TextWriter writer(*file);
            document.Save(writer);
            file->Flush();
        }
        return ReadHostFile("saved.xml");
    }

    // Loads `bytes` expecting a failure; returns the chain of messages under the outermost,
    // which names the file.
    std::vector<std::string> Failure(const std::string& bytes)
    {
        // An empty result means either that the load wrongly succeeded (reported by ADD_FAILURE)
        // or that the exception had no inner links.
        std::vector<std::string> messages;
        try
        {
            Load(bytes);
            // Reached only when Load did not throw. The failure is recorded without stopping the
            // test, and the empty vector is returned.
            ADD_FAILURE() << "loaded: " << bytes;
        }
        catch (Debug::Exception* thrown)
        {
            // Exceptions are thrown as pointers. Owning the pointer here deletes it when the catch
            // block ends, after its chain has been read.
            std::unique_ptr<Debug::Exception> owned(thrown);
            // Every load failure names the file in its outermost message, so only the messages
            // below it differ between cases.
            EXPECT_EQ(Utf8(thrown->GetMessage()), "Cannot read XML file \u00AB./doc.xml\u00BB");
            // Walks the Inner links until one is null. The outermost message is not collected, so
            // it never appears in the returned chain.
            for (Debug::Exception* link = thrown->Inner(); link; link = link->Inner())
                messages.push_back(Utf8(link->GetMessage()));
        }
        return messages;
    }

    // Renders a sibling list and recurses into children. Each node is written as its name, then "
    // k=[value]" for each attribute, "{text}" when it has text, "(children)" when it has any, and
    // a comma before the next sibling. For example, "a(Text{  hello },b,Text{ world })".
    static std::string Describe(const XmlNode* node)
    {
        std::string text;
        for (; node; node = node->GetNext())
        {
            text += Utf8(node->GetName());
            for (auto* attribute = node->GetFirstAttribute(); attribute;
                 attribute = attribute->GetNext())
                text += " " + Utf8(attribute->GetName()) + "=[" + Utf8(attribute->GetValue()) + "]";
            // GetText returns a pointer that is null when the node has no text, so element nodes
            // print no braces.
            if (node->GetText())
                text += "{" + Utf8(*node->GetText()) + "}";
            if (node->GetFirstChild())
                text += "(" + Describe(node->GetFirstChild()) + ")";
            if (node->GetNext())
                text += ",";
        }
        return text;
    }

    // Opens paths relative to the scratch folder. Loaded documents report the path as "./doc.xml".
    Core::VirtualFileMan files;
};

// The declaration Save writes, CRLF included, so saved output can be compared as Declaration plus
// the tree.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

TEST_F(XmlTest, EncodingFollowsTheByteOrderMarkOrTheExactDeclaration)
{
    // Each case has one attribute `v` holding the same bytes, and shows which decoding wins. A
    // byte order mark overrides the declared "latin". Only the exact lowercase "utf-8" selects
    // UTF-8, so "UTF-8" reads each byte as its own character and gives two characters. No encoding
    // at all also reads one byte per character.
    const struct
    {
        std::string bytes;
        std::u16string expected;
    } examples[] = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"latin\"?>\n<a v=\"\xC3\xA9\"/>", u"\u00E9"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a v=\"\xC3\xA9\"/>", u"\u00E9"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a v=\"\xC3\xA9\"/>", u"\u00C3\u00A9"},
        {"<?xml version=\"1.0\"?>\r\n<a v=\"\xE9\"/>", u"\u00E9"},
    };
    for (const auto& example : examples)
    {
        auto document = Load(example.bytes);
        ASSERT_NE(document->GetRoot(), nullptr);
        // GetAttribute returns a pointer to the value. It is dereferenced here because the
        // attribute exists in every case.
        EXPECT_EQ(Utf8(*document->GetRoot()->GetAttribute(u"v")), Utf8(example.expected))
            << example.bytes;
    }

    // Values long enough for the wide ASCII runs of the decoder, with the multi-byte
    // (or high one-byte) characters at every place within a run.
    for (std::size_t before = 0; before < 20; ++before)
    {
        // Moves the first non-ASCII character through positions 0 to 19 of the value. A second one
        // follows after 17 plain characters, so both land at every offset inside a run.
        const std::string ascii(before, 'a');
        auto utf8 = Load(Declaration + "<a v=\"" + ascii + "\xC3\xA9" + std::string(17, 'b') +
                         "\xE2\x82\xAC\"/>");
        EXPECT_EQ(*utf8->GetRoot()->GetAttribute(u"v"),
                  Strings::Widen(ascii) + u"\u00E9" + std::u16string(17, u'b') + u"\u20AC")
            << before;
        // The same layout without an encoding, where a single high byte stands for one character
        // and both the first and the last high byte are decoded.
        auto oneByte = Load("<?xml version=\"1.0\"?>\n<a v=\"" + ascii + "\xE9" +
                            std::string(17, 'b') + "\xFF\"/>");
        EXPECT_EQ(*oneByte->GetRoot()->GetAttribute(u"v"),
                  Strings::Widen(ascii) + u"\u00E9" + std::u16string(17, u'b') + u"\u00FF")
            << before;
    }

    // GetDeclaration yields the declaration node, whose value is the version text.
    auto document = Load(examples[1].bytes);
    EXPECT_EQ(Utf8(document->GetDeclaration()->GetValue()), "1.0");
    EXPECT_EQ(document->GetPath(), u"./doc.xml");
}

TEST_F(XmlTest, AttributeValuesDecodeEntitiesAndBackslashEscapes)
{
    // Attribute `x` uses spaces around '=' and single quotes. `y` mixes decimal, named and
    // both-case "&#x" references. `z` holds backslash escapes, where an unknown escape such as \q
    // yields the letter itself, plus the "0x" hexadecimal form &#0x42;. `q` shows that a backslash
    // before an entity still yields its character, while a backslash before a lone '&' keeps it
    // literal.
    auto document =
        Load(Declaration +
             "<a x = 'It&apos;s' y=\"&#65;&lt;&#x27;&#X4a;\" z=\"\\n\\t\\\"\\'\\#\\q&#0x42;&amp;&gt;&quot;\""
             " data-set:one=\"1\" q=\"\\&quot;in\\&quot;\\&x\"/>");
    const XmlNode* a = document->GetRoot();
    EXPECT_EQ(Utf8(*a->GetAttribute(u"x")), "It's");
    EXPECT_EQ(Utf8(*a->GetAttribute(u"y")), "A<'J"); // decimal and hexadecimal references
    EXPECT_EQ(Utf8(*a->GetAttribute(u"z")), "\n\t\"'#qB&>\"");
    EXPECT_EQ(Utf8(*a->GetAttribute(u"data-set:one")), "1");
    EXPECT_EQ(Utf8(*a->GetAttribute(u"q")), "\"in\"&x");
    // Attribute lookup is case-sensitive: "X" is not found although "x" exists.
    EXPECT_EQ(a->GetAttribute(u"X"), nullptr);
}

TEST_F(XmlTest, HexadecimalCharacterReferencesInXmlsOwnFormAreDecoded)
{
    // Dictionary texts write apostrophes as "&#x27;"; read as a decimal numeral the
    // "x" left nothing but a 0 in the text.
    auto document = Load(Declaration + "<a x=\"baker&#x27;s\" y=\"&#X4A;&#x1F600;&#128512;\"/>");
    const XmlNode* a = document->GetRoot();
    EXPECT_EQ(Utf8(*a->GetAttribute(u"x")), "baker's");
    // The five-digit hexadecimal and the decimal reference produce the same UTF-16 surrogate pair,
    // so both encode to the same four UTF-8 bytes.
    EXPECT_EQ(Utf8(*a->GetAttribute(u"y")), "J\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << "beyond 16 bits: a surrogate pair";
}

TEST_F(XmlTest, TextRunsAndCommentsBecomeNodes)
{
    // Text runs keep their surrounding spaces verbatim and become nodes named "Text", placed
    // between their element siblings.
    auto mixed = Load(Declaration + "<a>  hello <b/> world </a>");
    EXPECT_EQ(Describe(mixed->GetRoot()), "a(Text{  hello },b,Text{ world })");
    // Children loaded from a file point back to their parent.
    EXPECT_EQ(mixed->GetRoot()->GetFirstChild()->GetParent(), mixed->GetRoot());

    // GetRoot returns the first top-level node. Here that is the comment, with the element as its
    // next sibling.
    auto commented = Load(Declaration + "<!-- note --><a/>");
    EXPECT_EQ(Describe(commented->GetRoot()), "Comment{ note },a");

    // Runs made only of whitespace between elements produce no Text nodes, unlike the spaced words
    // in `mixed`.
    auto spaced = Load(Declaration + "\r\n<r>\r\n\t<x k=\"1\">\r\n\t\t<y/>\r\n\t</x>\r\n</r>\r\n");
    EXPECT_EQ(Describe(spaced->GetRoot()), "r(x k=[1](y))");
}

TEST_F(XmlTest, MalformedInputFailsWithTheEngineTexts)
{
    // Every element-level failure is wrapped in this message, placed just below the file message.
    const std::string wrapper = "Could not create XML element from string.";
    const struct
    {
        std::string content;
        std::vector<std::string> chain;
    } examples[] = {
        {"<a></b>", {wrapper, "Malformed string: \n <<\n<a></b>\n >>"}},
        {"<a>", {wrapper, "Malformed string: \n <<\n<a>\n >>"}},
        {"<a><!-- open", {wrapper, "Malformed string: \n <<\n<!-- open\n >>"}},
        {"<a>text", {wrapper, "Malformed string: \n <<\ntext\n >>"}},
        {"<a x=\"1\" 2y=\"3\"/>", {wrapper, "Malformed string: \n <<\n<a x=\"1\" 2y=\"3\"/>\n >>"}},
        {"<a></a >", {wrapper, "Malformed string: \n <<\n<a></a >\n >>"}},
        // The text ends at a NUL unit, and so does the window.
        {std::string("<a>\0</a>", 8), {wrapper, "Malformed string: \n <<\n<a>\n >>"}},
        {"<a x=1/>", {wrapper, "Could not create XML-Attribute from string.", "Malformed string."}},
        {"<a x=\"&bad;\"/>",
         {wrapper, "Could not create XML-Attribute from string.", "Malformed string."}},
        {"<a x=\"open/>",
         {wrapper, "Could not create XML-Attribute from string.", "Malformed string."}},
        {"<a x", {wrapper, "Could not create XML-Attribute from string.", "Malformed string."}},
        // The window shows the text as written, though values before the failure were
        // decoded in place.
        {"<a x=\"&amp;\\n\" y='&#65;'></b>",
         {wrapper, "Malformed string: \n <<\n<a x=\"&amp;\\n\" y='&#65;'></b>\n >>"}},
        // The window shows up to 50 characters from 25 before the failure.
        {"<long>" + std::string(40, 'z') + "</wrong>",
         {wrapper, "Malformed string: \n <<\n" + std::string(25, 'z') + "</wrong>\n >>"}},
    };
    // Each case starts with a valid declaration, so the failure comes from the element text.
    for (const auto& example : examples)
        EXPECT_EQ(Failure(Declaration + example.content), example.chain) << example.content;

    // Without a declaration the chain holds a single message and no element wrapper.
    EXPECT_EQ(Failure("<root/>"),
              std::vector<std::string>{"XML File does not start with '<?xml ... ?>' element."});
    // A declaration with nothing after it fails as an early end of file, not as malformed text.
    EXPECT_EQ(Failure("<?xml version=\"1.0\"?>\n"),
              std::vector<std::string>{"Reading beyond end of file."});
    // A multi-byte sequence cut off at the end of the file also reports reading beyond the end.
    EXPECT_EQ(Failure("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a v=\"\xE2\x82"),
              std::vector<std::string>{"Reading beyond end of file."});
}

TEST_F(XmlTest, LongSiblingListsParseAndDeepNestingFailsCleanly)
{
    std::string many = Declaration + "<list>";
    // Builds 200000 empty siblings, each with a distinct numbered attribute.
    for (int i = 0; i < 200000; ++i)
        many += "<item n=\"" + std::to_string(i) + "\"/>";
    many += "</list>";
    auto document = Load(many);
    int count = 0;
    // Counts the children by walking GetNext from the first one, so the count checks that no
    // sibling link is lost.
    for (const XmlNode* item = document->GetRoot()->GetFirstChild(); item; item = item->GetNext())
        ++count;
    EXPECT_EQ(count, 200000);

    std::string deep = Declaration;
    // Opens 100000 elements without closing any. The parse reports the nesting error below the
    // element wrapper instead of the unclosed-tag window.
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    EXPECT_EQ(Failure(deep), (std::vector<std::string>{"Could not create XML element from string.",
                                                       "XML elements nested too deeply."}));
}

TEST_F(XmlTest, SavedTreesReloadTheSame)
{
    // The constructor names the root element, which GetRoot then returns.
    XmlDocument document(u"Profile");
    XmlNode* settings = document.GetRoot()->AddChild(u"Settings");
    settings->SetAttribute(u"Type", u"None");
    XmlNode* value = settings->AddChild(u"Value");
    value->SetAttribute(u"text", u"caf\u00E9 \u20AC <&> \"quoted\" 'single'");
    value->SetAttribute(u"path", u"C:\\new");
    // AddChild returns the new child, so its attribute can be set in one expression.
    document.GetRoot()->AddChild(u"Meta")->SetAttribute(u"Name", u"Anna");

    std::string bytes = Save(document);
    // Save indents with one tab per level and ends lines with CRLF. It closes childless elements
    // with "/>" and keeps attributes in the order they were set. It writes <, &, >, the double
    // quote and the apostrophe as entities, and non-ASCII characters as UTF-8 bytes, while the
    // backslash is written unchanged.
    EXPECT_EQ(bytes,
              Declaration +
                  "<Profile>\r\n\t<Settings Type=\"None\">\r\n"
                  "\t\t<Value text=\"caf\xC3\xA9 \xE2\x82\xAC &lt;&amp;&gt; &quot;quoted&quot; "
                  "&apos;single&apos;\" path=\"C:\\new\"/>\r\n"
                  "\t</Settings>\r\n\t<Meta Name=\"Anna\"/>\r\n</Profile>\r\n");

    auto reloaded = Load(bytes);
    EXPECT_EQ(Describe(reloaded->GetRoot()), "Profile(Settings Type=[None](Value text=[caf\xC3\xA9 "
                                             "\xE2\x82\xAC <&> \"quoted\" 'single'] "
                                             "path=[C:\new]),Meta Name=[Anna])");
}

TEST_F(XmlTest, TextRunsAndCommentsSurviveSaving)
{
    const std::string original =
        Declaration + "<!-- header --><page><title>  Hello <b>bold</b> world </title><!-- inner -->"
                      "<empty/></page>";
    auto document = Load(original);
    // One load and save turns the comments, text runs and nested elements into the saved layout.
    std::string first = Save(*document);
    auto reloaded = Load(first);
    // Reloading the saved text gives the same tree as the first load.
    EXPECT_EQ(Describe(reloaded->GetRoot()), Describe(document->GetRoot()));
    EXPECT_EQ(Describe(reloaded->GetRoot()),
              "Comment{ header },page(title(Text{  Hello },b(Text{bold}),Text{ world }),"
              "Comment{ inner },empty)");
    // A second save reproduces the first byte for byte, so saving is stable after one round trip.
    EXPECT_EQ(Save(*reloaded), first);
}

// A loaded tree borrows its strings from the document's buffer and lives in the
// document's storage; edits, removals and copies must own what they keep.
TEST_F(XmlTest, LoadedTreesCanBeEditedAndCopiedOut)
{
    auto document = Load(Declaration + "<r a=\"&lt;one&gt;\" b=\"two\"><x k=\"1\">text</x>"
                                       "<y/><z><deep v=\"3\"/></z></r>");
    XmlNode* root = document->GetRoot();
    // The entity in `a` is decoded, so the value differs from the text held in the buffer.
    const std::u16string* first = root->GetAttribute(u"a");
    EXPECT_EQ(*first, u"<one>");
    // A second call returns the same pointer, because the decoded copy is made once and then kept.
    EXPECT_EQ(root->GetAttribute(u"a"), first); // copied once, then kept
    // GetAttributeView returns a pointer to a view, and null for a missing name.
    EXPECT_EQ(*root->GetAttributeView(u"b"), u"two");
    EXPECT_EQ(root->GetAttributeView(u"c"), nullptr);

    // Passing false to FindPath only searches and never creates.
    XmlNode* x = root->FindPath(u"x", false);
    XmlNode* text = x->GetFirstChild();
    EXPECT_EQ(*text->GetText(), u"text");
    text->SetText(u"changed");
    x->SetName(u"renamed");
    x->SetAttribute(u"k", u"2");
    x->SetAttribute(u"added", u"new");
    root->RemoveChild(root->FindPath(u"y", false));
    XmlNode* z = root->FindPath(u"z", false);
    // Detach unlinks z without deleting it, so the test deletes it afterwards.
    root->Detach(z);
    // The clone is taken before the delete and after the edits, and must hold its own copy of z's
    // subtree.
    std::unique_ptr<XmlNode> copy(z->Clone());
    delete z; // a loaded node: releases what it owns, its memory stays with the document
    root->AppendChild(new XmlNode(u"heap"));
    root->AddChild(u"added")->SetText(u"added text");

    EXPECT_EQ(Describe(root), "r a=[<one>] b=[two](renamed k=[2] added=[new](Text{changed}),heap,"
                              "added{added text})");
    // The renamed element holds a single Text child, which Save writes between its tags on one
    // line.
    EXPECT_EQ(Save(*document), Declaration +
                                   "<r a=\"&lt;one&gt;\" b=\"two\">\r\n"
                                   "\t<renamed k=\"2\" added=\"new\">changed</renamed>\r\n"
                                   "\t<heap/>\r\n\t<added/>\r\n</r>\r\n");
    // Destroying the document first shows that the clone still reads correctly without the
    // document's buffer and storage.
    document.reset();
    EXPECT_EQ(Describe(copy.get()), "z(deep v=[3])");
}

TEST_F(XmlTest, FirstReadsFromSeveralThreadsShareOneCopy)
{
    std::string items;
    for (int i = 0; i < 500; ++i)
        items +=
            "<i v=\"value number " + std::to_string(i) + "\">text " + std::to_string(i) + "</i>";
    auto document = Load(Declaration + "<r>" + items + "</r>");
    // Collects pointers, not values, so the two threads can be compared by identity.
    auto readAll = [&]
    {
        std::vector<const std::u16string*> seen;
        for (const XmlNode* item = document->GetRoot()->GetFirstChild(); item;
             item = item->GetNext())
        {
            seen.push_back(item->GetAttribute(u"v"));
            seen.push_back(item->GetFirstChild()->GetText());
        }
        return seen;
    };
    std::vector<const std::u16string*> other;
    // Runs alongside the main thread's readAll, so both make their first reads of each value at
    // the same time.
    std::thread reader([&] { other = readAll(); });
    std::vector<const std::u16string*> mine = readAll();
    reader.join();
    // Equal pointers show that both threads received the same single copy of each string.
    EXPECT_EQ(mine, other);
    // Each item adds two entries, its attribute and then its text, so item 499 sits at index 998
    // for the attribute and 999 for the text.
    EXPECT_EQ(*mine[998], u"value number 499");
    EXPECT_EQ(*mine[999], u"text 499");
}

TEST(XmlParser, ParsesACopyIntoNodesTheCallerOwns)
{
    const std::u16string text = u"<a v=\"&amp;x\\n\"><b/></a><c/>";
    IO::XmlParser parser(text);
    // ParseNodes returns the head of a sibling list, here `a` followed by `c`. DeleteList is the
    // deleter because a single delete would not cover the siblings.
    std::unique_ptr<XmlNode, void (*)(XmlNode*)> nodes(parser.ParseNodes(), XmlNode::DeleteList);
    // The source text is unchanged after decoding, so the parser works on its own copy.
    EXPECT_EQ(text, u"<a v=\"&amp;x\\n\"><b/></a><c/>");
    EXPECT_EQ(*nodes->GetAttribute(u"v"), u"&x\n");
    EXPECT_EQ(nodes->GetFirstChild()->GetName(), u"b");
    EXPECT_EQ(nodes->GetNext()->GetName(), u"c");
    // Heap nodes can move into another tree and be deleted there.
    XmlNode other(u"other");
    other.AppendChild(nodes->GetFirstChild());
    EXPECT_EQ(nodes->GetFirstChild(), nullptr);
    EXPECT_EQ(other.GetFirstChild()->GetParent(), &other);
}

TEST(XmlNodes, TreeOperations)
{
    XmlDocument document(u"root");
    XmlNode* root = document.GetRoot();
    XmlNode* a = root->AddChild(u"a");
    XmlNode* b = root->AddChild(u"b");
    XmlNode* second = root->AddChild(u"a");
    a->AddChild(u"inner")->SetAttribute(u"k", u"1");

    // FindPath returns the first child with the name, even when several share it.
    EXPECT_EQ(root->FindPath(u"a", false), a);
    // FindNext continues from a sibling and returns the next one with the same name.
    EXPECT_EQ(a->FindNext(u"a", false), second);
    EXPECT_EQ(root->FindPath(u"a/inner", false)->GetAttribute(u"k")->size(), 1u);
    // A leading slash finds the same child as the path without it.
    EXPECT_EQ(root->FindPath(u"/b", false), b);
    EXPECT_EQ(root->FindPath(u"missing", false), nullptr);
    // Passing true appends a missing child under the node and returns it. A later search then
    // finds that child.
    XmlNode* created = root->FindPath(u"c", true);
    EXPECT_EQ(created->GetParent(), root);
    EXPECT_EQ(root->FindPath(u"c", false), created);
    EXPECT_EQ(b->FindPath(u"x", true)->GetParent(), b);

    a->SetAttribute(u"k", u"old");
    // Setting an existing attribute replaces its value in place, so "k" stays first and "l" is
    // added after it.
    a->SetAttribute(u"k", u"new");
    a->SetAttribute(u"l", u"2");
    EXPECT_EQ(*a->GetAttribute(u"k"), u"new");
    EXPECT_EQ(a->GetFirstAttribute()->GetNext()->GetName(), u"l");

    XmlNode source(u"source");
    source.SetAttribute(u"k", u"merged");
    source.SetAttribute(u"m", u"3");
    source.AddChild(u"inner")->SetAttribute(u"k", u"2");
    source.AddChild(u"extra");
    // Without overwrite, values already present (k, and inner's k) are kept. New attributes (m)
    // and unmatched children (extra) are added. A child with a matching name (inner) is merged
    // rather than duplicated.
    a->Merge(source, false);
    EXPECT_EQ(*a->GetAttribute(u"k"), u"new");
    EXPECT_EQ(*a->GetAttribute(u"m"), u"3");
    EXPECT_EQ(*a->FindPath(u"inner", false)->GetAttribute(u"k"), u"1");
    EXPECT_NE(a->FindPath(u"extra", false), nullptr);
    // With overwrite, values from the source replace existing ones, down to the matched child's
    // attributes.
    a->Merge(source, true);
    EXPECT_EQ(*a->GetAttribute(u"k"), u"merged");
    EXPECT_EQ(*a->FindPath(u"inner", false)->GetAttribute(u"k"), u"2");

    // A clone has no parent, and its children are new nodes holding the same values.
    std::unique_ptr<XmlNode> copy(a->Clone());
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(*copy->FindPath(u"inner", false)->GetAttribute(u"k"), u"2");
    EXPECT_NE(copy->FindPath(u"inner", false), a->FindPath(u"inner", false));

    // AppendChild takes a node that already has a parent out of that parent's list first.
    b->AppendChild(second); // moves it from root to b
    EXPECT_EQ(second->GetParent(), b);
    EXPECT_EQ(a->FindNext(u"a", false), nullptr);
    root->RemoveChild(b);
    EXPECT_EQ(root->FindPath(u"b", false), nullptr);
    // Detach leaves `a` unowned, so the unique_ptr takes over deleting it.
    root->Detach(a);
    std::unique_ptr<XmlNode> detached(a);
    EXPECT_EQ(a->GetParent(), nullptr);
    // Of the children a, b, second and c, second was moved, b removed and a detached, leaving c
    // first.
    EXPECT_EQ(root->GetFirstChild(), created);
}

// Appending goes to the remembered last child: loaded, cloned and edited nodes all keep
// it, so new children land at the end after the last one was detached or removed.
TEST_F(XmlTest, ChildrenAppendAtTheEndOfLoadedClonedAndEditedNodes)
{
    auto names = [](const XmlNode* node)
    {
        std::string text;
        for (const XmlNode* child = node->GetFirstChild(); child; child = child->GetNext())
            text += Utf8(child->GetName());
        return text;
    };
    auto document = Load(Declaration + "<r><a/><b><x/></b><c/></r>");
    XmlNode* root = document->GetRoot();
    // New children of a loaded node go after its last loaded child, and the same holds inside a
    // nested loaded node.
    root->AddChild(u"d");
    EXPECT_EQ(names(root), "abcd");
    root->FindPath(u"b", false)->AddChild(u"y");
    EXPECT_EQ(names(root->FindPath(u"b", false)), "xy");

    // Removing the last child must update the remembered end, or e would not land after c.
    root->RemoveChild(root->FindPath(u"d", false));
    root->AddChild(u"e");
    EXPECT_EQ(names(root), "abce");
    XmlNode* e = root->FindPath(u"e", false);
    // Detaching the last child must update it as well, so f follows c.
    root->Detach(e);
    std::unique_ptr<XmlNode> detached(e);
    root->AddChild(u"f");
    EXPECT_EQ(names(root), "abcf");

    // The clone keeps its own last child, so g lands after f in the copy.
    std::unique_ptr<XmlNode> copy(root->Clone());
    copy->AddChild(u"g");
    EXPECT_EQ(names(copy.get()), "abcfg");
    // Moving g out of the copy leaves f as the copy's last child, so h lands after f. The detached
    // e receives g as its only child.
    e->AppendChild(copy->FindPath(u"g", false));
    copy->AddChild(u"h");
    EXPECT_EQ(names(copy.get()), "abcfh");
    EXPECT_EQ(names(e), "g");
}

TEST_F(XmlTest, TextReaderSplitsLinesAtEveryLineEnd)
{
    // The file opens with a byte order mark and mixes CRLF, CR and LF line ends, with a CR at the
    // very end.
    WriteHostFile("lines.txt", "\xEF\xBB\xBF"
                               "one\r\ntwo\rthree\n\xC3\xA9\r");
    auto file = files.Open(u"lines.txt", OpenFlags::Read);
    IO::TextReader reader(*file);
    EXPECT_EQ(reader.GetEncoding(), IO::TextReader::Utf8);
    std::vector<std::string> lines;
    // The final CR ends the last line, and AtEnd is then true, so no empty line follows.
    while (!reader.AtEnd())
        lines.push_back(Utf8(reader.ReadLine()));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "\xC3\xA9"}));

    // Without a byte order mark the reader falls back to one byte per character.
    WriteHostFile("plain.txt", "a\rb");
    auto plain = files.Open(u"plain.txt", OpenFlags::Read);
    IO::TextReader plainReader(*plain);
    EXPECT_EQ(plainReader.GetEncoding(), IO::TextReader::OneByte);
    EXPECT_EQ(plainReader.ReadLine(), u"a");
    EXPECT_EQ(plain->GetPosition(), 2u); // the 'b' after the CR stays unread
    EXPECT_EQ(plainReader.ReadRest(), u"b");
}

// The shipped dictionaries and layouts are read through this parser, whose character
// references are decimal or "0x" hexadecimal: an XML-style "&#x27;" reads as character 0
// and shows as a gap in a subtitle. No shipped text may hold a control character.
TEST_F(XmlTest, TheShippedTextsHoldNoControlCharacters)
{
    // Held in a std::function so the lambda can call itself on each child.
    std::function<void(const XmlNode&, const std::string&)> check =
        [&](const XmlNode& node, const std::string& file)
    {
        for (const IO::XmlAttribute* attribute = node.GetFirstAttribute(); attribute;
             attribute = attribute->GetNext())
            for (char16_t character : attribute->GetValue().View())
                EXPECT_FALSE(character < 0x20 && character != u'\t' && character != u'\n' &&
                             character != u'\r')
                    << file << ": " << Strings::ToUtf8(attribute->GetName().View())
                    << " holds character " << int(character);
        for (const XmlNode* child = node.GetFirstChild(); child; child = child->GetNext())
            check(*child, file);
    };
    int read = 0;
    // Walks both content folders under the source tree, including their subfolders.
    for (const char* folder : {"content/language", "content/data/ui"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 std::filesystem::path(CORVELLE_SOURCE_DIR) / folder))
        {
            if (entry.path().extension() != ".xml")
                continue;
            std::ifstream stream(entry.path(), std::ios::binary);
            // Each file goes through Load, so it is parsed exactly as a test document written to
            // doc.xml.
            std::unique_ptr<XmlDocument> document =
                Load({std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()});
            check(*document->GetRootElement(), entry.path().filename().string());
            ++read;
        }
    // Requiring more than ten files makes an empty or moved folder fail instead of passing with
    // nothing checked.
    EXPECT_GT(read, 10);
}

} // namespace
} // namespace Korvane::Tests
