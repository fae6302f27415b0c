// The label's text layout measured with a fixed-width stand-in font (every character 6
// pixels wide), so line breaks, splits and cuts can be read off exactly: markup, word
// wrap, splitting words that do not fit, the cut with "...", and alignment.

#include "core/strings/String.h"
#include "gui/surfaces/functionality/TextLayout.h"

#include <gtest/gtest.h>

namespace Skein::Tests
{
namespace
{

using namespace Surfaces::Functionality;
using Korvane::Strings::FromUtf8;
using Korvane::Strings::ToUtf8;

std::vector<std::string> Lines(const TextLayoutResult& result)
{
    std::vector<std::string> lines;
    for (const std::u16string& line : result.lines)
        lines.push_back(ToUtf8(line));
    return lines;
}

TextLayoutResult Lay(const std::string& text, int width, int height = 0, int lineLimit = 0,
                     TextAlign horizontal = TextAlign::Start)
{
    static std::u16string kept;
    kept = ReplaceTextMarkup(FromUtf8(text));
    TextLayoutInput input;
    input.text = kept;
    input.measure = [](std::u16string_view run) { return 6.0f * float(run.size()); };
    input.width = width;
    input.height = height;
    input.lineLimit = lineLimit;
    input.lineHeight = 12;
    input.ascent = 10;
    input.horizontal = horizontal;
    return LayOutText(input);
}

using Strings = std::vector<std::string>;

TEST(TextLayout, MarkupBecomesLineBreaksAndCharactersWithTheAmpersandLast)
{
    EXPECT_EQ(ToUtf8(ReplaceTextMarkup(u"a<br/>b &amp; &lt;c&rt; &quot;d&quot; &apos;")),
              "a\nb & <c> \"d\" '");
    EXPECT_EQ(ToUtf8(ReplaceTextMarkup(u"&amp;lt;")), "&lt;")
        << "an escaped ampersand before the letters of another escape shows that escape";
    EXPECT_EQ(Lines(Lay("one<br/>two", 0)), (Strings{"one", "two"}));
    EXPECT_EQ(Lines(Lay("salt &amp; pepper", 0)), (Strings{"salt & pepper"}));
}

TEST(TextLayout, WordsWrapSplitAndCut)
{
    struct Case
    {
        const char* text;
        int width, height, limit;
        Strings lines;
        bool cut;
    } cases[] = {
        // Wrapping: 60 pixels hold ten characters.
        {"the bread is warm today", 60, 0, 0, {"the bread", "is warm", "today"}, false},
        // A word longer than the line is split with "-" (unlimited height).
        {"abcdefghijklmnop", 36, 0, 0, {"abcde-", "fghij-", "klmnop"}, false},
        // Not one character and "-" fits: one character per line, and the layout ends.
        {"abc", 4, 0, 0, {"a-", "b-", "c"}, false},
        // Two lines of room: the rest is cut after the characters that fit with "...".
        {"one two three four five", 48, 24, 0, {"one two", "three..."}, true},
        // The line-count limit cuts the same way; nothing of the word fits: cut after the
        // previous word, trailing full stops removed.
        {"Wait. Extraordinarily", 54, 0, 1, {"Wait..."}, true},
        // Text left over after the last line's break is cut too.
        {"first<br/>second", 60, 0, 1, {"first..."}, true},
        // A height lower than one line still shows one line.
        {"tiny", 60, 3, 0, {"tiny"}, false},
    };
    for (const Case& c : cases)
    {
        TextLayoutResult result = Lay(c.text, c.width, c.height, c.limit);
        EXPECT_EQ(Lines(result), c.lines) << c.text;
        EXPECT_EQ(result.cut, c.cut) << c.text;
    }
}

TEST(TextLayout, UnlimitedWidthIsTheWidestLinePlusOneAndLinesAreAligned)
{
    TextLayoutResult result = Lay("ab<br/>abcd", 0);
    EXPECT_EQ(result.width, 25);
    ASSERT_EQ(result.runs.size(), 2u);
    EXPECT_EQ(result.runs[0].baseline, 10);
    EXPECT_EQ(result.runs[1].baseline, 22);

    result = Lay("ab<br/>abcd", 60, 0, 0, TextAlign::End);
    EXPECT_EQ(result.runs[0].x, 48);
    EXPECT_EQ(result.runs[1].x, 36);
    result = Lay("ab", 60, 0, 0, TextAlign::Center);
    EXPECT_EQ(result.runs[0].x, 24);

    // Justified: every line but the last stretches its spaces to the full width.
    result = Lay("aa bb cc dd", 48, 0, 0, TextAlign::Justify);
    ASSERT_EQ(Lines(result), (Strings{"aa bb cc", "dd"}));
    ASSERT_EQ(result.runs.size(), 4u);
    EXPECT_EQ(result.runs[0].x, 0);
    EXPECT_EQ(result.runs[2].x + 12, 48) << "the last word of a justified line ends at the edge";
    EXPECT_EQ(result.runs[3].x, 0);
}

} // namespace
} // namespace Skein::Tests
