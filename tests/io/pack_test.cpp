// The pack file: its integer and string coding, the bytes the packer writes, and the
// reader's answers to damaged packs.

#include "IoTestSupport.h"
#include "core/collections/KeyValues.h"
#include "io/Exception.h"
#include "io/PackDirectoryReader.h"
#include "io/PackFormat.h"
#include "io/PhysFile.h"
#include "io/VirtualFile.h"
#include "io/VirtualFileMan.h"

#include <vector>

namespace Korvane::Tests
{
namespace
{

using Core::VirtualFileMan;
using IO::OpenFlags;

// Tests the pack format at three levels: the packed integer and string codings against fixed byte
// tables, the exact bytes the packer writes for a folder, and how mounting reacts to foreign,
// short or damaged packs. Bytes and Repeated build expected byte strings. DecodeFrom writes bytes
// to coded.bin on the host and runs a PackDirectoryReader over it from offset zero, the same
// reader a mount uses. Pack tests write loose host files and pack a folder into a .nfpacked file
// named after it. They often delete the loose folder afterwards, so later reads can only come from
// the pack.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(char(value));
    return bytes;
}

std::string Repeated(const std::string& piece, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}

class PackTest : public ScratchFolder
{
protected:
    // Decodes `bytes` with the directory reader, as the mount does.
    template <typename Decode> auto DecodeFrom(const std::string& bytes, Decode decode)
    {
        WriteHostFile("coded.bin", bytes);
        IO::PhysFile file(nullptr, u"./coded.bin", OpenFlags::Read);
        // Offset 0 makes the reader start at the first byte of coded.bin, so the table's bytes are
        // decoded with nothing before them.
        IO::PackDirectoryReader reader(file, 0);
        return decode(reader);
    }

    VirtualFileMan files;
};

TEST_F(PackTest, PackedIntegersAndStringsMatchTheFormatBothWays)
{
    const struct
    {
        std::int64_t value;
        std::string bytes;
    } integers[] = {
        {0, Bytes({0x00})},
        {63, Bytes({0x3F})},
        {64, Bytes({0x40, 0x01})},
        {200, Bytes({0x48, 0x03})},
        {8192, Bytes({0x40, 0x80, 0x01})},
        {10000, Bytes({0x50, 0x9C, 0x01})},
        {2147483647, Bytes({0x7F, 0xFF, 0xFF, 0xFF, 0x0F})},
    };
    // Each row is checked in both directions: the writer must produce exactly these bytes, and the
    // reader must return exactly this value.
    for (const auto& example : integers)
    {
        std::string written;
        IO::PackFormat::AppendPackedInteger(written, example.value);
        EXPECT_EQ(written, example.bytes) << example.value;
        EXPECT_EQ(
            DecodeFrom(example.bytes, [](auto& reader) { return reader.ReadPackedInteger(); }),
            example.value);
    }
    // The reader honours the sign bit, which the writer never sets.
    EXPECT_EQ(
        DecodeFrom(Bytes({0xC8, 0x03}), [](auto& reader) { return reader.ReadPackedInteger(); }),
        -200);

    const struct
    {
        std::u16string text;
        std::string bytes;
    } strings[] = {
        {u"ab", Bytes({0x02, 0x61, 0x62})},
        {u"\u00E9", Bytes({0x01, 0xC3, 0xA9})},
        {u"\u20AC\u007F", Bytes({0x02, 0xE2, 0x82, 0xAC, 0xC1, 0xBF})},
    };
    for (const auto& example : strings)
    {
        std::string written;
        IO::PackFormat::AppendPackedString(written, example.text);
        EXPECT_EQ(written, example.bytes);
        EXPECT_EQ(DecodeFrom(example.bytes, [](auto& reader) { return reader.ReadPackedString(); }),
                  example.text);
    }
    // A four-byte lead keeps the low 16 bits.
    EXPECT_EQ(DecodeFrom(Bytes({0x01, 0xF0, 0x9F, 0x98, 0x80}),
                         [](auto& reader) { return reader.ReadPackedString(); }),
              u"\uF600");
}

TEST_F(PackTest, PackingOneSmallFileGivesTheThirtySixBytesAndMountsBack)
{
    WriteHostFile("data/a.txt", "abc");
    // Pack writes data.nfpacked beside the packed folder, in the current directory.
    files.Pack(u"./data");

    // The 36 bytes add up as follows. The 13-byte header plus 4 offset bytes make 17. Then 'd', 4
    // and "data" bring it to 23, and 'f', 5 and "a.txt" to 30. The size byte makes 31, "xx" makes
    // 33, and "abc" makes 36. So the offset field 0x21, stored low byte first, is 33, where the
    // contents begin.
    std::string expected = std::string("[packed v1.0]") + Bytes({0x21, 0, 0, 0}) + "d" +
                           Bytes({0x04}) + "data" + "f" + Bytes({0x05}) + "a.txt" + Bytes({0x03}) +
                           "xx" + "abc";
    ASSERT_EQ(expected.size(), 36u);
    EXPECT_EQ(ReadHostFile("data.nfpacked"), expected);

    // Deleting the loose folder means every later answer must come from the mounted pack.
    std::filesystem::remove_all("data");
    VirtualFileMan mounted;
    ASSERT_TRUE(mounted.Mount(u"data.nfpacked"));
    EXPECT_EQ(mounted.GetMount(0).GetRoot().GetName(), u".");
    // The path is given once without "./" and once with it, and both resolve.
    EXPECT_EQ(mounted.GetState(u"data/a.txt"), IO::FileState::PackedFile);
    EXPECT_EQ(mounted.GetState(u"./data"), IO::FileState::PackedFolder);
    auto file = mounted.Open(u"./data/a.txt", OpenFlags::Read);
    // The handle must be a VirtualFile over the pack, not a host file.
    ASSERT_NE(dynamic_cast<IO::VirtualFile*>(file.get()), nullptr);
    ASSERT_EQ(file->GetSize(), 3u);
    char contents[3];
    file->Read(contents, 3);
    EXPECT_EQ(std::string(contents, 3), "abc");
}

TEST_F(PackTest, NestedTreeSurvivesPackAndMountIncludingEmptyFoldersAndLargeFiles)
{
    // Multiplying by 7 gives each position a varying byte, so a misplaced window in the pack would
    // show. A size of 10000 takes three bytes in the packed integer coding.
    std::string large(10000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    WriteHostFile("tree/one.bin", large);
    WriteHostFile("tree/sub/two.txt", "second");
    // 130 is above 63, so this size needs two bytes, as 64 does in the integer table.
    WriteHostFile("tree/sub/deeper/three.txt", std::string(130, 'z'));
    // A non-ASCII file name exercises the packed string coding inside a directory.
    WriteHostFile("tree/\u00E9t\u00E9.txt", "summer");
    std::filesystem::create_directories("tree/empty");

    files.Pack(u"./tree");
    // Renaming the loose tree takes it out of the way, so every read below must come from the
    // pack.
    std::filesystem::rename("tree", "original");
    ASSERT_TRUE(files.Mount(u"tree.nfpacked"));

    const std::pair<std::u16string, std::string> expected[] = {
        {u"./tree/one.bin", large},
        {u"./tree/sub/two.txt", "second"},
        {u"./tree/sub/deeper/three.txt", std::string(130, 'z')},
        {u"./tree/\u00E9t\u00E9.txt", "summer"},
    };
    for (const auto& [path, contents] : expected)
    {
        auto file = files.Open(path, OpenFlags::Read);
        std::unique_ptr<std::uint8_t[]> bytes;
        ASSERT_EQ(file->ReadAll(bytes), contents.size()) << Utf8(path);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), contents.size()), contents);
    }
    // The empty folder survives as a packed folder even though it holds no entries.
    EXPECT_EQ(files.GetState(u"./tree/empty"), IO::FileState::PackedFolder);

    // An empty folder is stored as 'd', its name, 'x'.
    std::filesystem::remove_all("original");
    std::filesystem::create_directories("lonely/nothing");
    files.Pack(u"./lonely");
    // substr(17) skips the header and the offset field. Two nested folders are opened here, and
    // three 'x' bytes close them.
    EXPECT_EQ(ReadHostFile("lonely.nfpacked").substr(17),
              "d" + Bytes({6}) + "lonely" + "d" + Bytes({7}) + "nothing" + "xxx");
}

TEST_F(PackTest, ForeignOrShortPacksAreSkippedSilently)
{
    // This header lacks its closing bracket.
    WriteHostFile("short.nfpacked", "[packed v1.0");
    WriteHostFile("foreign.nfpacked", "[packed v2.0]" + Bytes({17, 0, 0, 0, 'x'}));
    WriteHostFile("data/a.txt", "abc");
    files.Pack(u"./data");

    Collections::KeyValues settings("Files");
    settings.SetWString("MountIfPossible/0", u"short.nfpacked");
    settings.SetWString("MountIfPossible/1", u"missing.nfpacked");
    settings.SetWString("MountIfPossible/2", u"foreign.nfpacked");
    settings.SetWString("MountIfPossible/3", u"data.nfpacked");
    // Mounting from settings goes through the listed packs in key order. It silently passes over
    // the short, missing and foreign ones.
    files.MountFromSettings(&settings);
    ASSERT_EQ(files.GetMountCount(), 1u);
    EXPECT_EQ(files.GetMount(0).GetPackPath(), u"data.nfpacked");
}

TEST_F(PackTest, DamagedDirectoriesFailWithClearTexts)
{
    const std::string header = "[packed v1.0]";
    // 17 is the header length plus the four offset bytes, so the offset points just past the
    // offset field.
    const std::string offset17 = Bytes({17, 0, 0, 0});
    const struct
    {
        const char* what;
        std::string pack;
        std::u16string message;
    } damaged[] = {
        {"truncated after the header", header + offset17, u"Reading beyond end of file."},
        {"name runs past the end", header + offset17 + "d" + Bytes({9}) + "dat",
         u"Reading beyond end of file."},
        {"unfinished folder",
         header + offset17 + "d" + Bytes({1}) + "a" + "f" + Bytes({1}) + "b" + Bytes({0}),
         u"Reading beyond end of file."},
        {"file runs past the end",
         header + offset17 + "f" + Bytes({1}) + "a" + Bytes({0x48, 0x03}) + "x",
         u"Packed file runs past the end of the pack."},
        {"data offset past the end",
         header + Bytes({0xFF, 0xFF, 0, 0}) + "f" + Bytes({1}) + "a" + Bytes({1}) + "x",
         u"Packed file runs past the end of the pack."},
        {"negative size", header + offset17 + "f" + Bytes({1}) + "a" + Bytes({0x81}) + "x",
         u"Negative number in pack directory."},
        {"runaway nesting", header + offset17 + Repeated("d" + Bytes({0}), 5000),
         u"Pack folders nested too deeply."},
    };
    for (const auto& example : damaged)
    {
        SCOPED_TRACE(example.what);
        WriteHostFile("bad.nfpacked", example.pack);
        // A fresh manager for each case shows that a failed mount leaves no mount behind.
        VirtualFileMan manager;
        ExpectThrows<IO::FileException>([&] { manager.Mount(u"bad.nfpacked"); }, example.message);
        EXPECT_EQ(manager.GetMountCount(), 0u);
    }
}

// At launch a damaged pack is told and left out; the loose folder answers for it.
TEST_F(PackTest, ADamagedPackListedAtLaunchIsToldAndSkippedForTheLooseFiles)
{
    WriteHostFile("data/ui/a.xml", "loose");
    // The folder name says 4 bytes, but only "da" follows, so the directory is cut off partway
    // through the name.
    WriteHostFile("data.nfpacked",
                  "[packed v1.0]" + Bytes({17, 0, 0, 0}) + "d" + Bytes({4}) + "da");
    Collections::KeyValues settings("Files");
    settings.SetWString("MountIfPossible/0", u"data.nfpacked");

    // gtest captures stderr here because MountFromSettings reports the damaged pack there instead
    // of throwing.
    testing::internal::CaptureStderr();
    files.MountFromSettings(&settings);
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(files.GetMountCount(), 0u);
    EXPECT_NE(told.find("The pack \u00ABdata.nfpacked\u00BB is damaged and was skipped"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("Reading beyond end of file."), std::string::npos) << told;
    // The loose copy of 5 bytes is served because the pack was left out.
    auto file = files.Open(u"./data/ui/a.xml", OpenFlags::Read);
    EXPECT_EQ(file->GetSize(), 5u);
}

TEST_F(PackTest, PackerRefusesFoldersNestedDeeperThanTheReaderAccepts)
{
    std::string deep = "deep";
    // This builds one folder level more than MaxFolderDepth below ./deep. The packer must refuse
    // such a pack, because the reader would reject it when mounting.
    for (int level = 0; level < IO::PackFormat::MaxFolderDepth + 1; ++level)
        deep += "/d";
    std::filesystem::create_directories(deep);
    ExpectThrows<IO::PathException>([&] { files.Pack(u"./deep"); },
                                    u"Folders nested too deeply to pack.");
}

} // namespace
} // namespace Korvane::Tests
