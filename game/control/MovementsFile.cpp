/*
 * Turns a movements XML document into MovementsFile descriptions. Read checks the root, then hands
 * each gesture element to ReadGesture and each meta element to ReadMeta. Small attribute readers
 * turn a missing attribute into a default rather than an error. Unknown elements and text nodes
 * are skipped. Load and the thoughts reader share ReadControlFile, which opens and parses the file
 * and wraps engine exceptions with its path.
 */
#include "game/control/MovementsFile.h"

#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"

#include <cmath>
#include <functional>
#include <limits>

namespace Corvel::Worlds
{

using Korvane::Debug::Exception;
using Korvane::IO::XmlNode;
using Toolbox::Entities::Base::Vector3;

namespace
{

bool IsElement(const XmlNode* node, std::u16string_view name)
{
    // Text nodes have a text view and never match. Element names compare exactly, so case matters.
    return !node->GetTextView() && node->GetName() == name;
}

std::u16string Text(const XmlNode& element, std::u16string_view name)
{
    const std::u16string* value = element.GetAttribute(name);
    return value ? *value : std::u16string();
}

float Float(const XmlNode& element, std::u16string_view name, float absent = 0.0f)
{
    const std::u16string* value = element.GetAttribute(name);
    // A missing attribute gives `absent`, so the icon scale can default to 1 while other values
    // default to 0.
    return value ? Korvane::Strings::ParseFloat(*value) : absent;
}

// Seconds to whole milliseconds, truncated; not finite or negative counts 0, and the
// result never leaves the integer range.
std::int32_t Milliseconds(float seconds)
{
    double milliseconds = double(seconds) * 1000.0;
    // The negated test also sends NaN to 0. Example: 2.5 s gives 2500, and 0.0019 s gives 1.9,
    // truncated to 1.
    if (!(milliseconds > 0.0))
        return 0;
    // The comparison is done in double, so huge or infinite times cap at the maximum instead of
    // overflowing the cast.
    if (milliseconds >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(milliseconds);
}

std::int32_t Integer(std::u16string_view text)
{
    std::int64_t value = Korvane::Strings::ParseNumeral(text, 10);
    // Values are clamped from the 64-bit parse, so "99999999999" reads as the 32-bit maximum.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}

TriggerDescription ReadTrigger(const XmlNode& element, std::u16string_view entityAttribute)
{
    TriggerDescription trigger;
    trigger.entityName = Text(element, entityAttribute);
    trigger.triggerName = Korvane::Strings::ToUtf8(Text(element, u"trigger"));
    trigger.values = Text(element, u"values");
    // The `timer` attribute is a delay in seconds and stays a float.
    trigger.delay = Float(element, u"timer");
    return trigger;
}

VariableRule ReadRule(const XmlNode& element)
{
    static constexpr std::pair<std::u16string_view, VariableRule::Operation> operations[] = {
        {u"set", VariableRule::Set},
        {u"equals", VariableRule::Equals},
        {u"largerthan", VariableRule::LargerThan},
        {u"smallerthan", VariableRule::SmallerThan},
        {u"notequals", VariableRule::NotEquals},
    };
    VariableRule rule;
    rule.name = Korvane::Strings::ToUtf8(Text(element, u"name"));
    // Table order decides between several operation attributes: set="2" together with equals="1"
    // reads as Set 2.
    for (const auto& [attribute, operation] : operations)
    {
        if (const std::u16string* value = element.GetAttribute(attribute))
        {
            rule.operation = operation;
            rule.value = Integer(*value);
            return rule;
        }
    }
    return rule; // equals 0
}

void ReadIcon(const XmlNode& icon, GestureDescription& gesture)
{
    gesture.hasIcon = true;
    std::u16string entity = Text(icon, u"entity");
    // The text splits at the first '$': "glass$rim" gives entity "glass" and helper "rim". Without
    // a '$' the helper stays unset.
    std::size_t dollar = entity.find(u'$');
    if (dollar == std::u16string::npos)
        gesture.iconEntityName = entity;
    else
    {
        gesture.iconEntityName = entity.substr(0, dollar);
        gesture.iconHelper =
            Korvane::Strings::ToUtf8(std::u16string_view(entity).substr(dollar + 1));
    }
    std::u16string texture = Text(icon, u"texture");
    std::size_t comma = texture.find(u',');
    std::u16string_view cells(texture);
    // texture="2,1" gives column 2 and row 1. With no comma, substr(0, npos) takes the whole text
    // as the column and the row is 0.
    gesture.iconColumn = Integer(cells.substr(0, comma));
    gesture.iconRow = comma == std::u16string::npos ? 0 : Integer(cells.substr(comma + 1));
}

GestureDescription ReadGesture(const XmlNode& element)
{
    GestureDescription gesture;
    gesture.name = Text(element, u"name");
    if (const std::u16string* key = element.GetAttribute(u"key"))
        gesture.key = *key;
    // A missing location gives empty text, which ReadLocation turns into (1, 0, 0).
    gesture.location = ReadLocation(Text(element, u"location"));
    for (const XmlNode* child = element.GetFirstChild(); child; child = child->GetNext())
    {
        // Triggers, variable rules, links and copies are appended in file order; repeated elements
        // add more entries.
        if (IsElement(child, u"icon"))
        {
            // Only the first icon element counts, because ReadIcon sets hasIcon.
            if (!gesture.hasIcon)
                ReadIcon(*child, gesture);
        }
        else if (IsElement(child, u"trigger"))
            gesture.triggers.push_back(ReadTrigger(*child, u"entity"));
        else if (IsElement(child, u"variable"))
            gesture.variableRules.push_back(ReadRule(*child));
        else if (IsElement(child, u"animation"))
        {
            // A later animation element replaces the path.
            gesture.animationPath = Text(*child, u"file");
            // Extras from every animation element are appended together. The brace order below
            // matches ExtraDescription's fields: entity, animation, after.
            for (const XmlNode* extra = child->GetFirstChild(); extra; extra = extra->GetNext())
                if (IsElement(extra, u"extra"))
                    gesture.extras.push_back({Text(*extra, u"entity"), Text(*extra, u"animation"),
                                              Text(*extra, u"after")});
        }
        else if (IsElement(child, u"link"))
        {
            // A link that has `copy` goes to copies, and its `name` is ignored.
            if (const std::u16string* copy = child->GetAttribute(u"copy"))
                gesture.copies.push_back(*copy);
            else
                gesture.links.push_back(Text(*child, u"name"));
        }
        else if (IsElement(child, u"timer"))
        {
            // A later timer replaces the duration. The default is replaced only when the later
            // timer names one.
            gesture.timerDuration = Milliseconds(Float(*child, u"duration"));
            if (const std::u16string* fallback = child->GetAttribute(u"default"))
                gesture.timerDefault = *fallback;
        }
    }
    return gesture;
}

void ReadMeta(const XmlNode& meta, MovementsFile& file)
{
    // If `start` is missing, the value from an earlier meta element, or none, is kept.
    if (const std::u16string* start = meta.GetAttribute(u"start"))
        file.start = *start;
    for (const XmlNode* child = meta.GetFirstChild(); child; child = child->GetNext())
    {
        if (IsElement(child, u"icons"))
        {
            file.iconMaterial = Text(*child, u"material");
            file.iconShadowMaterial = Text(*child, u"materialShadow");
            float scale = Float(*child, u"scale", 1.0f);
            // Cells are 1 ÷ scale wide: a scale below one cell per row is one cell.
            file.iconScale = std::isfinite(scale) && scale >= 1.0f ? scale : 1.0f;
        }
        else if (IsElement(child, u"speed"))
        {
            // A missing speed attribute reads as 0.
            file.baseSpeed = Float(*child, u"baseSpeed");
            file.speedMultiply = Float(*child, u"speedMultiply");
        }
    }
}

} // namespace

std::uint16_t GestureKeyCode(char16_t key)
{
    // Example: 'd' gives 0x41 + 3 = 0x44. Upper-case letters fall through to 0.
    if (key >= u'a' && key <= u'z')
        return std::uint16_t(0x41 + (key - u'a'));
    if (key >= u'0' && key <= u'9')
        return std::uint16_t(0x30 + (key - u'0'));
    return 0;
}

Vector3 ReadLocation(std::u16string_view text)
{
    float parts[3] = {0.0f, 0.0f, 0.0f};
    for (float& part : parts)
    {
        // Example "3 4": the parts are 3 and 4, the loop stops at npos, and z stays 0. The length
        // of 5 then scales the vector to (0.6, 0.8, 0). Two spaces in a row leave an empty part
        // that counts as 0, and any numbers after the third are ignored.
        std::size_t space = text.find(u' ');
        std::u16string_view number = text.substr(0, space);
        part = number.empty() ? 0.0f : Korvane::Strings::ParseFloat(number);
        if (space == std::u16string_view::npos)
            break;
        text.remove_prefix(space + 1);
    }
    Vector3 location{parts[0], parts[1], parts[2]};
    float length = location.Length();
    // The negated test also catches a NaN length, not just zero.
    if (!(length > 0.0f) || !std::isfinite(length))
        return {1.0f, 0.0f, 0.0f};
    return location * (1.0f / length);
}

MovementsFile MovementsFile::Read(const XmlNode& root)
{
    if (!IsElement(&root, u"gestures"))
        throw new Exception(u"A movements file has the root element \u00ABgestures\u00BB.",
                            __FILE__, __LINE__);
    MovementsFile file;
    // Gestures keep file order. Several meta elements are read in turn, with later values
    // replacing earlier ones.
    for (const XmlNode* child = root.GetFirstChild(); child; child = child->GetNext())
    {
        if (IsElement(child, u"gesture"))
            file.gestures.push_back(ReadGesture(*child));
        else if (IsElement(child, u"meta"))
            ReadMeta(*child, file);
    }
    return file;
}

void ReadControlFile(Korvane::Core::VirtualFileMan& files, std::u16string_view path,
                     const std::function<void(const XmlNode&)>& read)
{
    try
    {
        std::unique_ptr<Korvane::IO::XmlDocument> document;
        {
            // The file handle lives only in this inner block and is released once the document is
            // parsed. The document lives until `read` returns, because root points into it.
            std::unique_ptr<Korvane::IO::IFile> file =
                files.Open(path, Korvane::IO::OpenFlags::Read);
            document = std::make_unique<Korvane::IO::XmlDocument>(*file);
        }
        const XmlNode* root = document->GetRootElement();
        // This is thrown inside the try, so it too is wrapped with the path.
        if (!root)
            throw new Exception(u"The file holds no element.", __FILE__, __LINE__);
        read(*root);
    }
    catch (Exception* cause)
    {
        // Only the engine's Exception pointers are wrapped, with the original kept as the cause;
        // exceptions of any other type pass through unchanged.
        throw new Exception(u"Error reading \u00AB" + std::u16string(path) + u"\u00BB.", cause);
    }
}

MovementsFile MovementsFile::Load(Korvane::Core::VirtualFileMan& files, std::u16string_view path)
{
    MovementsFile file;
    // If reading throws, the exception leaves Load and no file is returned.
    ReadControlFile(files, path, [&](const XmlNode& root) { file = Read(root); });
    return file;
}

} // namespace Corvel::Worlds
