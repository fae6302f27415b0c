/*
 * Checks that the cursor display count nests, with each hide lowering it and each show raising it.
 * Also checks that a message box goes to the innermost live recorder, or to standard error when
 * there is no display at all.
 */
#include "platform/os/Cursor.h"
#include "platform/os/MessageBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace Korvane::OS;

TEST(Cursor, DisplayCountNestsAroundZero)
{
    // Expectations are relative to the count on entry, since it need not be zero: from 0, two
    // hides give -1 and -2, and three shows climb back to 1.
    std::int32_t start = CursorDisplayCount();
    EXPECT_EQ(ShowCursor(false), start - 1);
    EXPECT_EQ(ShowCursor(false), start - 2);
    EXPECT_EQ(ShowCursor(true), start - 1);
    EXPECT_EQ(ShowCursor(true), start);
    EXPECT_EQ(ShowCursor(true), start + 1);
    EXPECT_EQ(ShowCursor(false), start);
}

TEST(MessageBox, RecorderTakesBoxesWhileItLives)
{
    MessageBoxRecorder outer;
    {
        MessageBoxRecorder inner;
        EXPECT_EQ(ShowMessageBox(nullptr, u"Text «1»", u"Caption", MB_OK), IDOK);
        ASSERT_EQ(inner.Boxes().size(), 1u);
        EXPECT_EQ(inner.Boxes()[0].caption, u"Caption");
        EXPECT_EQ(inner.Boxes()[0].text, u"Text «1»");
    }
    // Shown after inner is destroyed, so outer records only this box.
    ShowMessageBox(nullptr, u"Second", u"", MB_ICONERROR);
    ASSERT_EQ(outer.Boxes().size(), 1u);
    EXPECT_EQ(outer.Boxes()[0].text, u"Second");
    EXPECT_EQ(outer.Boxes()[0].flags, MB_ICONERROR);
}

TEST(MessageBoxDeathTest, WithoutADisplayTheTextGoesToStandardError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            ShowMessageBox(nullptr, u"There has been an error:\n\n«détail»", u"Fatal Error", MB_OK);
            std::exit(7);
        },
        testing::ExitedWithCode(7), testing::HasSubstr("Fatal Error\nThere has been an error:\n\n«détail»\n"));
}
