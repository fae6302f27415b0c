/*
 * Turns a thoughts XML document into ThoughtDescription entries in file order. Read checks the
 * root, ReadThought takes the first Chapter, Sound, Pause and Special child of each Thought, and
 * ReadSpecial collects the special's children into lists. Gesture, setting and entity names stay
 * text. Load goes through the movements reader's ReadControlFile, so failures are wrapped with the
 * path in the same way.
 */
#include "game/control/ThoughtsFile.h"

#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/XmlNode.h"

#include <limits>

namespace Corvel::Worlds
{

using Korvane::Debug::Exception;
using Korvane::IO::XmlNode;

namespace
{

bool IsElement(const XmlNode* node, std::u16string_view name)
{
    // Text nodes have a text view and never match; names compare exactly.
    return !node->GetTextView() && node->GetName() == name;
}

std::u16string Text(const XmlNode& element, std::u16string_view name)
{
    const std::u16string* value = element.GetAttribute(name);
    return value ? *value : std::u16string();
}

float Float(const XmlNode& element, std::u16string_view name)
{
    const std::u16string* value = element.GetAttribute(name);
    return value ? Korvane::Strings::ParseFloat(*value) : 0.0f;
}

std::int32_t Integer(const XmlNode& element, std::u16string_view name)
{
    const std::u16string* text = element.GetAttribute(name);
    // A missing attribute counts 0. A parsed value outside the 32-bit range is clamped, so
    // to="5000000000" gives the maximum.
    std::int64_t value = text ? Korvane::Strings::ParseNumeral(*text, 10) : 0;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}

void ReadSpecial(const XmlNode& special, ThoughtDescription& thought)
{
    for (const XmlNode* child = special.GetFirstChild(); child; child = child->GetNext())
    {
        // Text between the special's children is skipped.
        if (child->GetTextView())
            continue;
        // Unknown child names are ignored, and names are case-sensitive.
        const auto& name = child->GetName();
        // Setting names stay text such as "SwitchTiring", not yet a Tuning. A Trigger names its
        // entity in `name`, unlike the `entity` of movement triggers. SkipIf entries are appended,
        // while a later WaitFor or ForceDo replaces an earlier one.
        if (name == u"Variable")
            thought.assignments.push_back(
                {Korvane::Strings::ToUtf8(Text(*child, u"name")), Integer(*child, u"to")});
        else if (name == u"Setting")
            thought.settings.push_back({Text(*child, u"name"), Float(*child, u"to")});
        else if (name == u"Boost")
            thought.boosts.push_back({Text(*child, u"name"), Float(*child, u"amount")});
        else if (name == u"Trigger")
            thought.triggers.push_back({Text(*child, u"name"),
                                        Korvane::Strings::ToUtf8(Text(*child, u"trigger")),
                                        Text(*child, u"values"), Float(*child, u"timer")});
        else if (name == u"SkipIf")
            thought.skipIf.push_back(Text(*child, u"action"));
        else if (name == u"WaitFor")
            thought.waitFor = Text(*child, u"action");
        else if (name == u"ForceDo")
            thought.forceDo = Text(*child, u"action");
    }
}

ThoughtDescription ReadThought(const XmlNode& element)
{
    ThoughtDescription thought;
    // Each flag keeps only the first element of its kind: a second Sound element is skipped and
    // the first file stays.
    bool hasChapter = false, hasSound = false, hasPause = false, hasSpecial = false;
    for (const XmlNode* child = element.GetFirstChild(); child; child = child->GetNext())
    {
        if (IsElement(child, u"Chapter") && !hasChapter)
        {
            hasChapter = true;
            // A missing name still sets the chapter, to empty text, so the thought counts as
            // having a chapter.
            thought.chapter = Text(*child, u"name");
        }
        else if (IsElement(child, u"Sound") && !hasSound)
        {
            hasSound = true;
            thought.soundPath = Text(*child, u"file");
            thought.subtitle = Text(*child, u"subtitle");
        }
        else if (IsElement(child, u"Pause") && !hasPause)
        {
            hasPause = true;
            // A missing time gives a pause of 0.
            thought.pause = Float(*child, u"time");
        }
        else if (IsElement(child, u"Special") && !hasSpecial)
        {
            hasSpecial = true;
            ReadSpecial(*child, thought);
        }
    }
    return thought;
}

} // namespace

ThoughtsFile ThoughtsFile::Read(const XmlNode& root)
{
    // The root is "Thoughts" with a capital T, unlike the lower-case "gestures" of the movements
    // file.
    if (!IsElement(&root, u"Thoughts"))
        throw new Exception(u"A thoughts file has the root element \u00ABThoughts\u00BB.", __FILE__,
                            __LINE__);
    ThoughtsFile file;
    for (const XmlNode* child = root.GetFirstChild(); child; child = child->GetNext())
        if (IsElement(child, u"Thought"))
            file.thoughts.push_back(ReadThought(*child));
    return file;
}

ThoughtsFile ThoughtsFile::Load(Korvane::Core::VirtualFileMan& files, std::u16string_view path)
{
    ThoughtsFile file;
    ReadControlFile(files, path, [&](const XmlNode& root) { file = Read(root); });
    return file;
}

} // namespace Corvel::Worlds
