// The XML reader on arbitrary bytes: loading must fail with an engine exception or
// give a tree that can be saved, read again and mapped to KeyValues, without touching
// memory it does not own. The same text parsed by a document (in place, its strings
// borrowed from the document's buffer) and by a parser on its own (heap nodes owning
// copies) must give the same tree or the same failure.

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "io/Exception.h"
#include "io/IFile.h"
#include "io/KeyValuesXml.h"
#include "io/TextReader.h"
#include "io/TextWriter.h"
#include "io/XmlDocument.h"
#include "io/XmlParser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace Korvane;

// A file held in memory, with the bounds of the engine's files.
class MemoryFile : public IO::IFile
{
public:
    explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes(std::move(bytes)) {}

    const std::u16string& GetPath() const override { return path; }
    bool CanRead() const override { return true; }
    bool CanWrite() const override { return true; }
    std::uint32_t Read(void* buffer, std::uint32_t count) override
    {
        if (count == 0)
            return 0;
        if (std::uint64_t(position) + count > bytes.size())
            throw new IO::FileException(*this, u"Reading beyond end of file.");
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        return count;
    }
    std::uint32_t Write(const void* buffer, std::uint32_t count) override
    {
        const auto* data = static_cast<const std::uint8_t*>(buffer);
        if (position + count > bytes.size())
            bytes.resize(position + count);
        std::memcpy(bytes.data() + position, data, count);
        position += count;
        return count;
    }
    void Flush() override {}
    void Truncate() override
    {
        bytes.clear();
        position = 0;
    }
    std::uint32_t GetSize() const override { return std::uint32_t(bytes.size()); }
    void Seek(std::uint32_t newPosition) override
    {
        if (newPosition > bytes.size())
            throw new IO::FileException(*this, u"Seeking beyond end of file.");
        position = newPosition;
    }
    std::uint32_t GetPosition() const override { return position; }
    std::unique_ptr<IFile> Reopen() const override
    {
        auto copy = std::make_unique<MemoryFile>(bytes);
        copy->Seek(position);
        return copy;
    }

    std::vector<std::uint8_t> bytes;

private:
    std::u16string path = u"./fuzz.xml";
    std::uint32_t position = 0;
};

// Names, attributes, text and structure of a node list, and of every list below it.
std::u16string Describe(const IO::XmlNode* node)
{
    std::u16string text;
    for (; node; node = node->GetNext())
    {
        text += u"<" + node->GetName();
        for (auto* attribute = node->GetFirstAttribute(); attribute;
             attribute = attribute->GetNext())
            text += u" " + attribute->GetName() + u"=[" + attribute->GetValue() + u"]";
        if (const IO::XmlString* run = node->GetTextView())
            text += u"{" + *run + u"}";
        if (node->GetFirstChild())
            text += u"(" + Describe(node->GetFirstChild()) + u")";
    }
    return text;
}

std::u16string Messages(Debug::Exception* error)
{
    std::u16string messages;
    for (Debug::Exception* link = error; link; link = link->Inner())
        messages += link->GetMessage() + u"|";
    delete error;
    return messages;
}

void CompareDocumentAndParser(const std::uint8_t* data, std::size_t size)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    std::vector<std::uint8_t> bytes(declaration.begin(), declaration.end());
    bytes.insert(bytes.end(), data, data + size);
    MemoryFile file(std::move(bytes));
    std::u16string inDocument;
    try
    {
        IO::XmlDocument document(file);
        inDocument = Describe(document.GetRoot());
    }
    catch (Debug::Exception* error)
    {
        inDocument = Messages(error);
    }

    MemoryFile raw({});
    std::u16string alone;
    try
    {
        IO::TextReader reader(raw);
        reader.SetEncoding(IO::TextReader::Utf8);
        const std::u16string text = reader.Decode(data, size);
        IO::XmlParser parser(text);
        IO::XmlNode* nodes = parser.ParseNodes();
        alone = Describe(nodes);
        IO::XmlNode::DeleteList(nodes);
    }
    catch (Debug::Exception* error)
    {
        alone = Messages(error);
    }
    if (inDocument != alone)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemoryFile input(std::vector<std::uint8_t>(data, data + size));
    try
    {
        IO::XmlDocument document(input);
        MemoryFile saved({});
        {
            IO::TextWriter writer(saved);
            document.Save(writer);
        }
        if (IO::XmlNode* root = document.GetRoot())
        {
            std::unique_ptr<Collections::KeyValues> values = IO::FromTypedXml(*root);
            std::unique_ptr<IO::XmlNode> typed = IO::ToTypedXml(*values);
            std::unique_ptr<IO::XmlNode> compact = IO::ToAttributeXml(*values);
            std::unique_ptr<IO::XmlNode> copy(root->Clone());
            copy->Merge(*root, true);
        }
        // A saved document always reads again, apart from what the backslash escapes
        // of attribute values may do to it.
        saved.Seek(0);
        IO::XmlDocument reloaded(saved);
    }
    catch (Debug::Exception* error)
    {
        delete error;
    }

    // A document always has content after its declaration line.
    if (size > 0)
        CompareDocumentAndParser(data, size);

    // The line reader over the same bytes.
    MemoryFile lines(std::vector<std::uint8_t>(data, data + size));
    try
    {
        IO::TextReader reader(lines);
        while (!reader.AtEnd())
            reader.ReadLine();
    }
    catch (Debug::Exception* error)
    {
        delete error;
    }
    return 0;
}
