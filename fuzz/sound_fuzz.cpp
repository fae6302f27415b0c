// Fuzz target for the sound file readers. The first byte picks the file type ("wav"
// or "ogg") and drives the reads, seeks and clones made afterwards; the rest is the
// file. Files live in memory, so each input costs no disk access. Every refusal must
// be an engine exception; a crash, a leak, an overflow or a hang is a finding.

#include "core/debug/Exception.h"
#include "io/IFile.h"
#include "platform/audio/SoundParcer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace
{

using namespace Korvane;

class MemoryFile : public IO::IFile
{
public:
    MemoryFile(std::u16string path, std::shared_ptr<const std::string> bytes)
        : path(std::move(path)), bytes(std::move(bytes))
    {
    }

    const std::u16string& GetPath() const override { return path; }
    bool CanRead() const override { return true; }
    bool CanWrite() const override { return false; }
    std::uint32_t Read(void* buffer, std::uint32_t count) override
    {
        if (count > bytes->size() - position)
            throw new Debug::Exception(u"Reading beyond end of file.");
        std::memcpy(buffer, bytes->data() + position, count);
        position += count;
        return count;
    }
    std::uint32_t Write(const void*, std::uint32_t) override { return 0; }
    void Flush() override {}
    void Truncate() override {}
    std::uint32_t GetSize() const override { return std::uint32_t(bytes->size()); }
    void Seek(std::uint32_t newPosition) override
    {
        if (newPosition > bytes->size())
            throw new Debug::Exception(u"Seeking beyond end of file.");
        position = newPosition;
    }
    std::uint32_t GetPosition() const override { return position; }
    std::unique_ptr<IO::IFile> Reopen() const override
    {
        auto copy = std::make_unique<MemoryFile>(path, bytes);
        copy->position = position;
        return copy;
    }

private:
    std::u16string path;
    std::shared_ptr<const std::string> bytes;
    std::uint32_t position = 0;
};

// Reads are kept small: a crafted header may claim two gigabytes of samples.
constexpr std::int32_t LargestRead = 1 << 18;

void Exercise(Audio::ISoundParcer& reader, std::uint8_t control)
{
    std::unique_ptr<std::uint8_t[]> block;
    std::int32_t total = reader.GetTotalBytes();
    for (int step = 0; step < 4 && reader.GetRemainingBytes() > 0; ++step)
    {
        std::int32_t size =
            std::min(reader.GetRemainingBytes(), (control & 1) ? 1001 : 4096 + step * 7);
        reader.Read(size, block);
        if (control & 2)
            reader.Seek(std::int32_t((std::uint32_t(total) / 3u * std::uint32_t(step)) %
                                     (std::uint32_t(total) + 1u)));
    }
    if (control & 4)
    {
        std::unique_ptr<Audio::ISoundParcer> clone = reader.Clone();
        if (clone->GetRemainingBytes() > 0)
            clone->Read(std::min(clone->GetRemainingBytes(), 2048), block);
    }
    if (reader.GetRemainingBytes() > 0)
        reader.Read(std::min(reader.GetRemainingBytes(), LargestRead), block);
}

} // namespace

// libvorbisfile 1.3.7 itself loses 8 bytes on some malformed headers (ov_fopen on the
// same file loses them too): those allocations are not this reader's to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::uint8_t control = data[0];
    auto bytes =
        std::make_shared<const std::string>(reinterpret_cast<const char*>(data + 1), size - 1);
    std::u16string path = (control & 0x80) ? u"./fuzz.ogg" : u"./fuzz.wav";
    Audio::SoundParcer reader(nullptr);
    try
    {
        reader.Open(std::make_unique<MemoryFile>(path, bytes));
        Exercise(reader, control);
    }
    catch (Debug::Exception* refused)
    {
        delete refused;
    }
    return 0;
}
