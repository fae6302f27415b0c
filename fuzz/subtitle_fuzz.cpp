// Subtitle texts from arbitrary input (UTF-16 code units): the split must never read
// past the text and must end; every record's text is a piece of the input, the pieces
// never add up to more than the input, and identifiers run on one by one. The records
// then run through the subtitles entity for a few frames of varying length, posting
// into its mailbox, which the menu's side takes out.

#include "core/collections/KeyValues.h"
#include "toolbox/entities/common/Subtitles.h"
#include "toolbox/entities/interfaces/FrameInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using Toolbox::Entities::Common::SplitSubtitle;
using Toolbox::Entities::Common::SubtitleRecord;
using Toolbox::Entities::Common::Subtitles;
using Toolbox::Entities::Common::SubtitlesMailbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));

    std::uint32_t next = 0;
    std::vector<SubtitleRecord> records = SplitSubtitle(text, next);
    if (records.empty() || next != records.size())
        std::abort();
    std::size_t total = 0;
    for (std::size_t index = 0; index < records.size(); ++index)
    {
        if (records[index].identifier != index || records[index].shown)
            std::abort();
        if (text.find(records[index].text) == std::u16string::npos)
            std::abort();
        total += records[index].text.size();
    }
    if (total > text.size())
        std::abort();

    Subtitles subtitles;
    SubtitlesMailbox menuSide = subtitles.GetMailbox();
    Korvane::Collections::KeyValues values("PushSubtitle");
    values.SetWString("Text", text);
    subtitles.OnPushSubtitle(nullptr, nullptr, &values);
    subtitles.OnPushSubtitle(nullptr, nullptr, &values);
    Toolbox::Entities::Interfaces::FrameInfo frame;
    std::size_t shown = 0, ended = 0;
    for (std::int32_t milliseconds : {0, 16, 1000, 2147483647, 0, 33})
    {
        frame.frameTimeMs = milliseconds;
        subtitles.ScheduledUpdate(&frame);
        SubtitlesMailbox::Requests requests = menuSide.TakeRequests();
        shown += requests.added.size();
        ended += requests.removed.size();
    }
    if (ended > shown || shown > 2 * records.size() || subtitles.GetRecords().size() != 2 * records.size() - ended)
        std::abort();
    return 0;
}
