/*
 * Lays out text in a box by words. Builder first derives how many lines fit, then Run splits the
 * text into words at whitespace and newlines. Place puts each word on the current line, moves it
 * to a new line, hyphenates it, or cuts the last line with "...". Finish joins the lines and turns
 * them into positioned runs by vertical and horizontal alignment. All widths come from the
 * caller's measure callback. ReplaceTextMarkup turns the line-break and entity markup into plain
 * characters before layout.
 */
#include "gui/surfaces/functionality/TextLayout.h"

#include <algorithm>
#include <climits>

namespace Skein::Surfaces::Functionality
{

namespace
{

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::u16string::npos)
    {
        text.replace(at, from.size(), to);
        // Skipping past the inserted text keeps it from being scanned again.
        at += to.size();
    }
}

struct Line
{
    std::vector<std::u16string> words;
    bool broken = false; // ended by a line break
};

std::u16string Joined(const Line& line)
{
    std::u16string joined;
    for (const std::u16string& word : line.words)
    {
        if (!joined.empty())
            joined.push_back(u' ');
        joined += word;
    }
    return joined;
}

// Removes trailing spaces and full stops, then appends "...".
void EndWithEllipsis(std::u16string& text)
{
    // For example, "end. " becomes "end...".
    while (!text.empty() && (text.back() == u' ' || text.back() == u'.'))
        text.pop_back();
    text += u"...";
}

class Builder
{
public:
    explicit Builder(const TextLayoutInput& input) : input(input)
    {
        maxLines = INT_MAX;
        // A fixed count is used as it stands. Otherwise the height decides: height 40, ascent 10
        // and line height 14 give 1 + 30 / 14 = 3 lines. A height below the ascent still gives 1
        // line, and "max n" caps the result.
        if (input.fixedLines && input.lineLimit > 0)
            maxLines = input.lineLimit;
        else
        {
            if (input.height > 0 && input.lineHeight > 0)
            {
                std::int32_t fitting = 0;
                if (input.height >= input.ascent)
                    fitting = 1 + (input.height - input.ascent) / input.lineHeight;
                maxLines = std::max(fitting, 1);
            }
            if (input.lineLimit > 0)
                maxLines = std::min(maxLines, input.lineLimit);
        }
        // The layout starts with one empty line, so lines.back() always exists.
        lines.emplace_back();
        spaceWidth = Width(u" ");
    }

    float Width(std::u16string_view text) const { return input.measure(text); }
    bool Fits(std::u16string_view text) const
    {
        // A width of 0 or less means no width limit, so every text fits.
        return input.width <= 0 || Width(text) <= float(input.width);
    }
    bool OnLastLine() const { return std::int32_t(lines.size()) >= maxLines; }

    // Ends the current line; false when it was the last one.
    bool NewLine(bool broken)
    {
        if (OnLastLine())
            return false;
        lines.back().broken = broken;
        lines.emplace_back();
        lineWidth = 0;
        return true;
    }

    // The current line with "..." instead of what is left out.
    void Cut(std::u16string_view partial)
    {
        // The line becomes a single word, so Finish never stretches a cut line for justification.
        std::u16string text = Joined(lines.back());
        if (!partial.empty())
        {
            if (!text.empty())
                text.push_back(u' ');
            text += partial;
        }
        // Even the ellipsis may not fit behind the last word: drop characters until it does.
        while (!text.empty() && !Fits(text + u"..."))
            text.pop_back();
        EndWithEllipsis(text);
        lines.back().words.assign(1, text);
        cut = true;
    }

    // Places one word; false when the layout is full (the text was cut). The line's width
    // grows by a space and the word, so a line is not measured again for every word.
    bool Place(std::u16string word)
    {
        for (;;)
        {
            bool empty = lines.back().words.empty();
            float width = Width(word);
            // The line width only grows by a space and the word, so the line is not measured
            // again.
            float with = empty ? width : lineWidth + spaceWidth + width;
            if (input.width <= 0 || with <= float(input.width))
            {
                lines.back().words.push_back(std::move(word));
                lineWidth = with;
                return true;
            }
            std::u16string current = empty ? std::u16string() : Joined(lines.back());
            // On the last line, the longest prefix of the word that fits after the current line
            // with "..." is kept. The count may fall to 0, and then Cut keeps only the current
            // line.
            if (OnLastLine())
            {
                // The characters that fit together with "..." stay.
                std::size_t count = word.size();
                while (count > 0)
                {
                    std::u16string trial = current.empty() ? std::u16string() : current + u' ';
                    trial += std::u16string_view(word).substr(0, count);
                    trial += u"...";
                    if (Fits(trial))
                        break;
                    --count;
                }
                Cut(std::u16string_view(word).substr(0, count));
                return false;
            }
            if (!empty)
            {
                // A line that already has words sends this word to the next line, and the loop
                // tries again.
                NewLine(false);
                continue;
            }
            if (word.size() <= 1)
            {
                // One character that does not fit alone still takes its own line.
                lines.back().words.push_back(std::move(word));
                lineWidth = width;
                return true;
            }
            // A word too wide on its own is split at the longest prefix that fits with a hyphen,
            // down to one character. If "abc-" fits "abcdef", the line gets "abc-" and "def" goes
            // on.
            std::size_t count = word.size() - 1;
            while (count > 1)
            {
                std::u16string trial = word.substr(0, count) + u'-';
                if (Fits(trial))
                    break;
                --count;
            }
            lines.back().words.push_back(word.substr(0, count) + u'-');
            word.erase(0, count);
            // This NewLine succeeds, because OnLastLine was false above.
            NewLine(false);
        }
    }

    void Run()
    {
        std::u16string_view text = input.text;
        std::size_t at = 0;
        while (at < text.size())
        {
            char16_t unit = text[at];
            if (unit == u'\n')
            {
                ++at;
                // A newline on the last line ends the layout. It counts as cut only when non-blank
                // text remains, so trailing empty lines add no "...".
                if (!NewLine(true))
                {
                    // Text left over when the last line ends.
                    if (text.find_first_not_of(u" \t\r\n", at) != std::u16string_view::npos)
                        Cut({});
                    return;
                }
                continue;
            }
            // Any unit up to a space, such as a tab or CR, separates words; runs of them collapse
            // into one space when lines are joined.
            if (unit <= u' ')
            {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < text.size() && text[end] > u' ')
                ++end;
            if (!Place(std::u16string(text.substr(at, end - at))))
                return;
            at = end;
        }
    }

    TextLayoutResult Finish()
    {
        TextLayoutResult result;
        result.cut = cut;
        float widest = 0;
        for (const Line& line : lines)
        {
            result.lines.push_back(Joined(line));
            widest = std::max(widest, Width(result.lines.back()));
        }
        // With an unlimited width, the result is the widest line plus 1.
        result.width = input.width > 0 ? input.width : std::int32_t(widest) + 1;

        // Vertical placement of the block of lines.
        std::int32_t count = std::int32_t(lines.size());
        float blockHeight = float(count * input.lineHeight);
        float top = 0, gap = float(input.lineHeight);
        // room is negative when the block is taller than the box, so Center and End can move the
        // top above 0.
        float room = input.height > 0 ? float(input.height) - blockHeight : 0;
        // For Justify, a height of 100 with three lines of 20 gives room 40, so gap becomes 20 +
        // 40 / 2 = 40.
        if (input.vertical == TextAlign::Center)
            top = room / 2;
        else if (input.vertical == TextAlign::End)
            top = room;
        else if (input.vertical == TextAlign::Justify && count > 1 && room > 0)
            gap += room / float(count - 1);

        float space = Width(u" ");
        for (std::int32_t index = 0; index < count; ++index)
        {
            const Line& line = lines[std::size_t(index)];
            float baseline = top + float(input.ascent) + gap * float(index);
            float lineWidth = Width(result.lines[std::size_t(index)]);
            float extra = float(result.width) - lineWidth;
            TextAlign align = input.horizontal;
            bool last = index == count - 1;
            // A justified line falls back to justifyRest when it is the last line, ends in a
            // newline or has one word.
            if (align == TextAlign::Justify && (last || line.broken || line.words.size() < 2))
                align = input.justifyRest;
            if (align == TextAlign::Justify && line.words.size() >= 2)
            {
                // A width of 100 with a 3-word line measuring 80 gives extra 20, so each gap is a
                // space plus 10, and each word becomes its own run.
                float stretch = space + extra / float(line.words.size() - 1);
                float x = 0;
                for (const std::u16string& word : line.words)
                {
                    result.runs.push_back({word, x, baseline});
                    x += Width(word) + stretch;
                }
                continue;
            }
            float x = 0;
            if (align == TextAlign::Center)
                x = extra / 2;
            else if (align == TextAlign::End)
                x = extra;
            // An empty line adds no run but still takes its line height.
            if (!result.lines[std::size_t(index)].empty())
                result.runs.push_back({result.lines[std::size_t(index)], x, baseline});
        }
        return result;
    }

private:
    const TextLayoutInput& input;
    std::vector<Line> lines;
    std::int32_t maxLines;
    float lineWidth = 0;
    float spaceWidth = 0;
    bool cut = false;
};

} // namespace

std::u16string ReplaceTextMarkup(std::u16string_view text)
{
    std::u16string replaced(text);
    ReplaceAll(replaced, u"<br/>", u"\n");
    ReplaceAll(replaced, u"&lt;", u"<");
    ReplaceAll(replaced, u"&rt;", u">");
    ReplaceAll(replaced, u"&quot;", u"\"");
    ReplaceAll(replaced, u"&apos;", u"'");
    // "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" rather than "<".
    ReplaceAll(replaced, u"&amp;", u"&");
    return replaced;
}

TextLayoutResult LayOutText(const TextLayoutInput& input)
{
    // The builder holds input by reference, which lasts only for this call.
    Builder builder(input);
    builder.Run();
    return builder.Finish();
}

} // namespace Skein::Surfaces::Functionality
