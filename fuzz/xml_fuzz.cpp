// The XML reader on arbitrary bytes: loading must fail with an engine exception or
// give a tree that can be saved, read again and mapped to KeyValues, without touching
// memory it does not own.

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "io/Exception.h"
#include "io/IFile.h"
#include "io/KeyValuesXml.h"
#include "io/TextReader.h"
#include "io/TextWriter.h"
#include "io/XmlDocument.h"

#include <cstdint>
#include <cstring>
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
