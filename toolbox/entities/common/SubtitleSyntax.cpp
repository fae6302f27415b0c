/*
 * Splits subtitle text into records in one left-to-right pass. Each record reads any run of
 * "[name: value]" settings at its start, then takes the text up to the next "[". Its delay is then
 * turned into the running total since the push. Identifiers come from the caller's counter in
 * record order, one per record, including records with empty text.
 */
#include "toolbox/entities/common/SubtitleSyntax.h"

#include "core/strings/Numerals.h"

#include <cmath>
#include <limits>

namespace Toolbox::Entities::Common
{

namespace
{

constexpr std::u16string_view TimeoutName = u"timeout";
constexpr std::u16string_view TimeLeftName = u"timeleft";
constexpr std::size_t None = std::u16string_view::npos;

bool IsBlank(char16_t character)
{
    // Any code unit up to the space, control characters included, counts as blank.
    return character <= 32;
}

std::u16string_view TrimEnd(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The name compared over its own length: a prefix of the setting's name (the empty name
// included) selects it.
bool Selects(std::u16string_view name, std::u16string_view setting)
{
    return name.size() <= setting.size() && setting.substr(0, name.size()) == name;
}

// Decimal seconds as whole milliseconds, truncated and kept inside 32 bits.
std::int32_t Milliseconds(std::u16string_view seconds)
{
    float milliseconds = Korvane::Strings::ParseFloat(seconds) * 1000.0f;
    if (std::isnan(milliseconds))
        return 0;
    // float(INT32_MAX) rounds up to 2^31, so >= catches every product that would overflow the
    // cast. For example "1e10" gives 1e13 and becomes INT32_MAX, while "-0.0015" gives -1.5 and
    // truncates toward zero to -1.
    if (milliseconds >= float(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (milliseconds <= float(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(milliseconds);
}

std::int32_t Clamped(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}

} // namespace

std::vector<SubtitleRecord> SplitSubtitle(std::u16string_view text, std::uint32_t& nextIdentifier)
{
    std::vector<SubtitleRecord> records;
    std::int64_t delaySoFar = 0;
    std::size_t position = 0;
    while (true)
    {
        SubtitleRecord record;
        record.identifier = nextIdentifier++;
        // Set when a "[" turned out not to be a setting: the rest is plain text.
        bool restIsText = false;
        // Settings must follow one another directly. In "[timeout: 1] [timeleft: 2]A" the blank
        // ends the first record, whose text is " ", and "A" becomes a second record with its own
        // time left.
        while (position < text.size() && text[position] == u'[')
        {
            std::size_t colon = text.find(u':', position + 1);
            std::size_t close = colon == None ? None : text.find(u']', colon + 1);
            if (close == None)
            {
                restIsText = true;
                break;
            }
            // Only the name's end is trimmed, so a leading blank as in "[ timeout: 1]" selects
            // neither setting; the value is trimmed on both sides.
            std::u16string_view name = TrimEnd(text.substr(position + 1, colon - position - 1));
            std::size_t valueStart = colon + 1;
            while (valueStart < close && IsBlank(text[valueStart]))
                ++valueStart;
            std::u16string_view value = TrimEnd(text.substr(valueStart, close - valueStart));
            // Timeout is tried first, so a name that is a prefix of both, such as "time", "t" or
            // an empty name, sets the delay. A later setting in the same record overrides an
            // earlier one.
            if (Selects(name, TimeoutName))
                record.delay = Milliseconds(value);
            else if (Selects(name, TimeLeftName))
                record.timeLeft = Milliseconds(value);
            position = close + 1;
        }
        // For example "[timeout: 1]A[timeout: 2]B" gives delays 1000 and 3000. The sum is kept in
        // 64 bits, and only each record's copy is clamped.
        delaySoFar += record.delay;
        record.delay = Clamped(delaySoFar);

        // Once a bracket proved not to be a setting, no later "[" splits the text. Otherwise "A[b"
        // gives two records, "A" and then "[b", the second keeping its "[" because it has no ":".
        std::size_t next = restIsText ? None : text.find(u'[', position);
        if (next == None)
        {
            // An empty text, or a settings run at the very end, still yields a record, with empty
            // text.
            record.text = text.substr(position);
            records.push_back(std::move(record));
            return records;
        }
        record.text = text.substr(position, next - position);
        records.push_back(std::move(record));
        position = next;
    }
}

} // namespace Toolbox::Entities::Common
