// The layout loader on arbitrary XML: loading must fail with an engine exception (and
// leave nothing in the tree) or build surfaces that lay out, route input and draw,
// without recursing without bound or touching memory it does not own.

#include "core/debug/Exception.h"
#include "gui/layouts/LayoutLoader.h"
#include "gui/surfaces/Desktop.h"
#include "io/Exception.h"
#include "io/IFile.h"
#include "io/XmlDocument.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Korvane;

// A read-only file held in memory.
class MemoryFile : public IO::IFile
{
public:
    // Takes the whole file contents; reading starts at position zero under a fixed path.
    explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes(std::move(bytes)) {}
    const std::u16string& GetPath() const override { return path; }
    bool CanRead() const override { return true; }
    bool CanWrite() const override { return false; }
    // A read that would pass the end throws rather than returning a short count. The sum is
    // widened to 64 bits so that position plus count cannot wrap. Example: position 10 and count 8
    // on a 16-byte file gives 18 > 16, which throws.
    std::uint32_t Read(void* buffer, std::uint32_t count) override
    {
        // A zero-length read succeeds even at the end of the file.
        if (count == 0)
            return 0;
        if (std::uint64_t(position) + count > bytes.size())
            throw new IO::FileException(*this, u"Reading beyond end of file.");
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        return count;
    }
    std::uint32_t Write(const void*, std::uint32_t) override { return 0; }
    void Flush() override {}
    void Truncate() override {}
    std::uint32_t GetSize() const override { return std::uint32_t(bytes.size()); }
    void Seek(std::uint32_t newPosition) override
    {
        // Seeking to exactly the size is allowed; any nonzero read from there then throws.
        if (newPosition > bytes.size())
            throw new IO::FileException(*this, u"Seeking beyond end of file.");
        position = newPosition;
    }
    std::uint32_t GetPosition() const override { return position; }
    // The reopened file gets its own copy of the bytes and starts at position zero.
    std::unique_ptr<IFile> Reopen() const override { return std::make_unique<MemoryFile>(bytes); }

private:
    std::vector<std::uint8_t> bytes;
    std::u16string path = u"./layout.xml";
    std::uint32_t position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Inputs over 65536 bytes are dropped before any parsing.
    if (size > 1 << 16)
        return 0;
    // The UTF-8 declaration is prepended so the fuzz data is read as the document body under a
    // fixed encoding.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    std::vector<std::uint8_t> bytes(declaration.begin(), declaration.end());
    bytes.insert(bytes.end(), data, data + size);
    MemoryFile file(std::move(bytes));
    std::unique_ptr<IO::XmlDocument> document;
    try
    {
        // An input that is not well-formed XML ends the run here, before any surface exists.
        document = std::make_unique<IO::XmlDocument>(file);
    }
    catch (Debug::Exception* error)
    {
        delete error;
        return 0;
    }
    // A 64 by 48 desktop gives a loaded layout a small, fixed area to lay out in.
    Skein::Surfaces::Desktop desktop(nullptr, nullptr);
    desktop.SetSize(64, 48);
    try
    {
        Skein::Layouts::LayoutLoader::Load(document->GetRootElement(), &desktop);
    }
    catch (Debug::Exception* error)
    {
        delete error;
        if (!desktop.GetChildren().empty())
            std::abort(); // a failed load must leave nothing behind
        return 0;
    }
    // Only a successful load reaches here; the cursor move, one frame of 16 and a draw then
    // exercise input routing, layout and drawing on the built surfaces.
    desktop.SetCursor(10, 10);
    desktop.FrameUpdate(16);
    desktop.Draw();
    return 0;
}
