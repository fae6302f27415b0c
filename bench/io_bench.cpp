// The file layer's speed, side by side with libraries that do the same work:
//  - XML parsing (a generated 5 MB document and a scene-sized document) against
//    pugixml and tinyxml2;
//  - reading every file of a 2,000-file tree through a mounted pack, as loose files
//    through the file manager, and through PhysicsFS from a ZIP of the same tree (stored,
//    uncompressed, like the pack), against plain open/read/close of the same bytes.
// Goals: XML at least half of pugixml's throughput; pack reads within 1.5x of the plain
// reads.

#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <physfs.h>
#include <pugixml.hpp>
#include <string>
#include <tinyxml2.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Korvane;

// ---------------------------------------------------------------------------------------
// Fixture files, made once in a scratch folder that becomes the working folder.

struct Fixture
{
    std::filesystem::path folder;
    std::vector<std::string> treeFiles; // relative paths, "data/..."
    std::size_t treeBytes = 0;
    std::size_t generatedXmlBytes = 0;
    std::size_t sceneXmlBytes = 0;
    std::unique_ptr<Core::VirtualFileMan> packed; // ./data mounted from data.nfpacked
    std::unique_ptr<Core::VirtualFileMan> loose;  // no mounts
};

Fixture* fixture = nullptr;

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    // Opens with truncation, so rerunning over an existing path replaces its bytes rather than
    // appending.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Entity(std::size_t index)
{
    std::string id = std::to_string(index);
    return "\t<Entity type=\"StaticModel\" id=\"e" + id +
           "\" parent=\"root\">\r\n"
           "\t\t<Position Value0=\"1.5\" Value1=\"" +
           id +
           ".25\" Value2=\"-3.75\"/>\r\n"
           "\t\t<StaticModel Model=\"./data/models/model" +
           id +
           ".nfobj\" Tint=\"0xFFEECCAA\"/>\r\n"
           "\t\t<TriggersOut>\r\n"
           "\t\t\t<Trigger Name=\"Start\" Delay=\"1500\" Target=\"e" +
           std::to_string(index + 1) +
           "\"/>\r\n"
           "\t\t\t<Trigger Name=\"Stop\" Delay=\"&#0x20;250\" Target=\"sound&amp;light\"/>\r\n"
           "\t\t</TriggersOut>\r\n"
           "\t\t<Subtitle>He looks at the clock. It&apos;s late.</Subtitle>\r\n"
           "\t\t<!-- entity " +
           id +
           " -->\r\n"
           "\t</Entity>\r\n";
}

std::string Document(std::size_t targetBytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Scene Name=\"Kitchen\">\r\n";
    // The size is checked before each entity is appended, so the text ends up past the target by
    // at most one entity plus the closing tag; a zero target still yields one entity.
    for (std::size_t index = 0; text.size() < targetBytes; ++index)
        text += Entity(index);
    return text + "</Scene>\r\n";
}

std::uint32_t Crc32(const std::string& bytes)
{
    // The 256-entry lookup is built once, on the first call, by the thread-safe static
    // initialiser; later calls reuse it.
    static std::array<std::uint32_t, 256> table = []
    {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = value & 1 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            entries[i] = value;
        }
        return entries;
    }();
    // Starts from all ones and inverts at the end, as the CRC-32 that ZIP headers carry requires;
    // the table consumes one byte per step, low bits first.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes)
        crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A ZIP archive with every entry stored (no compression), as the pack stores them.
void WriteStoredZip(const std::filesystem::path& zipPath, const std::vector<std::string>& names,
                    const std::vector<std::string>& contents)
{
    std::string archive, directory;
    // ZIP fields are little-endian, so the low byte goes first; put32 likewise writes its low half
    // before its high half.
    auto put16 = [](std::string& out, std::uint32_t value)
    {
        out.push_back(char(value));
        out.push_back(char(value >> 8));
    };
    auto put32 = [&](std::string& out, std::uint32_t value)
    {
        put16(out, value & 0xFFFF);
        put16(out, value >> 16);
    };
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        std::uint32_t offset = std::uint32_t(archive.size());
        std::uint32_t crc = Crc32(contents[i]);
        std::uint32_t size = std::uint32_t(contents[i].size());
        put32(archive, 0x04034b50);
        // Version needed, flags, method 0 (stored), time and date, all but the version zero; the
        // stored method is what lets contents go in as raw bytes below.
        put16(archive, 10), put16(archive, 0), put16(archive, 0), put16(archive, 0),
            put16(archive, 0);
        // Compressed and uncompressed sizes are the same value because nothing is compressed.
        put32(archive, crc), put32(archive, size), put32(archive, size);
        put16(archive, std::uint32_t(names[i].size())), put16(archive, 0);
        archive += names[i] + contents[i];

        put32(directory, 0x02014b50);
        put16(directory, 20), put16(directory, 10), put16(directory, 0), put16(directory, 0);
        put16(directory, 0), put16(directory, 0);
        put32(directory, crc), put32(directory, size), put32(directory, size);
        put16(directory, std::uint32_t(names[i].size()));
        put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0);
        put32(directory, 0), put32(directory, offset);
        directory += names[i];
    }
    // The central directory follows the last entry's data; its offset and length go into the end
    // record written next.
    std::uint32_t directoryOffset = std::uint32_t(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0), put16(archive, 0);
    // Entry count on this disk and in total, both 16-bit fields; the 2,000-file tree fits.
    put16(archive, std::uint32_t(names.size())), put16(archive, std::uint32_t(names.size()));
    put32(archive, std::uint32_t(directory.size())), put32(archive, directoryOffset);
    put16(archive, 0);
    WriteFile(zipPath, archive);
}

Fixture& GetFixture()
{
    // Every benchmark calls this, so the scratch tree is built once, on whichever benchmark runs
    // first.
    if (fixture)
        return *fixture;
    fixture = new Fixture;
    // The process id keeps two runs at the same time from sharing one scratch folder.
    fixture->folder = std::filesystem::temp_directory_path() /
                      ("corvelle-io-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(fixture->folder);
    std::filesystem::create_directories(fixture->folder);
    // Everything after this uses relative names ("generated.xml", "data/...", "data.zip"), as do
    // pugixml, tinyxml2 and PhysicsFS when they open files.
    std::filesystem::current_path(fixture->folder);

    std::string generated = Document(5 * 1024 * 1024);
    fixture->generatedXmlBytes = generated.size();
    WriteFile("generated.xml", generated);
    std::string scene = Document(120 * 1024);
    fixture->sceneXmlBytes = scene.size();
    WriteFile("scene.xml", scene);

    // 2,000 files in 40 folders, 512 bytes to 32 KB each (deterministic sizes).
    std::vector<std::string> contents;
    std::uint32_t seed = 12345;
    for (int folderIndex = 0; folderIndex < 40; ++folderIndex)
        for (int fileIndex = 0; fileIndex < 50; ++fileIndex)
        {
            // A fixed seed and a linear congruential step make the same sizes on every run.
            seed = seed * 1103515245u + 12345u;
            // The high bits of the seed pick an offset from 0 to 32,255, so sizes run from 512 to
            // 32,767 bytes; every file fits the 64 KB read buffers.
            std::size_t size = 512 + (seed >> 8) % (32 * 1024 - 512);
            std::string name = "data/folder" + std::to_string(folderIndex) + "/file" +
                               std::to_string(fileIndex) + ".bin";
            // Each file is one letter repeated, chosen by its index in the folder: file0 is all
            // 'a', file26 all 'a' again.
            std::string bytes(size, char('a' + fileIndex % 26));
            WriteFile(name, bytes);
            fixture->treeFiles.push_back(name);
            fixture->treeBytes += size;
            contents.push_back(std::move(bytes));
        }
    // The ZIP holds the same names and bytes as the loose tree, so PhysicsFS reads exactly what
    // the other tree benchmarks read.
    WriteStoredZip("data.zip", fixture->treeFiles, contents);

    fixture->loose = std::make_unique<Core::VirtualFileMan>();
    // The rename below relies on this call having written data.nfpacked into the working folder.
    fixture->loose->Pack(u"./data");
    // The pack is mounted in its own folder, so no loose file shadows it.
    std::filesystem::create_directories("packed");
    std::filesystem::rename("data.nfpacked", "packed/data.nfpacked");
    fixture->packed = std::make_unique<Core::VirtualFileMan>();
    // Aborts unless the mount succeeds and a known tree path under ./packed resolves to the pack,
    // so the pack benchmark never silently falls back to loose files.
    if (!fixture->packed->Mount(u"./packed/data.nfpacked") ||
        fixture->packed->GetState(u"./packed/data/folder0/file0.bin") != IO::FileState::PackedFile)
        std::abort();
    return *fixture;
}

// ---------------------------------------------------------------------------------------
// XML

void XmlEngine(benchmark::State& state, const char* name)
{
    Fixture& files = GetFixture();
    std::u16string path = u"./" + Strings::FromUtf8(name);
    // Any name other than "scene.xml" is counted at the generated document's size.
    std::size_t bytes =
        std::string(name) == "scene.xml" ? files.sceneXmlBytes : files.generatedXmlBytes;
    for (auto _ : state)
    {
        // Opening and reading happen inside the timed loop, as load_file and LoadFile do for the
        // two libraries, so all three measure file plus parse.
        auto file = files.loose->Open(path, IO::OpenFlags::Read);
        IO::XmlDocument document(*file);
        benchmark::DoNotOptimize(document.GetRoot());
    }
    // Throughput is iterations times the document's size; for example, 100 iterations of the 120
    // KB scene report about 12 MB.
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}

void XmlPugi(benchmark::State& state, const char* name)
{
    Fixture& files = GetFixture();
    std::size_t bytes =
        std::string(name) == "scene.xml" ? files.sceneXmlBytes : files.generatedXmlBytes;
    for (auto _ : state)
    {
        pugi::xml_document document;
        pugi::xml_parse_result result = document.load_file(name);
        if (!result)
            state.SkipWithError("pugixml failed");
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}

void XmlTiny(benchmark::State& state, const char* name)
{
    Fixture& files = GetFixture();
    std::size_t bytes =
        std::string(name) == "scene.xml" ? files.sceneXmlBytes : files.generatedXmlBytes;
    for (auto _ : state)
    {
        tinyxml2::XMLDocument document;
        if (document.LoadFile(name) != tinyxml2::XML_SUCCESS)
            state.SkipWithError("tinyxml2 failed");
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}

BENCHMARK_CAPTURE(XmlEngine, Generated5MB, "generated.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XmlPugi, Generated5MB, "generated.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XmlTiny, Generated5MB, "generated.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XmlEngine, Scene, "scene.xml")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(XmlPugi, Scene, "scene.xml")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(XmlTiny, Scene, "scene.xml")->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------
// Reading a 2,000-file tree

void ReadTree(benchmark::State& state, Core::VirtualFileMan& manager, std::u16string_view prefix)
{
    Fixture& files = GetFixture();
    std::vector<std::u16string> paths;
    for (const std::string& name : files.treeFiles)
        paths.push_back(std::u16string(prefix) + Strings::FromUtf8(name));
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (auto _ : state)
        for (const std::u16string& path : paths)
        {
            auto file = manager.Open(path, IO::OpenFlags::Read);
            // Each file is read whole in one call; the largest is 32,767 bytes, well under the
            // buffer.
            file->Read(buffer.data(), file->GetSize());
            benchmark::DoNotOptimize(buffer.data());
        }
    // Bytes per iteration are the whole tree's, since each iteration reads every file once.
    state.SetBytesProcessed(std::int64_t(state.iterations() * files.treeBytes));
}

void TreePack(benchmark::State& state)
{
    // "./packed" holds only the pack file, so every path below it is answered by the pack.
    ReadTree(state, *GetFixture().packed, u"./packed/");
}

void TreeLoose(benchmark::State& state)
{
    ReadTree(state, *GetFixture().loose, u"./");
}

void TreePhysFs(benchmark::State& state)
{
    Fixture& files = GetFixture();
    // PhysicsFS is set up once per process; the ZIP is mounted at the root so names like
    // "data/folder0/file0.bin" resolve inside it.
    if (!PHYSFS_isInit() && (!PHYSFS_init(nullptr) || !PHYSFS_mount("data.zip", "/", 1)))
    {
        state.SkipWithError("PhysicsFS could not mount the ZIP");
        return;
    }
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (auto _ : state)
        for (const std::string& name : files.treeFiles)
        {
            PHYSFS_File* file = PHYSFS_openRead(name.c_str());
            PHYSFS_sint64 length = PHYSFS_fileLength(file);
            // The length reported for a stored entry is its full size, so this reads the whole
            // file.
            PHYSFS_readBytes(file, buffer.data(), PHYSFS_uint64(length));
            PHYSFS_close(file);
            benchmark::DoNotOptimize(buffer.data());
        }
    state.SetBytesProcessed(std::int64_t(state.iterations() * files.treeBytes));
}

// The limit: the host's own open, read and close of the same loose files.
void TreePlainRead(benchmark::State& state)
{
    Fixture& files = GetFixture();
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (auto _ : state)
        for (const std::string& name : files.treeFiles)
        {
            int descriptor = ::open(name.c_str(), O_RDONLY);
            // One read of up to 64 KB takes a whole file, as every file is smaller than the
            // buffer.
            ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
            ::close(descriptor);
            benchmark::DoNotOptimize(got);
        }
    state.SetBytesProcessed(std::int64_t(state.iterations() * files.treeBytes));
}

// The plain-read baseline is registered first, so it appears first in the report.
BENCHMARK(TreePlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(TreePack)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeLoose)->Unit(benchmark::kMillisecond);
BENCHMARK(TreePhysFs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argumentCount, char** arguments)
{
    benchmark::Initialize(&argumentCount, arguments);
    // Unknown options end the run with status 1 before any fixture is built.
    if (benchmark::ReportUnrecognizedArguments(argumentCount, arguments))
        return 1;
    try
    {
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (Debug::Exception* error)
    {
        std::fprintf(stderr, "%s\n", Strings::ToUtf8(error->Describe()).c_str());
        return 1;
    }
    // A non-null fixture means the scratch folder exists and must be removed.
    if (fixture)
    {
        // PhysicsFS is shut down so the mounted ZIP is released before its folder is deleted.
        if (PHYSFS_isInit())
            PHYSFS_deinit();
        // The working folder is the scratch folder, so the process leaves it before removing it.
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(fixture->folder);
    }
    benchmark::Shutdown();
    return 0;
}
