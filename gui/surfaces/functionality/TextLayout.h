#pragma once
// Laying out a label's text: markup replaced, words wrapped into lines that fit a width,
// long words split with "-", the last line cut with "...", and each line placed by the
// alignment words. The layout only measures (through a function given to it), so it is
// the same for every font and can be checked without one; FuncLabel draws its runs.
//
// Rules of this implementation:
//   - The number of lines is how many baselines fit above the available height (at least
//     one, so a label lower than its font still shows its first line), and at most the
//     line-count limit. A fixed count (`fixedLines`) ignores the height.
//   - A word that is the first of a line that is not the last and does not fit is split:
//     as many characters as fit together with "-" stay, and always at least one, so the
//     layout advances even when not one character fits the width.
//   - Words are separated by one space in the layout whatever separated them in the text.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Skein::Surfaces::Functionality
{

enum class TextAlign : std::uint8_t
{
    Start, // left / top
    Center,
    End,     // right / bottom
    Justify, // spreads the extra room
};

struct TextLayoutInput
{
    std::u16string_view text;
    // The pixel width of a run of characters.
    std::function<float(std::u16string_view)> measure;
    std::int32_t width = 0;     // 0 or less: unlimited
    std::int32_t height = 0;    // 0 or less: unlimited
    std::int32_t lineLimit = 0; // 0: no limit
    bool fixedLines = false;    // lineLimit lines whatever the height
    std::int32_t lineHeight = 12;
    std::int32_t ascent = 10;
    TextAlign horizontal = TextAlign::Start;
    // The placement of justified text's last line and of lines ended by a break.
    TextAlign justifyRest = TextAlign::Start;
    TextAlign vertical = TextAlign::Start;
};

// A run of text drawn with its pen at (x, baseline), relative to the layout's top left.
struct TextRun
{
    std::u16string text;
    float x = 0;
    float baseline = 0;
};

struct TextLayoutResult
{
    std::vector<std::u16string> lines; // each line's words joined by single spaces
    std::vector<TextRun> runs;
    std::int32_t width = 0; // the width laid out in (widest line + 1 when unlimited)
    bool cut = false;       // text was left out and "..." shows it
};

// "<br/>" becomes a line break; "&lt;", "&rt;", "&quot;", "&apos;" and last "&amp;"
// become their characters.
std::u16string ReplaceTextMarkup(std::u16string_view text);

TextLayoutResult LayOutText(const TextLayoutInput& input);

} // namespace Skein::Surfaces::Functionality
