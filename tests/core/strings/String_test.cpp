/*
 * Checks the engine's string classes in three ways. First, a borrowed buffer is read in place
 * until a change makes the string copy it into storage of its own. Second, conversion to and from
 * UTF-8 replaces input that cannot be encoded or decoded. Third, the narrow/wide and
 * integer-formatting helpers are checked.
 */
#include "core/strings/String.h"

#include <gtest/gtest.h>
#include <string>

using namespace Korvane::Strings;

namespace
{

TEST(Strings, BorrowedBufferIsReadInPlaceAndCopiedOnChange)
{
    char16_t buffer[] = u"borrowed";
    WString borrowed = WString::Borrow(buffer, 8);
    EXPECT_TRUE(borrowed.IsBorrowed());
    EXPECT_EQ(borrowed.Data(), buffer);
    EXPECT_EQ(borrowed.Length(), 8u);

    // Copying a borrowed string does not borrow again, so the copy is unaffected when the caller's
    // buffer changes afterwards.
    WString copy = borrowed;
    EXPECT_FALSE(copy.IsBorrowed()) << "a copy owns its characters";
    // Writing the caller's buffer shows through the borrowed string, which proves it reads the
    // buffer in place rather than a snapshot.
    buffer[0] = u'B';
    EXPECT_EQ(borrowed, std::u16string_view(u"Borrowed"));
    EXPECT_EQ(copy, std::u16string_view(u"borrowed"));

    // Appending first copies the characters, so the string stops borrowing and the caller's buffer
    // keeps its eight characters.
    borrowed += u" text";
    EXPECT_FALSE(borrowed.IsBorrowed());
    EXPECT_EQ(borrowed, std::u16string_view(u"Borrowed text"));
    EXPECT_EQ(std::u16string_view(buffer), u"Borrowed") << "the buffer is never written";

    // A part of a buffer, and a null buffer.
    const char text[] = "abcdef";
    // Borrow takes an explicit length, so only the first 3 of the 6 characters are seen; no
    // terminator is needed.
    NString part = NString::Borrow(text, 3);
    EXPECT_EQ(part.ToStd(), "abc");
    // A null pointer gives an empty string even with a nonzero length, both through Borrow and
    // through the constructor.
    EXPECT_TRUE(NString::Borrow(nullptr, 5).Empty());
    EXPECT_TRUE(NString(static_cast<const char*>(nullptr)).Empty());
}

TEST(Strings, Utf8AtTheSystemBoundary)
{
    const std::u16string wide = u"Kitchen «é» \U0001F56F end";
    const std::string utf8 = ToUtf8(wide);
    EXPECT_EQ(utf8, "Kitchen \xC2\xAB\xC3\xA9\xC2\xBB \xF0\x9F\x95\xAF end");
    // Decoding the encoded text gives back the original, including the character outside the
    // 16-bit range that needs a surrogate pair.
    EXPECT_EQ(FromUtf8(utf8), wide);

    const struct
    {
        std::string input;
        std::u16string expected;
    } invalid[] = {
        {"a\x80z", u"a\uFFFDz"},       // stray continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"}, // overlong form
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"ab\xE2\x82", u"ab\uFFFD\uFFFD"},                 // cut short at the end
    };
    // In each row, every byte that cannot start or continue a valid sequence becomes its own
    // U+FFFD, so a sequence of three bad bytes yields three replacements rather than one.
    for (const auto& c : invalid)
        EXPECT_EQ(FromUtf8(c.input), c.expected);
    // A lone surrogate cannot be written as UTF-8.
    EXPECT_EQ(ToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");
    // A lone low surrogate is replaced in the same way as a lone high one.
    EXPECT_EQ(ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
}

TEST(Strings, WidenNarrowAndIntegers)
{
    // Widen maps each byte to the code unit of the same value, as 0xE9 becoming U+00E9 shows, and
    // Narrow reverses it.
    EXPECT_EQ(Widen("Key \xE9"), u"Key \u00E9");
    EXPECT_EQ(Narrow(u"Key \u00E9"), "Key \xE9");
    // The most negative 32-bit value, whose magnitude does not fit in 32 bits, formats without
    // losing its sign.
    EXPECT_EQ(FormatInt(-2147483648LL), "-2147483648");
    EXPECT_EQ(FormatIntWide(640), u"640");
    EXPECT_EQ(FormatIntWide(0), u"0");
}

} // namespace
