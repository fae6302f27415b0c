/*
 * Loads and saves an XmlDocument. Parse reads the declaration line through a TextReader and picks
 * the encoding from it, then decodes the rest of the file into a buffer owned by a new XmlArena.
 * XmlParser builds the node list inside that arena, and the arena joins the document only once
 * parsing has succeeded. Save writes a fixed declaration and then walks the top-level list with
 * XmlWriter. Clear must release the tree before the storage, because the tree may own heap strings
 * and nodes that the storage never frees.
 */
#include "io/XmlDocument.h"

#include "core/debug/Exception.h"
#include "io/Exception.h"
#include "io/IFile.h"
#include "io/TextReader.h"
#include "io/TextWriter.h"
#include "io/XmlArena.h"
#include "io/XmlParser.h"

namespace Korvane::IO
{

namespace
{

// True when any node of the list is a text run; an empty list gives false.
bool HoldsTextRun(const XmlNode* first)
{
    for (const XmlNode* node = first; node; node = node->GetNext())
        if (node->IsTextRun())
            return true;
    return false;
}

// Writes a node list depth-first. Elements go one per line, indented by depth; the
// contents of an element that holds text runs are written inline, since any line end
// or indentation next to a text run would become part of its text when read again.
class XmlWriter
{
public:
    explicit XmlWriter(TextWriter& out) : out(out) {}

    void WriteList(const XmlNode* first, int depth)
    {
        // A single text run anywhere in the list puts the whole list, elements included, on one
        // indented line, since a line end between siblings would join a neighbouring run's text.
        if (HoldsTextRun(first))
        {
            Indent(depth);
            for (const XmlNode* node = first; node; node = node->GetNext())
                WriteInline(node);
            out.WriteAscii("\r\n");
            return;
        }
        for (const XmlNode* node = first; node; node = node->GetNext())
            WriteNode(node, depth);
    }

private:
    void Indent(int depth)
    {
        for (int i = 0; i < depth; ++i)
            out.WriteAscii("\t");
    }

    void WriteStartTag(const XmlNode* node)
    {
        out.WriteAscii("<");
        out.Write(node->GetName());
        for (const XmlAttribute* attribute = node->GetFirstAttribute(); attribute;
             attribute = attribute->GetNext())
        {
            out.WriteAscii(" ");
            out.Write(attribute->GetName());
            out.WriteAscii("=\"");
            WriteEscaped(attribute->GetValue());
            out.WriteAscii("\"");
        }
    }

    // Only attribute values pass through here; names, text runs and comments are written
    // unchanged.
    void WriteEscaped(std::u16string_view value)
    {
        for (char16_t character : value)
        {
            switch (character)
            {
            case u'&':
                out.WriteAscii("&amp;");
                break;
            case u'"':
                out.WriteAscii("&quot;");
                break;
            case u'\'':
                out.WriteAscii("&apos;");
                break;
            case u'<':
                out.WriteAscii("&lt;");
                break;
            case u'>':
                out.WriteAscii("&gt;");
                break;
            default:
                out.Write(character);
            }
        }
    }

    void WriteComment(const XmlNode* node)
    {
        out.WriteAscii("<!--");
        // Both callers check IsComment first, which requires text, so this view is never null.
        out.Write(*node->GetTextView());
        out.WriteAscii("-->");
    }

    // Only called for lists without text runs, so `node` is an element or a comment, never a run.
    void WriteNode(const XmlNode* node, int depth)
    {
        Indent(depth);
        if (node->IsComment())
        {
            WriteComment(node);
            out.WriteAscii("\r\n");
            return;
        }
        WriteStartTag(node);
        const XmlNode* children = node->GetFirstChild();
        if (!children)
        {
            out.WriteAscii("/>\r\n");
            return;
        }
        // The children stay on this node's line between its tags, and the closing tag follows them
        // directly.
        if (HoldsTextRun(children))
        {
            out.WriteAscii(">");
            for (const XmlNode* child = children; child; child = child->GetNext())
                WriteInline(child);
        }
        else
        {
            out.WriteAscii(">\r\n");
            WriteList(children, depth + 1);
            Indent(depth);
        }
        out.WriteAscii("</");
        out.Write(node->GetName());
        out.WriteAscii(">\r\n");
    }

    // Writes a node and its whole subtree with no line ends or indentation, so every text run
    // keeps exactly its text.
    void WriteInline(const XmlNode* node)
    {
        if (node->IsTextRun())
        {
            out.Write(*node->GetTextView());
            return;
        }
        if (node->IsComment())
        {
            WriteComment(node);
            return;
        }
        WriteStartTag(node);
        if (!node->GetFirstChild())
        {
            out.WriteAscii("/>");
            return;
        }
        out.WriteAscii(">");
        for (const XmlNode* child = node->GetFirstChild(); child; child = child->GetNext())
            WriteInline(child);
        out.WriteAscii("</");
        out.Write(node->GetName());
        out.WriteAscii(">");
    }

    TextWriter& out;
};

} // namespace

XmlDocument::XmlDocument(IFile& file) : path(file.GetPath())
{
    try
    {
        // `path` is already set by the initialiser, so an error thrown from here can report the
        // file.
        Load(file);
    }
    catch (...)
    {
        Clear(); // no destructor runs for a constructor that throws
        throw;
    }
}

XmlDocument::XmlDocument() = default;

XmlDocument::XmlDocument(std::u16string_view rootName) : root(new XmlNode(rootName)) {}

XmlDocument::~XmlDocument()
{
    Clear();
}

void XmlDocument::Clear()
{
    // The tree first: it may own strings and nodes outside the storage.
    XmlNode::DeleteList(root);
    root = nullptr;
    // The storage goes only after the tree's destructors have run, because loaded nodes and their
    // borrowed strings live in it.
    storage.reset();
    // DeleteList frees each declaration attribute according to its own inDocument mark.
    XmlAttribute::DeleteList(declaration);
    declaration = nullptr;
}

void XmlDocument::Load(IFile& file)
{
    try
    {
        // Only errors thrown as Debug::Exception pointers are wrapped with the path; anything
        // thrown in another form passes through unchanged.
        Parse(file);
    }
    catch (Debug::Exception* cause)
    {
        // The parser's own texts ("Malformed string.") do not say which file to mend.
        throw new Debug::Exception(u"Cannot read XML file \u00AB" + file.GetPath() + u"\u00BB",
                                   cause);
    }
}

void XmlDocument::Parse(IFile& file)
{
    // Because Clear runs first, a failed parse leaves no tree, although the declaration may
    // already have been replaced.
    Clear();
    TextReader reader(file);
    std::u16string firstLine = reader.ReadLine();
    // A first line shorter than six units compares unequal and is rejected.
    if (firstLine.compare(0, 6, u"<?xml ") != 0)
        throw new Debug::Exception(u"XML File does not start with '<?xml ... ?>' element.");
    // The attribute list stops at the first unit that cannot start a name, such as the '?' of
    // "?>". A line that ends before such a unit fails as malformed.
    XmlParser declarationParser(std::u16string_view(firstLine).substr(6));
    declaration = declarationParser.ParseAttributes();

    // Only the first encoding attribute is looked at; any value other than "utf-8" leaves the
    // reader's encoding as it was.
    for (const XmlAttribute* attribute = declaration; attribute; attribute = attribute->GetNext())
        if (attribute->GetName() == u"encoding")
        {
            if (attribute->GetValue() == u"utf-8")
                reader.SetEncoding(TextReader::Utf8);
            break;
        }

    // Every document has content after its declaration line.
    if (reader.AtEnd())
        throw new FileException(file, u"Reading beyond end of file.");
    std::uint32_t count;
    std::unique_ptr<std::uint8_t[]> bytes = reader.ReadRestBytes(count);
    auto loaded = std::make_unique<XmlArena>();
    // Room for `count` decoded units, followed by the NUL and the Padding that the parser's
    // constructor writes after the decoded length.
    char16_t* content = loaded->MakeText(count + 1 + XmlParser::Padding);
    std::size_t length = reader.Decode(bytes.get(), count, content);
    // The parser decodes attribute values in place, so an error message gets the text as read by
    // decoding the bytes again through this lambda.
    XmlParser parser(content, length, *loaded, [&] { return reader.Decode(bytes.get(), count); });
    root = parser.ParseNodes();
    // If ParseNodes throws, `loaded` frees the buffer and the blocks, and `root` stays null.
    storage = std::move(loaded);
}

void XmlDocument::Save(TextWriter& writer) const
{
    writer.SetEncoding(TextWriter::Utf8);
    writer.WriteAscii("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");
    // A null root writes nothing after the declaration.
    XmlWriter(writer).WriteList(root, 0);
    writer.Flush();
}

} // namespace Korvane::IO
