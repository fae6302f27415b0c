// The directory browser over host and packed folders, and the file-name check.

#include "IoTestSupport.h"
#include "io/DirectoryBrowser.h"
#include "io/Exception.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"

#include <set>

namespace Korvane::Tests
{
namespace
{

using IO::DirectoryBrowser;

// Each test gets data/ui holding two files and a fonts folder, a 6-byte data/b and an empty
// data/a; the file manager works relative to the scratch folder.
class DirectoryBrowserTest : public ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        WriteHostFile("data/ui/menu.xml", "menu");
        WriteHostFile("data/ui/style.cps", "st");
        WriteHostFile("data/b", "file b");
        std::filesystem::create_directories("data/ui/fonts");
        std::filesystem::create_directories("data/a");
    }

    // A set is used so the comparison does not depend on the browser's listing order.
    static std::set<std::string> Folders(const DirectoryBrowser& browser)
    {
        std::set<std::string> names;
        for (std::size_t i = 0; i < browser.GetFolderCount(); ++i)
            names.insert(Utf8(browser.GetFolderName(i)));
        return names;
    }

    Core::VirtualFileMan files;
};

TEST_F(DirectoryBrowserTest, ListsAndMovesThroughFolders)
{
    // The relative start path comes back with a "./" prefix; the sizes 4 and 2 are the byte counts
    // of "menu" and "st".
    DirectoryBrowser browser(files, u"data/ui");
    EXPECT_EQ(browser.GetPath(), u"./data/ui");
    EXPECT_EQ(Folders(browser), std::set<std::string>{"fonts"});
    ASSERT_EQ(browser.GetFileCount(), 2u);
    std::set<std::string> fileNames;
    for (std::size_t i = 0; i < browser.GetFileCount(); ++i)
        fileNames.insert(Utf8(browser.GetFileName(i)) + ":" +
                         std::to_string(browser.GetFileSize(i)));
    EXPECT_EQ(fileNames, (std::set<std::string>{"menu.xml:4", "style.cps:2"}));
    EXPECT_TRUE(browser.HasFile(u"menu.xml"));
    EXPECT_FALSE(browser.HasFile(u"fonts"));

    // "../.." from ./data/ui reaches ".", and a path that goes into fonts and back out collapses
    // to ./data/ui.
    browser.ChangeFolder(u"../..");
    EXPECT_EQ(browser.GetPath(), u".");
    browser.ChangeFolder(u"./data/ui/fonts/..");
    EXPECT_EQ(browser.GetPath(), u"./data/ui");

    // There is one folder (index 0) and there are two files (0 and 1), so these indices are one
    // past the end.
    ExpectThrows<IO::PathException>([&] { browser.GetFolderName(1); },
                                    u"Illigal Folder-number asked.");
    ExpectThrows<IO::PathException>([&] { browser.GetFileName(2); }, u"Illigal File-number asked.");
}

// The failing move's message names both paths, and its Describe text carries the inner cause; the
// path and the listing stay as they were before the call.
TEST_F(DirectoryBrowserTest, FailedMovesAreWrappedAndLeaveTheBrowserWhereItWas)
{
    DirectoryBrowser browser(files, u"data");
    browser.ChangeFolder(u"..");
    EXPECT_EQ(browser.GetPath(), u".");
    std::u16string text =
        ExpectThrows<IO::PathException>([&] { browser.ChangeFolder(u".."); }, u"From «.» to «..»");
    EXPECT_NE(text.find(u"Moving above base directory."), std::u16string::npos);
    EXPECT_EQ(browser.GetPath(), u".");

    text = ExpectThrows<IO::PathException>([&] { browser.ChangeFolder(u"data/none"); },
                                           u"From «.» to «data/none»");
    EXPECT_NE(text.find(u"IO::RebuildList error: Directory does not exist: './data/none'."),
              std::u16string::npos);
    EXPECT_EQ(browser.GetPath(), u".");
    EXPECT_NE(Folders(browser).count("data"), 0u);
}

TEST_F(DirectoryBrowserTest, OpensFilesByRelativeNamesAndCreatesFolders)
{
    DirectoryBrowser browser(files, u"data");
    // "a/../b" is resolved against ./data, and 6 is the length of "file b".
    auto file = browser.OpenFile(u"a/../b", IO::OpenFlags::Read);
    EXPECT_EQ(file->GetPath(), u"./data/b");
    EXPECT_EQ(file->GetSize(), 6u);

    browser.CreateFolder(u"new");
    EXPECT_TRUE(IO::IsFolderPath(files, u"./data/new"));
    EXPECT_FALSE(IO::IsFilePath(files, u"./data/new"));
    EXPECT_TRUE(IO::IsFilePath(files, u"data/b"));
}

// Accented letters, spaces, hyphens and dots are accepted; an empty name, or "name" followed by
// any one of the nine reserved characters, is rejected.
TEST(FileNames, RejectEmptyNamesAndReservedCharacters)
{
    EXPECT_TRUE(IO::IsValidFileName(u"two words"));
    EXPECT_TRUE(IO::IsValidFileName(u"\u00C9l\u00E8ve-1.user"));
    EXPECT_FALSE(IO::IsValidFileName(u""));
    for (char16_t reserved : std::u16string_view(u"<>:\"/\\|?*"))
        EXPECT_FALSE(IO::IsValidFileName(std::u16string(u"name") + reserved)) << char(reserved);
}

} // namespace
} // namespace Korvane::Tests
