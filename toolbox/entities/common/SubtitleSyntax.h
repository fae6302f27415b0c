#pragma once
// The text of a "PushSubtitle": one or more subtitle records, each led by optional
// settings in brackets.
//
//   [timeout: 1]A line[timeout: 1][timeleft: 2]Another line
//
// A record starts at the beginning of the text and at every further "[" that follows
// its text. Its settings run "[name: value]" one after the other; "timeout" is the delay
// before the record shows and "timeleft" how long it stays, both in decimal seconds
// (kept as whole milliseconds, truncated). A name is matched over its own length, so
// "time" selects "timeout"; other names are ignored. Delays add up: a record shows its
// own delay after the record before it.
//
// A "[" whose setting has no ":" or no closing "]" is not a setting: from there on the
// rest of the text is the record's text, as written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Toolbox::Entities::Common
{

struct SubtitleRecord
{
    static constexpr std::int32_t DefaultTimeLeft = 60000;

    bool shown = false;
    // Milliseconds until the record shows, counted from the push.
    std::int32_t delay = 0;
    // Milliseconds the record stays once shown.
    std::int32_t timeLeft = DefaultTimeLeft;
    std::uint32_t identifier = 0;
    std::u16string text;
};

// The records of `text`; each takes the next identifier, which then grows by one.
std::vector<SubtitleRecord> SplitSubtitle(std::u16string_view text, std::uint32_t& nextIdentifier);

} // namespace Toolbox::Entities::Common
