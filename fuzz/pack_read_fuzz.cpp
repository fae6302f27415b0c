// Reads of packed files driven by arbitrary operations: a fixed pack (written once by
// the engine's packer) is mounted, and each input is a program of opens, seeks, reads
// and reopens. Every read must give exactly the bytes of the packed file or raise the
// engine's end-of-file error, leaving the position where it was.

#include "FuzzWorkingFolder.h"
#include "core/debug/Exception.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Korvane;

// Pairs the path a packed file is opened by with the bytes it was written with; every read is
// compared against these bytes.
struct PackedFile
{
    std::u16string path;
    std::string contents;
};

// Filled once by Build and not changed afterwards, so the pointers kept in Open::expected stay
// valid for the whole run.
std::vector<PackedFile> packed;
std::unique_ptr<Core::VirtualFileMan> files;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Writes five files of fixed sizes (0, 1, 100, 4096 and 70000 bytes) into a fresh temporary
// folder, packs the data folder, deletes the loose files so that only the pack stays on disk, and
// mounts the pack.
void Build()
{
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("pack_read_fuzz." + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "data" / "sub");
    const std::pair<std::string, std::size_t> layout[] = {
        {"data/empty.bin", 0},        {"data/one.bin", 1},           {"data/small.txt", 100},
        {"data/sub/block.bin", 4096}, {"data/sub/large.bin", 70000},
    };
    for (const auto& [name, length] : layout)
    {
        std::string contents(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
            contents[i] = char((i * 131 + length) & 0xFF);
        std::ofstream(root / name, std::ios::binary)
            .write(contents.data(), std::streamsize(length));
        packed.push_back({u"./" + std::u16string(name.begin(), name.end()), contents});
    }
    // Pack and Mount are given relative paths, so the working folder must be set before them.
    std::filesystem::current_path(root);
    files = std::make_unique<Core::VirtualFileMan>();
    files->Pack(u"./data");
    std::filesystem::remove_all(root / "data");
    Check(files->Mount(u"data.nfpacked"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argumentCount, char*** arguments)
{
    KeepFuzzerPathsAbsolute(argumentCount, arguments);
    Build();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    struct Open
    {
        std::unique_ptr<IO::IFile> file;
        const PackedFile* expected;
    };
    std::vector<Open> open;
    std::vector<std::uint8_t> buffer;
    // Reads up to three input bytes, most significant first, as an operand. At the end of the
    // input it returns what it has so far: the bytes 01 02 give 0x0102, which is 258.
    auto next = [&](std::size_t& at) -> std::uint32_t
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 3 && at < size; ++i)
            value = value << 8 | data[at++];
        return value;
    };

    for (std::size_t at = 0; at < size;)
    {
        std::uint8_t operation = data[at++];
        // With nothing open, or when operation % 5 is 0, opens packed[operation % packed.size()]
        // instead of acting on a file.
        if (open.empty() || operation % 5 == 0)
        {
            // At most eight files stay open; the oldest is dropped first.
            if (open.size() >= 8)
                open.erase(open.begin());
            const PackedFile& target = packed[operation % packed.size()];
            open.push_back({files->Open(target.path, IO::OpenFlags::Read), &target});
            continue;
        }
        Open& current = open[operation % open.size()];
        IO::IFile& file = *current.file;
        const std::string& expected = current.expected->contents;
        // The limit of 80000 lies a little above the largest file (70000), so operands both inside
        // and past the end occur.
        std::uint32_t argument = next(at) % 80000;
        std::uint32_t before = file.GetPosition();
        std::unique_ptr<IO::IFile> reopened;
        try
        {
            switch (operation % 5)
            {
            case 1:
                file.Seek(argument);
                // Seeking to exactly the size is allowed; a seek beyond it must raise.
                Check(argument <= expected.size() && file.GetPosition() == argument);
                break;
            case 2:
                buffer.resize(argument);
                file.Read(buffer.data(), argument);
                // A Read that returns must have been fully inside the file; a short read must
                // raise instead.
                Check(before + argument <= expected.size());
                Check(argument == 0 ||
                      std::memcmp(buffer.data(), expected.data() + before, argument) == 0);
                break;
            case 3:
            {
                buffer.resize(argument);
                std::uint32_t got = file.ReadSome(buffer.data(), argument);
                // ReadSome must stop at the end of the file: at position 90 of the 100-byte file,
                // asking for 50 bytes gives 10.
                Check(got ==
                      std::min<std::uint32_t>(argument, std::uint32_t(expected.size()) - before));
                Check(got == 0 || std::memcmp(buffer.data(), expected.data() + before, got) == 0);
                break;
            }
            case 4:
                reopened = file.Reopen();
                Check(reopened->GetPosition() == before && reopened->GetSize() == expected.size());
                break;
            }
        }
        catch (Debug::Exception* error)
        {
            delete error;
            // A refused call must leave the position unchanged and fail only when it is out of
            // range: a seek beyond the size, or any other operation whose before plus argument
            // passes the end.
            Check(file.GetPosition() == before);
            Check(operation % 5 == 1 ? argument > expected.size()
                                     : before + argument > expected.size());
        }
        // The reopened handle is kept, with the same expected contents, only while fewer than
        // eight files are open; otherwise it is destroyed at the end of the step.
        if (reopened && open.size() < 8)
            open.push_back({std::move(reopened), current.expected});
    }
    return 0;
}
