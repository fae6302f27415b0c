#include "io/XmlParser.h"

#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "io/XmlArena.h"
#include "io/XmlAttribute.h"
#include "io/XmlNode.h"

#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Korvane::IO
{

namespace
{

constexpr std::u16string_view TextRunName = u"Text";
constexpr std::u16string_view CommentName = u"Comment";

bool StartsName(char16_t character)
{
    return (character >= u'A' && character <= u'Z') || (character >= u'a' && character <= u'z') ||
           character == u'_';
}

bool StartsWith(const char16_t* at, std::u16string_view prefix)
{
    // The text is NUL-terminated and no prefix holds a NUL, so this never reads past it.
    for (char16_t expected : prefix)
        if (*at++ != expected)
            return false;
    return true;
}

// The first unit that is not white space (every unit up to 0x20 but NUL). White space
// and names are short: a plain loop beats wide loads there.
const char16_t* SkipWhiteSpace(const char16_t* at)
{
    while (*at != 0 && *at <= 0x20)
        ++at;
    return at;
}

// The first unit up to 0x20 (NUL included) or equal to `first` or `second`.
const char16_t* FindSpaceOr(const char16_t* at, char16_t first, char16_t second)
{
    while (*at > 0x20 && *at != first && *at != second)
        ++at;
    return at;
}

// Scanning. Each function returns the first unit at or after `at` that stops its scan;
// NUL stops every scan. The SSE2 forms read eight units at a time, which may reach up to
// seven units past the NUL: the parser's buffers keep that much padding.

#if defined(__SSE2__)

const char16_t* FirstMatch(const char16_t* at, int mask)
{
    return at + (__builtin_ctz(unsigned(mask)) >> 1);
}

__m128i Load(const char16_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The first unit equal to `first`, `second` or `third`, or NUL.
const char16_t* FindAny(const char16_t* at, char16_t first, char16_t second, char16_t third)
{
    const __m128i one = _mm_set1_epi16(short(first));
    const __m128i two = _mm_set1_epi16(short(second));
    const __m128i three = _mm_set1_epi16(short(third));
    for (;; at += 8)
    {
        __m128i units = Load(at);
        __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, one), _mm_cmpeq_epi16(units, two)),
                         _mm_or_si128(_mm_cmpeq_epi16(units, three),
                                      _mm_cmpeq_epi16(units, _mm_setzero_si128())));
        if (int mask = _mm_movemask_epi8(stop))
            return FirstMatch(at, mask);
    }
}

#else

const char16_t* FindAny(const char16_t* at, char16_t first, char16_t second, char16_t third)
{
    while (*at != 0 && *at != first && *at != second && *at != third)
        ++at;
    return at;
}

#endif

// Owns what a heap parse has built so far, so a failure frees it. (A document's nodes
// borrow all their strings and are released with its storage.)
template <bool Active> class TreeOwner
{
public:
    ~TreeOwner()
    {
        if (Active)
            XmlNode::DeleteList(first);
    }
    XmlNode* Release()
    {
        XmlNode* list = first;
        first = nullptr;
        return list;
    }
    XmlNode* first = nullptr;
};

template <bool Active> class AttributesOwner
{
public:
    ~AttributesOwner()
    {
        if (Active)
            XmlAttribute::DeleteList(first);
    }
    XmlAttribute* Release()
    {
        XmlAttribute* list = first;
        first = nullptr;
        return list;
    }
    XmlAttribute* first = nullptr;
};

} // namespace

XmlParser::XmlParser(std::u16string_view source)
{
    std::size_t length =
        std::size_t(std::find(source.begin(), source.end(), u'\0') - source.begin());
    ownText = std::make_unique<char16_t[]>(length + 1 + Padding); // zeroed: the NUL and padding
    std::copy_n(source.data(), length, ownText.get());
    text = ownText.get();
    cursor = text;
    originalText = [source, length] { return std::u16string(source.substr(0, length)); };
}

XmlParser::XmlParser(char16_t* text, std::size_t length, XmlArena& storage,
                     std::function<std::u16string()> originalText)
    : text(text), cursor(text), storage(&storage), originalText(std::move(originalText))
{
    std::fill_n(text + length, 1 + Padding, u'\0');
}

XmlParser::~XmlParser() = default;

template <bool InDocument> XmlNode* XmlParser::NewNode()
{
    if constexpr (InDocument)
        return storage->New<XmlNode>();
    else
        return new XmlNode();
}

template <bool InDocument> XmlAttribute* XmlParser::NewAttribute()
{
    if constexpr (InDocument)
        return storage->New<XmlAttribute>();
    else
        return new XmlAttribute();
}

template <bool InDocument>
void XmlParser::SetString(XmlString& target, const char16_t* begin, const char16_t* end)
{
    if constexpr (InDocument)
        target.BorrowFresh(begin, std::size_t(end - begin));
    else
        target.Assign(std::u16string_view(begin, std::size_t(end - begin)));
}

void XmlParser::FailNodes(const char16_t* failure, const char16_t* listStart) const
{
    throw Malformed{std::size_t(failure - text), std::size_t(listStart - text)};
}

void XmlParser::FailAttributes()
{
    throw new Debug::Exception(u"Malformed string.");
}

XmlNode* XmlParser::ParseNodes()
{
    try
    {
        return storage ? ParseTree<true>() : ParseTree<false>();
    }
    catch (const Malformed& malformed)
    {
        // The window is cut from the text as it was read: attribute values before the
        // failure may have been decoded in place since.
        std::u16string original = originalText();
        original.resize(std::min(original.size(), original.find(u'\0'))); // it ends at a NUL
        std::size_t from = malformed.failure >= 25 ? malformed.failure - 25 : 0;
        from = std::min(std::max(from, malformed.listStart), original.size());
        std::u16string message = u"Malformed string: \n <<\n";
        message += std::u16string_view(original).substr(from, 50);
        message += u"\n >>";
        throw new Debug::Exception(u"Could not create XML element from string.",
                                   new Debug::Exception(message));
    }
    catch (Debug::Exception* cause)
    {
        throw new Debug::Exception(u"Could not create XML element from string.", cause);
    }
}

template <bool InDocument> XmlNode* XmlParser::ParseTree()
{
    // The open elements are the chain of `parent` links; listStarts[d] is where the
    // sibling step that opened the element at depth d began.
    const char16_t* listStarts[MaxDepth];
    TreeOwner<!InDocument> tree;
    XmlNode* parent = nullptr;
    XmlNode* last = nullptr; // the last node of the list being parsed
    int depth = 0;

    auto append = [&](XmlNode* node)
    {
        node->parent = parent;
        if (last)
            last->next = node;
        else if (parent)
            parent->children = node;
        else
            tree.first = node;
        if (parent)
            parent->lastChild = node;
        last = node;
    };

    for (;;)
    {
        const char16_t* const listStart = cursor;
        cursor = SkipWhiteSpace(cursor);
        const char16_t character = *cursor;
        if (character == 0)
        {
            if (depth == 0)
                return tree.Release();
            FailNodes(cursor, listStarts[depth - 1]); // an element without its closing tag
        }

        if (character != u'<')
        {
            // A text run keeps the white space it starts with.
            const char16_t* end = FindAny(cursor, u'<', u'<', u'<');
            if (*end == 0)
                FailNodes(end, listStart);
            XmlNode* run = NewNode<InDocument>();
            append(run);
            run->name.BorrowFresh(TextRunName.data(), TextRunName.size());
            SetString<InDocument>(run->text, listStart, end);
            cursor = end;
            continue;
        }

        if (StartsWith(cursor + 1, u"!--"))
        {
            const char16_t* end = cursor + 4;
            while (*(end = FindAny(end, u'-', u'-', u'-')) != 0 && !StartsWith(end, u"-->"))
                ++end;
            if (*end == 0)
                FailNodes(end, listStart);
            XmlNode* comment = NewNode<InDocument>();
            append(comment);
            comment->name.BorrowFresh(CommentName.data(), CommentName.size());
            SetString<InDocument>(comment->text, cursor + 4, end);
            cursor = end + 3;
            continue;
        }

        if (cursor[1] == u'/')
        {
            if (depth == 0)
                return tree.Release(); // a closing tag ends the top-level list
            // The closing tag of the innermost open element, which must repeat its name.
            const char16_t* closing = cursor;
            const char16_t* end = FindAny(cursor + 2, u'>', u'>', u'>');
            if (*end == 0 ||
                std::u16string_view(closing + 2, std::size_t(end - closing - 2)) != parent->name)
                FailNodes(closing, listStarts[depth - 1]);
            cursor = end + 1;
            last = parent;
            parent = parent->parent;
            --depth;
            continue;
        }

        // An element: its name ends at white space, '>' or '/'.
        const char16_t* nameStart = cursor + 1;
        const char16_t* nameEnd = FindSpaceOr(nameStart, u'>', u'/');
        if (*nameEnd == 0)
            FailNodes(nameEnd, listStart);
        XmlNode* element = NewNode<InDocument>();
        append(element);
        SetString<InDocument>(element->name, nameStart, nameEnd);
        cursor = nameEnd;
        if (*cursor != u'>' && *cursor != u'/')
            element->attributes = ReadAttributes<InDocument>();

        if (cursor[0] == u'/' && cursor[1] == u'>')
        {
            cursor += 2;
            continue;
        }
        if (*cursor != u'>')
            FailNodes(cursor, listStart);
        ++cursor;
        if (depth + 1 >= MaxDepth)
            throw new Debug::Exception(u"XML elements nested too deeply.");
        listStarts[depth] = listStart;
        ++depth;
        parent = element;
        last = nullptr;
    }
}

XmlAttribute* XmlParser::ParseAttributes()
{
    return storage ? ReadAttributes<true>() : ReadAttributes<false>();
}

template <bool InDocument> XmlAttribute* XmlParser::ReadAttributes()
{
    try
    {
        return ParseAttributeList<InDocument>();
    }
    catch (Debug::Exception* cause)
    {
        throw new Debug::Exception(u"Could not create XML-Attribute from string.", cause);
    }
}

template <bool InDocument> XmlAttribute* XmlParser::ParseAttributeList()
{
    AttributesOwner<!InDocument> list;
    XmlAttribute* last = nullptr;
    for (;;)
    {
        cursor = SkipWhiteSpace(cursor);
        if (*cursor == 0)
            FailAttributes();
        if (!StartsName(*cursor))
            return list.Release();
        const char16_t* nameStart = cursor;
        const char16_t* nameEnd = FindSpaceOr(cursor, u'=', u'=');
        cursor = SkipWhiteSpace(nameEnd);
        if (*cursor != u'=')
            FailAttributes();
        cursor = SkipWhiteSpace(cursor + 1);
        const char16_t quote = *cursor;
        if (quote != u'"' && quote != u'\'')
            FailAttributes();
        ++cursor;

        XmlAttribute* attribute = NewAttribute<InDocument>();
        if (last)
            last->next = attribute;
        else
            list.first = attribute;
        last = attribute;
        SetString<InDocument>(attribute->name, nameStart, nameEnd);
        char16_t* valueEnd;
        const char16_t* valueStart = ReadValue(quote, valueEnd);
        SetString<InDocument>(attribute->value, valueStart, valueEnd);
    }
}

bool XmlParser::ReadEntity(char16_t*& out, bool mustMatch)
{
    static constexpr struct
    {
        std::u16string_view name;
        char16_t character;
    } named[] = {
        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''},
    };
    for (const auto& entity : named)
        if (StartsWith(cursor, entity.name))
        {
            *out++ = entity.character;
            cursor += entity.name.size();
            return true;
        }
    if (cursor[1] == u'#')
    {
        const char16_t* end = FindAny(cursor + 2, u';', u';', u';');
        if (*end == u';')
        {
            // "&#39;" is decimal, "&#x27;" hexadecimal.
            bool hexadecimal = cursor[2] == u'x' || cursor[2] == u'X';
            std::u16string_view digits(cursor + (hexadecimal ? 3 : 2),
                                       std::size_t(end - cursor - (hexadecimal ? 3 : 2)));
            std::int64_t code = Strings::ParseNumeral(digits, hexadecimal ? 16 : 10);
            *out++ = char16_t(code);
            cursor = end + 1;
            return true;
        }
    }
    if (mustMatch)
        FailAttributes();
    return false;
}

// Reads a value up to its closing quote, decoding escapes and entities into the text
// itself: the decoded value is [start, valueEnd), and writing never overtakes reading.
const char16_t* XmlParser::ReadValue(char16_t quote, char16_t*& valueEnd)
{
    char16_t* const start = text + (cursor - text);
    // Most values hold no escape: find the end without writing anything.
    cursor = FindAny(cursor, quote, u'&', u'\\');
    char16_t* out = text + (cursor - text);
    for (;;)
    {
        const char16_t character = *cursor;
        if (character == 0)
            FailAttributes();
        if (character == quote)
        {
            ++cursor;
            valueEnd = out;
            return start;
        }
        if (character == u'&')
        {
            ReadEntity(out, true);
            continue;
        }
        if (character != u'\\')
        {
            *out++ = character;
            ++cursor;
            continue;
        }
        const char16_t escaped = cursor[1];
        switch (escaped)
        {
        case 0:
            FailAttributes();
        case u'n':
            *out++ = u'\n';
            break;
        case u't':
            *out++ = u'\t';
            break;
        case u'&':
            // A backslash before an entity escapes the character the entity stands for:
            // the typed layout writes a double quote in a value as a backslash and a
            // quote, which the writer's escaping turns into "\&quot;".
            ++cursor;
            if (!ReadEntity(out, false))
            {
                *out++ = u'&';
                ++cursor;
            }
            continue;
        default:
            *out++ = escaped; // '"', '\'', '#' and any other character
            break;
        }
        cursor += 2;
    }
}

} // namespace Korvane::IO
