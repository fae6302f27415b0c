// The file manager: path normalisation, what a path names, opening, reading and
// writing host and packed files, folders and listings.

#include "IoTestSupport.h"
#include "io/Exception.h"
#include "io/PhysFile.h"
#include "io/VirtualFile.h"
#include "io/VirtualFileMan.h"

#include <set>

namespace Korvane::Tests
{
namespace
{

using Core::VirtualFileMan;
using IO::FileState;
using IO::OpenFlags;

// Covers VirtualFileMan end to end. It checks how NormalisePath rewrites path spellings, GetState
// and Exists on host and packed paths, and opening with each combination of flags. It also covers
// reading, seeking and buffered writing, folder creation, deletion, listings, and the text of path
// and file exceptions. MountDataPack packs a small ./data tree, deletes the loose copy and mounts
// the pack. Any host file written under ./data afterwards therefore competes with a packed one.
// ReadAllText reads a whole file through ReadAll into a string of the length it returns.
std::string ReadAllText(IO::IFile& file)
{
    std::unique_ptr<std::uint8_t[]> bytes;
    // ReadAll allocates the buffer itself and returns the number of bytes it filled.
    std::uint32_t count = file.ReadAll(bytes);
    return std::string(reinterpret_cast<char*>(bytes.get()), count);
}

TEST(NormalisePath, SpellingsOfOnePathBecomeOne)
{
    // These rows show the rules: "./" is put in front, doubled slashes and "." parts are dropped,
    // and ".." removes the part before it. A backslash is not a separator, and letter case is
    // kept.
    const std::pair<std::u16string, std::u16string> examples[] = {
        {u"data/ui/a.xml", u"./data/ui/a.xml"},
        {u"./data//ui/a.xml", u"./data/ui/a.xml"},
        {u"./data/./ui/a.xml", u"./data/ui/a.xml"},
        {u"./data/sub/../ui/a.xml", u"./data/ui/a.xml"},
        {u".//data///./././ui//a.xml", u"./data/ui/a.xml"},
        {u"./data/a/b/../../ui/a.xml", u"./data/ui/a.xml"},
        {u"./data/../x", u"./x"},
        {u"data\\ui", u"./data\\ui"},
        {u"./Data/UI", u"./Data/UI"},
    };
    for (const auto& [input, expected] : examples)
    {
        std::u16string path = input;
        VirtualFileMan::NormalisePath(path);
        EXPECT_EQ(Utf8(path), Utf8(expected)) << Utf8(input);
    }
}

TEST(NormalisePath, ClimbingAboveTheFirstComponentIsAPathError)
{
    for (std::u16string path : {u"./../a.xml", u"../a.xml", u"./data/../../a.xml"})
    {
        std::u16string text = ExpectThrows<IO::PathException>(
            [&] { VirtualFileMan::NormalisePath(path); }, u"Path leads above its first folder.");
        // The reported path starts with "./", even for an input that did not.
        EXPECT_NE(text.find(u"Concerning path «./"), std::u16string::npos);
    }
}

class FileManTest : public ScratchFolder
{
protected:
    // A pack of ./data holding ui/a.xml, ui/b.xml and more/c.txt, mounted at "."; the
    // host folder ./data is removed afterwards.
    void MountDataPack()
    {
        WriteHostFile("data/ui/a.xml", "packed a");
        WriteHostFile("data/ui/b.xml", "packed b");
        WriteHostFile("data/more/c.txt", "0123456789");
        files.Pack(u"./data");
        std::filesystem::remove_all("data");
        ASSERT_TRUE(files.Mount(u"data.nfpacked"));
    }

    VirtualFileMan files;
};

TEST_F(FileManTest, LooseFilesWinOverPackedOnes)
{
    MountDataPack();
    auto packed = files.Open(u"data/ui/a.xml", OpenFlags::Read);
    EXPECT_NE(dynamic_cast<IO::VirtualFile*>(packed.get()), nullptr);
    EXPECT_EQ(ReadAllText(*packed), "packed a");

    // A host folder ./data alone does not hide the packed files below it.
    std::filesystem::create_directories("data/ui");
    // The host folder now exists, yet the packed file below it is still served from the pack.
    EXPECT_EQ(files.GetState(u"./data"), FileState::Folder);
    EXPECT_EQ(files.GetState(u"./data/ui/a.xml"), FileState::PackedFile);
    EXPECT_NE(dynamic_cast<IO::VirtualFile*>(files.Open(u"./data/ui/a.xml", OpenFlags::Read).get()),
              nullptr);

    WriteHostFile("data/ui/a.xml", "loose a");
    // A loose host file at the same path takes precedence over the packed one.
    EXPECT_EQ(files.GetState(u"./data/ui/a.xml"), FileState::File);
    auto loose = files.Open(u"./data/ui/a.xml", OpenFlags::Read);
    EXPECT_NE(dynamic_cast<IO::PhysFile*>(loose.get()), nullptr);
    EXPECT_EQ(ReadAllText(*loose), "loose a");
}

TEST_F(FileManTest, PackLookupIsExactAndCaseSensitive)
{
    WriteHostFile("datax/ui/a.xml", "x");
    files.Pack(u"./datax");
    std::filesystem::remove_all("datax");
    MountDataPack();
    ASSERT_TRUE(files.Mount(u"datax.nfpacked"));

    // Lookup must match exactly. A different case, the prefix "dat" or a path below a file are all
    // missing. Each pack answers only for its own tree, so datax has no b.xml.
    const std::pair<std::u16string, std::uint32_t> states[] = {
        {u"./data/ui/a.xml", FileState::PackedFile}, {u"./data/ui/A.xml", FileState::Missing},
        {u"./Data/ui/a.xml", FileState::Missing},    {u"./data/ui", FileState::PackedFolder},
        {u"./data/ui/a.xml/x", FileState::Missing},  {u"./datax/ui/a.xml", FileState::PackedFile},
        {u"./datax/ui/b.xml", FileState::Missing},   {u"./dat/ui/a.xml", FileState::Missing},
    };
    for (const auto& [path, state] : states)
        EXPECT_EQ(files.GetState(path), state) << Utf8(path);
    EXPECT_TRUE(files.Exists(u"./data/ui/b.xml"));
    // Exists is true only for files, whether packed or loose, and false for a packed folder.
    EXPECT_FALSE(files.Exists(u"./data/ui"));
}

TEST_F(FileManTest, MountPointInASubfolderAnswersOnlyBelowIt)
{
    WriteHostFile("packs/content/a.txt", "sub");
    files.Pack(u"./packs/content");
    std::filesystem::remove_all("packs/content");
    ASSERT_TRUE(files.Mount(u"./packs/content.nfpacked"));
    EXPECT_EQ(files.GetState(u"./packs/content/a.txt"), FileState::PackedFile);
    // "./packsX/..." begins with the mount point's letters but is not below it.
    EXPECT_EQ(files.GetState(u"./packsXcontent/a.txt"), FileState::Missing);
}

// Reading and seeking bounds hold the same for host and packed files.
TEST_F(FileManTest, ReadsAndSeeksStopAtTheEndOfBothFileKinds)
{
    MountDataPack();
    WriteHostFile("loose.txt", "0123456789");
    for (std::u16string path : {u"./loose.txt", u"./data/more/c.txt"})
    {
        SCOPED_TRACE(Utf8(path));
        auto file = files.Open(path, OpenFlags::Read);
        char buffer[16] = {};
        // A zero-byte read succeeds, returns 0 and leaves the position unchanged.
        EXPECT_EQ(file->Read(buffer, 0), 0u);
        EXPECT_EQ(file->Read(buffer, 4), 4u);
        EXPECT_EQ(std::string(buffer, 4), "0123");
        EXPECT_EQ(file->Read(buffer, 6), 6u);
        EXPECT_EQ(file->GetPosition(), 10u);
        // A read past the end throws and leaves the position at 10.
        ExpectThrows<IO::FileException>([&] { file->Read(buffer, 1); },
                                        u"Reading beyond end of file.");
        EXPECT_EQ(file->GetPosition(), 10u);

        // Seeking exactly to the size is allowed, while one byte further throws.
        file->Seek(10);
        ExpectThrows<IO::FileException>([&] { file->Seek(11); }, u"Seeking beyond end of file.");
        EXPECT_EQ(file->GetPosition(), 10u);

        file->Seek(7);
        // ReadSome returns the short count of 3, unlike Read, which throws.
        EXPECT_EQ(file->ReadSome(buffer, 16), 3u);
        EXPECT_EQ(std::string(buffer, 3), "789");

        file->Seek(2);
        // The reopened handle starts at the same position, and reading through it does not move
        // the first handle.
        auto second = file->Reopen();
        EXPECT_EQ(second->GetPosition(), 2u);
        EXPECT_EQ(second->Read(buffer, 2), 2u);
        EXPECT_EQ(std::string(buffer, 2), "23");
        EXPECT_EQ(file->GetPosition(), 2u);
        // The extension is returned without its dot, which here is "txt" or "xml".
        EXPECT_EQ(file->GetExtension(), path.substr(path.rfind(u'.') + 1));
    }
}

TEST_F(FileManTest, PackedFilesOpenAtOnceReadIndependently)
{
    MountDataPack();
    auto a = files.Open(u"./data/ui/a.xml", OpenFlags::Read);
    auto c = files.Open(u"./data/more/c.txt", OpenFlags::Read);
    char buffer[8];
    a->Read(buffer, 3);
    c->Seek(5);
    c->Read(buffer + 3, 2);
    a->Read(buffer + 5, 3);
    // The buffer shows that each handle keeps its own position: "pac" from a, "56" from c at 5,
    // then "ked" where a left off.
    EXPECT_EQ(std::string(buffer, 8), "pac56ked");
    a.reset();
    // The handle given back is lent again; the next file reads its own window.
    auto b = files.Open(u"./data/ui/b.xml", OpenFlags::Read);
    EXPECT_EQ(ReadAllText(*b), "packed b");
    EXPECT_EQ(ReadAllText(*c), "0123456789");
}

TEST_F(FileManTest, OpenFailuresNameTheirCause)
{
    WriteHostFile("exists.txt", "x");
    ExpectThrows<IO::PathException>(
        [&] { files.Open(u"exists.txt", OpenFlags::Write | OpenFlags::CreateNew); },
        u"File already exist.");
    ExpectThrows<IO::PathException>([&] { files.Open(u"missing.txt", OpenFlags::Read); },
                                    u"File does not exist.");
    ExpectThrows<IO::PathException>(
        [&] { files.Open(u"nowhere/new.txt", OpenFlags::Write | OpenFlags::Create); },
        u"File's path does not exist.");
    // Reading never creates a file.
    ExpectThrows<IO::FileException>(
        [&] { files.Open(u"new.txt", OpenFlags::Read | OpenFlags::Create); },
        u"Problem opening file.");
    // The failed Read with Create must leave no file on the host.
    EXPECT_FALSE(std::filesystem::exists("new.txt"));
    ExpectThrows<IO::PathException>([&] { files.Delete(u"missing.txt"); }, u"File does not exist.");
}

TEST_F(FileManTest, WritingFollowsTheOpenFlags)
{
    WriteHostFile("existing.txt", "old contents");
    // Write with Create empties an existing file.
    auto emptied = files.Open(u"existing.txt", OpenFlags::Write | OpenFlags::Create);
    EXPECT_EQ(emptied->GetSize(), 0u);
    emptied.reset();
    EXPECT_EQ(ReadHostFile("existing.txt"), "");

    WriteHostFile("update.txt", "abcdef");
    {
        // Read with Write keeps the contents, so the write replaces bytes 2 and 3 only, moving the
        // position to 2 + 2 = 4.
        auto update = files.Open(u"update.txt", OpenFlags::Read | OpenFlags::Write);
        update->Seek(2);
        update->Write("XY", 2);
        update->Flush();
        EXPECT_EQ(update->GetPosition(), 4u);
        char rest[2];
        update->Read(rest, 2);
        EXPECT_EQ(std::string(rest, 2), "ef");
    }
    EXPECT_EQ(ReadHostFile("update.txt"), "abXYef");

    auto truncating =
        files.Open(u"update.txt", OpenFlags::Read | OpenFlags::Write | OpenFlags::Truncate);
    EXPECT_EQ(truncating->GetSize(), 0u);
}

TEST_F(FileManTest, BufferedWritesReachTheFileEvenWithoutFlush)
{
    std::string expected;
    {
        auto file = files.Open(u"log.bin", OpenFlags::Write | OpenFlags::Create);
        // Small pieces that cross the 128-byte buffer, then one large enough to bypass it.
        for (int piece = 0; piece < 30; ++piece)
        {
            // The pieces "piece 0;" to "piece 9;" are 8 bytes each and the next twenty 9 bytes
            // each, 80 + 180 = 260 bytes in all.
            std::string text = "piece " + std::to_string(piece) + ";";
            file->Write(text.data(), std::uint32_t(text.size()));
            expected += text;
        }
        EXPECT_LT(file->GetPosition(), expected.size()); // the buffered tail is not counted
        std::string large(300, 'L');
        file->Write(large.data(), std::uint32_t(large.size()));
        expected += large;
        // After the 300-byte write, the position counts all 260 + 300 = 560 bytes.
        EXPECT_EQ(file->GetPosition(), expected.size());
        file->Write("tail", 4);
        expected += "tail";
        // Released without Flush.
    }
    // Even the last buffered "tail" reaches the file when the handle is released.
    EXPECT_EQ(ReadHostFile("log.bin"), expected);

    auto file = files.Open(u"log.bin", OpenFlags::Read | OpenFlags::Write);
    // Truncate empties an open file, and the bytes written after it give a size of 3 once flushed.
    file->Truncate();
    EXPECT_EQ(file->GetSize(), 0u);
    file->Write("new", 3);
    file->Flush();
    EXPECT_EQ(file->GetSize(), 3u);
    file.reset();
    EXPECT_EQ(ReadHostFile("log.bin"), "new");
}

TEST_F(FileManTest, PackedOnlyFilesAreReadOnly)
{
    MountDataPack();
    // Opening a packed-only file for writing throws with this text, and the returned message must
    // not be empty.
    EXPECT_EQ(ExpectThrows<Debug::Exception>(
                  [&] { files.Open(u"./data/ui/a.xml", OpenFlags::Write); },
                  u"Not implemented: void VirtualFileMan::EnsureFile(const wchar_t *)")
                  .empty(),
              false);
    // Deleting a path that only the pack holds throws nothing and leaves the packed entry in
    // place.
    files.Delete(u"./data/ui/a.xml");
    EXPECT_EQ(files.GetState(u"./data/ui/a.xml"), FileState::PackedFile);

    // A new file in a folder that only the pack holds gets its host folder first.
    auto created = files.Open(u"./data/more/new.txt", OpenFlags::Write | OpenFlags::Create);
    created->Write("n", 1);
    created.reset();
    EXPECT_EQ(files.GetState(u"./data/more"), FileState::Folder);
    EXPECT_EQ(ReadHostFile("data/more/new.txt"), "n");
    EXPECT_EQ(files.GetState(u"./data/more/c.txt"), FileState::PackedFile);
}

TEST_F(FileManTest, FoldersAreCreatedWithTheirParentsAndFilesDeleted)
{
    // CreateFolder makes every missing parent folder along the path.
    files.CreateFolder(u"./a/b/c");
    EXPECT_EQ(files.GetState(u"a/b/c"), FileState::Folder);
    files.CreateFolder(u"./a/b/c"); // already there: nothing to do
    WriteHostFile("a/blocker", "x");
    // The folder cannot be created because one part of its path is an existing file.
    ExpectThrows<IO::PathException>([&] { files.CreateFolder(u"./a/blocker/d"); },
                                    u"Could not create folder!");
    files.Delete(u"a/blocker");
    EXPECT_EQ(files.GetState(u"a/blocker"), FileState::Missing);
}

TEST_F(FileManTest, ListingsGivePackedEntriesFirstThenHostEntriesByName)
{
    MountDataPack();
    WriteHostFile("data/ui/host.xml", "12345");
    std::filesystem::create_directories("data/ui/hostfolder");

    VirtualFileMan::ListingEntry entry;
    // OpenListing also fills entry with what the listed path itself is, here a folder.
    auto listing = files.OpenListing(u"data/ui", entry);
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(entry.kind, VirtualFileMan::ListingEntry::Folder);
    std::set<std::string> names;
    std::set<std::string> hostNames;
    while (files.NextEntry(*listing, entry))
    {
        std::string described =
            Utf8(entry.name) + ":" + std::to_string(entry.kind) + ":" + std::to_string(entry.size);
        // The pack holds exactly a.xml and b.xml under ui, and packed entries come first. So the
        // first two entries are the packed ones and the rest are host entries.
        if (names.size() < 2)
            names.insert(described);
        else
            hostNames.insert(described);
    }
    // After the last entry, NextEntry sets the kind to None.
    EXPECT_EQ(entry.kind, VirtualFileMan::ListingEntry::None);
    files.CloseListing(std::move(listing));
    // Kind 1 marks a file and kind 2 a folder, and a folder's size is 0. Both packed files are 8
    // bytes long.
    EXPECT_EQ(names, (std::set<std::string>{"a.xml:1:8", "b.xml:1:8"}));
    // "." and ".." never appear, whatever order the host lists them in.
    EXPECT_EQ(hostNames, (std::set<std::string>{"host.xml:1:5", "hostfolder:2:0"}));

    auto root = files.OpenListing(u"./data", entry);
    ASSERT_NE(root, nullptr);
    std::set<std::string> rootNames;
    while (files.NextEntry(*root, entry))
        rootNames.insert(Utf8(entry.name));
    // The set merges the two "ui" entries, one from the pack and one from the host folder.
    EXPECT_EQ(rootNames, (std::set<std::string>{"ui", "more"})); // "ui" is listed twice

    EXPECT_EQ(files.OpenListing(u"./nothing", entry), nullptr);
    // A path that does not exist gives no listing and sets the kind to Missing.
    EXPECT_EQ(entry.kind, VirtualFileMan::ListingEntry::Missing);
}

TEST(IoExceptions, PathAndFileExceptionsNameWhatTheyConcern)
{
    // When a source name and line are given, the description shows them before the path.
    IO::PathException located(u"./x.txt", u"Broken.", "A", 57);
    EXPECT_EQ(Utf8(located.Describe()),
              "- <IO Path Exception>:\nIn <A>, l. 57, Concerning path «./x.txt»\n  \"Broken.\"");
    IO::PathException wrapping(u"./y", u"Outer.", new Debug::Exception(u"Inner."));
    // A wrapped exception's own description follows after a blank line, headed "Inner exception".
    EXPECT_EQ(Utf8(wrapping.Describe()),
              "- <IO Path Exception>:\nConcerning path «./y»\n  \"Outer.\"\n\n"
              "   Inner exception:\n- <Exception>:\n  Inner.");
    IO::FileException file(nullptr, u"./z.bin", u"Problem opening file.");
    EXPECT_EQ(Utf8(file.Describe()),
              "- <IO File Exception>:\nConcerning file «./z.bin»\n  \"Problem opening file.\"");
}

} // namespace
} // namespace Korvane::Tests
