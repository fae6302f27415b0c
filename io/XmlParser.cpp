#include "io/XmlParser.h"

#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "io/XmlAttribute.h"
#include "io/XmlNode.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace Korvane::IO
{

namespace
{

bool IsWhiteSpace(char16_t character)
{
    return character != 0 && character <= 0x20;
}

bool StartsName(char16_t character)
{
    return (character >= u'A' && character <= u'Z') || (character >= u'a' && character <= u'z') ||
           character == u'_';
}

// Owns a partly built sibling list while it is parsed, so a failure frees it.
class ListOwner
{
public:
    ~ListOwner() { XmlNode::DeleteList(first); }
    XmlNode* Release()
    {
        XmlNode* list = first;
        first = nullptr;
        return list;
    }
    XmlNode* first = nullptr;
};

class AttributeOwner
{
public:
    ~AttributeOwner()
    {
        while (first)
        {
            XmlAttribute* following = first->GetNext();
            delete first;
            first = following;
        }
    }
    XmlAttribute* first = nullptr;
};

} // namespace

// The index of the first NUL unit (the text's length when there is none), four units
// at a time.
static std::size_t LengthToNul(std::u16string_view text)
{
    std::size_t index = 0;
    for (; index + 4 <= text.size(); index += 4)
    {
        std::uint64_t units;
        std::memcpy(&units, text.data() + index, sizeof units);
        if (((units - 0x0001000100010001ull) & ~units & 0x8000800080008000ull) != 0)
            break;
    }
    while (index < text.size() && text[index] != 0)
        ++index;
    return index;
}

XmlParser::XmlParser(std::u16string_view text) : text(text.substr(0, LengthToNul(text))) {}

XmlName XmlParser::NameOf(std::u16string_view name)
{
    std::size_t slot = name.size() * 31;
    if (!name.empty())
        slot += name.front() * 7u + name.back() + name[name.size() / 2] * 3u;
    XmlName& cached = names[slot & (names.size() - 1)];
    if (!cached || *cached != name)
        cached = MakeXmlName(name);
    return cached;
}

void XmlParser::SkipWhiteSpace()
{
    while (IsWhiteSpace(At(position)))
        ++position;
}

void XmlParser::MalformedNodes(std::size_t failure, std::size_t listStart) const
{
    std::size_t from = failure >= 25 ? failure - 25 : 0;
    if (from < listStart)
        from = listStart;
    if (from > text.size())
        from = text.size();
    std::u16string message = u"Malformed string: \n <<\n";
    message += text.substr(from, 50);
    message += u"\n >>";
    throw new Debug::Exception(message);
}

void XmlParser::MalformedAttributes()
{
    throw new Debug::Exception(u"Malformed string.");
}

XmlNode* XmlParser::ParseNodes()
{
    try
    {
        return ParseList(nullptr, 0);
    }
    catch (Debug::Exception* cause)
    {
        throw new Debug::Exception(u"Could not create XML element from string.", cause);
    }
}

XmlNode* XmlParser::ParseList(XmlNode* parent, int depth)
{
    ListOwner list;
    XmlNode* last = nullptr;
    auto append = [&](XmlNode* node)
    {
        node->parent = parent;
        if (last)
            last->next = node;
        else
            list.first = node;
        last = node;
    };

    for (;;)
    {
        const std::size_t listStart = position;
        SkipWhiteSpace();
        char16_t character = At(position);
        if (character == 0)
            return list.Release();

        if (character != u'<')
        {
            // A text run keeps the white space it starts with.
            std::size_t end = text.find(u'<', listStart);
            if (end == std::u16string_view::npos)
                MalformedNodes(text.size(), listStart);
            XmlNode* run = new XmlNode(NameOf(u"Text"));
            append(run);
            run->text = std::u16string(text.substr(listStart, end - listStart));
            position = end;
            continue;
        }

        if (text.substr(position + 1, 3) == u"!--")
        {
            std::size_t end = text.find(u"-->", position + 4);
            if (end == std::u16string_view::npos)
                MalformedNodes(text.size(), listStart);
            XmlNode* comment = new XmlNode(NameOf(u"Comment"));
            append(comment);
            comment->text = std::u16string(text.substr(position + 4, end - position - 4));
            position = end + 3;
            continue;
        }

        if (At(position + 1) == u'/')
            return list.Release(); // the parent's closing tag; left for the parent

        std::size_t nameStart = position + 1;
        std::size_t nameEnd = nameStart;
        for (char16_t c = At(nameEnd); c != 0 && c > 0x20 && c != u'>' && c != u'/';
             c = At(nameEnd))
            ++nameEnd;
        if (At(nameEnd) == 0)
            MalformedNodes(nameEnd, listStart);
        XmlNode* element = new XmlNode(NameOf(text.substr(nameStart, nameEnd - nameStart)));
        append(element);
        position = nameEnd;
        if (At(position) != u'>' && At(position) != u'/')
            element->attributes = ParseAttributes();

        if (At(position) == u'/' && At(position + 1) == u'>')
        {
            position += 2;
            continue;
        }
        if (At(position) != u'>')
            MalformedNodes(position, listStart);
        ++position;
        if (depth + 1 >= MaxDepth)
            throw new Debug::Exception(u"XML elements nested too deeply.");
        element->children = ParseList(element, depth + 1);

        std::size_t closing = position;
        if (At(position) != u'<' || At(position + 1) != u'/')
            MalformedNodes(closing, listStart);
        std::size_t closeEnd = text.find(u'>', position + 2);
        if (closeEnd == std::u16string_view::npos ||
            text.substr(position + 2, closeEnd - position - 2) != *element->name)
            MalformedNodes(closing, listStart);
        position = closeEnd + 1;
    }
}

XmlAttribute* XmlParser::ParseAttributes()
{
    try
    {
        return ParseAttributeList();
    }
    catch (Debug::Exception* cause)
    {
        throw new Debug::Exception(u"Could not create XML-Attribute from string.", cause);
    }
}

XmlAttribute* XmlParser::ParseAttributeList()
{
    AttributeOwner list;
    XmlAttribute* last = nullptr;
    for (;;)
    {
        SkipWhiteSpace();
        if (At(position) == 0)
            MalformedAttributes();
        if (!StartsName(At(position)))
        {
            XmlAttribute* first = list.first;
            list.first = nullptr;
            return first;
        }
        std::size_t nameStart = position;
        while (At(position) > 0x20 && At(position) != u'=')
            ++position;
        std::u16string_view name = text.substr(nameStart, position - nameStart);
        SkipWhiteSpace();
        if (At(position) != u'=')
            MalformedAttributes();
        ++position;
        SkipWhiteSpace();
        char16_t quote = At(position);
        if (quote != u'"' && quote != u'\'')
            MalformedAttributes();
        ++position;

        XmlAttribute* attribute = new XmlAttribute(NameOf(name), u"");
        if (last)
            last->next = attribute;
        else
            list.first = attribute;
        last = attribute;
        ReadValue(attribute->value, quote);
    }
}

bool XmlParser::ReadEntity(std::u16string& value, bool mustMatch)
{
    static constexpr struct
    {
        std::u16string_view name;
        char16_t character;
    } named[] = {
        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''},
    };
    for (const auto& entity : named)
        if (text.substr(position, entity.name.size()) == entity.name)
        {
            value.push_back(entity.character);
            position += entity.name.size();
            return true;
        }
    if (At(position + 1) == u'#')
    {
        std::size_t end = text.find(u';', position + 2);
        if (end != std::u16string_view::npos)
        {
            std::int64_t code =
                Strings::ParseNumeral(text.substr(position + 2, end - position - 2));
            value.push_back(char16_t(code));
            position = end + 1;
            return true;
        }
    }
    if (mustMatch)
        MalformedAttributes();
    return false;
}

void XmlParser::ReadValue(std::u16string& value, char16_t quote)
{
    for (;;)
    {
        char16_t character = At(position);
        if (character == 0)
            MalformedAttributes();
        if (character == quote)
        {
            ++position;
            return;
        }
        if (character == u'&')
        {
            ReadEntity(value, true);
            continue;
        }
        if (character != u'\\')
        {
            // A run of plain characters is taken at once.
            std::size_t end = position + 1;
            for (char16_t c = At(end); c != 0 && c != quote && c != u'&' && c != u'\\'; c = At(end))
                ++end;
            value.append(text.substr(position, end - position));
            position = end;
            continue;
        }
        char16_t escaped = At(position + 1);
        switch (escaped)
        {
        case 0:
            MalformedAttributes();
        case u'n':
            value.push_back(u'\n');
            break;
        case u't':
            value.push_back(u'\t');
            break;
        case u'&':
            // A backslash before an entity escapes the character the entity stands for:
            // the typed layout writes a double quote in a value as a backslash and a
            // quote, which the writer's escaping turns into "\&quot;".
            ++position;
            if (!ReadEntity(value, false))
            {
                value.push_back(u'&');
                ++position;
            }
            continue;
        default:
            value.push_back(escaped); // '"', '\'', '#' and any other character
            break;
        }
        position += 2;
    }
}

} // namespace Korvane::IO
