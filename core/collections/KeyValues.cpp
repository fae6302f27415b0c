/*
 * Implements a named tree node that carries one typed value: a scalar, an array, or narrow or wide
 * text that can be flagged null. Children form a singly linked list with a tail pointer, and a
 * parentless node also owns the siblings chained after it, which is how ParseText hands back
 * several entries. Slash paths walk or create children through Lookup; the Get readers convert a
 * node in place and write the default back, while the Of and At readers never change the tree.
 * Conversions that change the type go through ReleaseValue, which empties every store first.
 */
#include "core/collections/KeyValues.h"

#include "core/strings/Numerals.h"
#include "core/strings/String.h"

#include <cmath>
#include <limits>

namespace Korvane::Collections
{

namespace
{

// Float to Int truncates toward zero; values outside the 32-bit range saturate and a
// NaN reads as 0, where a plain cast would be undefined.
std::int32_t TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // 2147483648 is 2^31 and exact as a float; the largest float below it is 2147483520, so every
    // value that reaches the cast fits in 32 bits.
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::size_t CheckedIndex(std::int32_t index, std::size_t size)
{
    // size_t(-1) is the no-element mark for a negative or too-large index; callers test for it
    // before indexing, e.g. index 3 with size 3 gives the mark.
    return index >= 0 && std::size_t(index) < size ? std::size_t(index) : std::size_t(-1);
}

} // namespace

const char* ValueTypeName(ValueType type)
{
    switch (type)
    {
    case ValueType::None:
        return "None";
    case ValueType::Int:
        return "Int";
    case ValueType::Float:
        return "Float";
    case ValueType::Ptr:
        return "Ptr";
    case ValueType::IntArray:
        return "IntArray";
    case ValueType::FloatArray:
        return "FloatArray";
    case ValueType::PtrArray:
        return "PtrArray";
    case ValueType::String:
        return "String";
    case ValueType::WString:
        return "WString";
    }
    // Reached for codes that match no enumerator, which a cast from an integer can produce.
    return "Unknown";
}

// ---------------------------------------------------------------------------------------
// Construction and structure

KeyValues::KeyValues(std::string_view name) : name(name) {}

KeyValues::KeyValues(std::string_view name, void* pointer) : name(name)
{
    type = ValueType::Ptr;
    scalar.ptrValue = pointer;
}

KeyValues::KeyValues(std::string_view name, std::u16string_view text) : name(name)
{
    // The text is stored directly, so an empty view still gives a non-null empty string.
    type = ValueType::WString;
    wideText = text;
    textIsNull = false;
}

KeyValues::KeyValues(std::string_view name, std::int32_t value) : name(name)
{
    type = ValueType::Int;
    scalar.intValue = value;
}

KeyValues::~KeyValues()
{
    // A child first unlinks itself so its parent's list never points at freed memory; its own
    // children are freed below either way.
    if (parent)
        Unlink();
    else
    {
        // A parentless node owns the list chained behind it; deleted here one by one
        // rather than recursively, so a long list costs no stack.
        KeyValues* sibling = nextSibling;
        nextSibling = nullptr;
        while (sibling)
        {
            KeyValues* following = sibling->nextSibling;
            sibling->nextSibling = nullptr;
            delete sibling;
            sibling = following;
        }
    }

    // Each child is detached before deletion: with parent cleared it takes the parentless branch,
    // and with nextSibling cleared it frees no siblings, so every child is deleted once and the
    // list is walked without recursion.
    KeyValues* child = firstChild;
    firstChild = nullptr;
    lastChild = nullptr;
    while (child)
    {
        KeyValues* following = child->nextSibling;
        child->parent = nullptr;
        child->nextSibling = nullptr;
        delete child;
        child = following;
    }
}

void KeyValues::Unlink()
{
    if (!parent)
        return;
    // previous trails the walk so lastChild can move back one node when this node was the tail; a
    // node not found in the list only has its own links cleared.
    KeyValues* previous = nullptr;
    KeyValues** link = &parent->firstChild;
    while (*link && *link != this)
    {
        previous = *link;
        link = &(*link)->nextSibling;
    }
    if (*link)
    {
        *link = nextSibling;
        if (parent->lastChild == this)
            parent->lastChild = previous;
    }
    parent = nullptr;
    nextSibling = nullptr;
}

// Linear scan; with duplicate names the first in list order is the one Lookup, Merge and Equals
// see.
KeyValues* KeyValues::FindChild(std::string_view childName) const
{
    for (KeyValues* child = firstChild; child; child = child->nextSibling)
        if (child->name == childName)
            return child;
    return nullptr;
}

void KeyValues::AppendChild(KeyValues* node)
{
    if (!node)
        return;
    // A node that already sits in a tree is moved on its own; its old siblings stay
    // where they are.
    if (node->parent)
        node->Unlink();

    // A parentless node brings every sibling chained behind it, in order, each re-parented and its
    // nextSibling rebuilt, so a chain from ParseText becomes a run of children; the tail pointer
    // keeps each append constant time.
    while (node)
    {
        KeyValues* following = node->nextSibling;
        node->nextSibling = nullptr;
        node->parent = this;
        if (lastChild)
            lastChild->nextSibling = node;
        else
            firstChild = node;
        lastChild = node;
        node = following;
    }
}

// ---------------------------------------------------------------------------------------
// Navigation

KeyValues* KeyValues::Lookup(std::string_view path, bool create)
{
    // Walks one slash-separated segment per pass; a leading slash is dropped, so "/A/B" and "A/B"
    // reach the same node, and an empty path returns this node itself.
    KeyValues* node = this;
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    while (!path.empty())
    {
        std::string_view segment = path;
        std::string_view rest;
        const std::size_t slash = path.find('/');
        if (slash != std::string_view::npos)
        {
            segment = path.substr(0, slash);
            rest = path.substr(slash + 1);
            // A trailing slash stops the walk at the node reached so far: "A/B/" returns A and
            // never looks up or creates B.
            if (rest.empty())
                return node;
        }
        // Names are bounded like the fixed segment buffer they were always copied into.
        if (segment.size() > MaxSegmentLength)
            segment = segment.substr(0, MaxSegmentLength);

        KeyValues* child = node->FindChild(segment);
        if (!child)
        {
            if (!create)
                return nullptr;
            // The child is named after the possibly shortened segment, so two names that agree in
            // their first MaxSegmentLength characters reach the same node.
            child = new KeyValues(segment);
            node->AppendChild(child);
        }
        node = child;
        path = rest;
        // Dropping one more slash here makes "A//B" read as "A/B".
        if (!path.empty() && path.front() == '/')
            path.remove_prefix(1);
    }
    return node;
}

KeyValues* KeyValues::Find(std::string_view path) const
{
    // With create false Lookup adds no nodes, so the const view of the tree is left unchanged.
    return const_cast<KeyValues*>(this)->Lookup(path, false);
}

// ---------------------------------------------------------------------------------------
// Value storage

void KeyValues::ReleaseValue()
{
    // shrink_to_fit asks each store to give back its capacity, so a node converted from a long
    // array or text does not keep the old buffer; scalars, count, null flag and type return to
    // empty.
    ints.clear();
    ints.shrink_to_fit();
    floats.clear();
    floats.shrink_to_fit();
    pointers.clear();
    pointers.shrink_to_fit();
    narrowText.clear();
    narrowText.shrink_to_fit();
    wideText.clear();
    wideText.shrink_to_fit();
    textIsNull = true;
    scalar.ptrValue = nullptr;
    scalar.intValue = 0;
    count = 0;
    type = ValueType::None;
}

void KeyValues::ClearValue()
{
    ReleaseValue();
}

void KeyValues::SetText(const char* text)
{
    ReleaseValue();
    type = ValueType::String;
    // A null pointer still makes the node a String, flagged null, so StringValue later returns
    // null rather than empty text.
    textIsNull = text == nullptr;
    if (text)
        narrowText = text;
}

void KeyValues::SetWideText(const char16_t* text)
{
    ReleaseValue();
    type = ValueType::WString;
    textIsNull = text == nullptr;
    if (text)
        wideText = text;
}

std::int32_t KeyValues::IntValue() const
{
    // Reads without converting: Int gives its scalar, a non-empty IntArray its first element,
    // every other type 0.
    if (type == ValueType::Int)
        return scalar.intValue;
    if (type == ValueType::IntArray && !ints.empty())
        return ints[0];
    return 0;
}

float KeyValues::FloatValue() const
{
    if (type == ValueType::Float)
        return scalar.floatValue;
    if (type == ValueType::FloatArray && !floats.empty())
        return floats[0];
    return 0.0f;
}

void* KeyValues::PtrValue() const
{
    return type == ValueType::Ptr ? scalar.ptrValue : nullptr;
}

const char* KeyValues::StringValue() const
{
    // Null for a null-flagged String and for every other type alike.
    return type == ValueType::String && !textIsNull ? narrowText.c_str() : nullptr;
}

const char16_t* KeyValues::WStringValue() const
{
    return type == ValueType::WString && !textIsNull ? wideText.c_str() : nullptr;
}

// ---------------------------------------------------------------------------------------
// In-place conversions

void KeyValues::ToInt()
{
    std::int32_t value = 0;
    // Int and IntArray are left as they are; None becomes Int 0.
    switch (type)
    {
    case ValueType::Int:
    case ValueType::IntArray:
        return;
    case ValueType::None:
        break;
    case ValueType::Float:
        value = TruncateToInt(scalar.floatValue);
        break;
    case ValueType::Ptr:
        // A pointer has no integer form, so it becomes PointerMarker.
        value = PointerMarker;
        break;
    case ValueType::FloatArray:
    case ValueType::PtrArray:
    {
        // The element count survives: floats are truncated through TruncateToInt and pointer
        // arrays keep the PointerMarker fill, e.g. floats {1.9, -2.7} become ints {1, -2}.
        std::vector<std::int32_t> elements(std::size_t(count), PointerMarker);
        if (type == ValueType::FloatArray)
            for (std::size_t i = 0; i < elements.size(); ++i)
                elements[i] = TruncateToInt(floats[i]);
        // Saved before ReleaseValue zeroes count.
        const std::int32_t elementCount = count;
        ReleaseValue();
        ints = std::move(elements);
        count = elementCount;
        type = ValueType::IntArray;
        return;
    }
    case ValueType::String:
        // Parsed as a base-10 numeral by ParseNumeral and cast to 32 bits; null text gives 0.
        value =
            textIsNull ? 0 : std::int32_t(Strings::ParseNumeral(std::string_view(narrowText), 10));
        break;
    case ValueType::WString:
        value =
            textIsNull ? 0 : std::int32_t(Strings::ParseNumeral(std::u16string_view(wideText), 10));
        break;
    }
    ReleaseValue();
    type = ValueType::Int;
    scalar.intValue = value;
}

void KeyValues::ToFloat()
{
    float value = 0.0f;
    switch (type)
    {
    case ValueType::Float:
    case ValueType::FloatArray:
        return;
    case ValueType::None:
    // None and Ptr both become Float 0.
    case ValueType::Ptr:
        break;
    case ValueType::Int:
        value = float(scalar.intValue);
        break;
    case ValueType::IntArray:
    case ValueType::PtrArray:
    {
        // Int arrays convert element by element; pointer arrays keep the count but every element
        // becomes 0.
        std::vector<float> elements(std::size_t(count), 0.0f);
        if (type == ValueType::IntArray)
            for (std::size_t i = 0; i < elements.size(); ++i)
                elements[i] = float(ints[i]);
        const std::int32_t elementCount = count;
        ReleaseValue();
        floats = std::move(elements);
        count = elementCount;
        type = ValueType::FloatArray;
        return;
    }
    case ValueType::String:
        value = textIsNull ? 0.0f : Strings::ParseFloat(std::string_view(narrowText));
        break;
    case ValueType::WString:
        value = textIsNull ? 0.0f : Strings::ParseFloat(std::u16string_view(wideText));
        break;
    }
    ReleaseValue();
    type = ValueType::Float;
    scalar.floatValue = value;
}

void KeyValues::ToPtr()
{
    switch (type)
    {
    case ValueType::Ptr:
    case ValueType::PtrArray:
        return;
    // Number arrays become pointer arrays of the same count with every element null; the numbers
    // are not kept.
    case ValueType::IntArray:
    case ValueType::FloatArray:
    {
        const std::int32_t elementCount = count;
        ReleaseValue();
        pointers.assign(std::size_t(elementCount), nullptr);
        count = elementCount;
        type = ValueType::PtrArray;
        return;
    }
    // Every other type, scalars and text alike, becomes a null Ptr.
    default:
        break;
    }
    ReleaseValue();
    type = ValueType::Ptr;
    scalar.ptrValue = nullptr;
}

void KeyValues::ToString()
{
    std::string text;
    bool isNull = false;
    switch (type)
    {
    case ValueType::String:
        return;
    case ValueType::Int:
        text = Strings::FormatInt(scalar.intValue);
        break;
    case ValueType::Float:
        text = Strings::FormatFloat(scalar.floatValue);
        break;
    // Arrays are not listed out; each becomes a fixed placeholder text.
    case ValueType::IntArray:
        text = "[Int Array]";
        break;
    case ValueType::FloatArray:
        text = "[Float Array]";
        break;
    case ValueType::WString:
        // The null flag carries over, so a null WString becomes a null String, not an empty one.
        isNull = textIsNull;
        text = Strings::Narrow(wideText);
        break;
    default: // None, Ptr, PtrArray and unknown codes
        isNull = true;
        break;
    }
    ReleaseValue();
    type = ValueType::String;
    textIsNull = isNull;
    if (!isNull)
        narrowText = std::move(text);
}

void KeyValues::ToWString()
{
    std::u16string text;
    bool isNull = false;
    switch (type)
    {
    case ValueType::WString:
        return;
    case ValueType::Int:
        text = Strings::FormatIntWide(scalar.intValue);
        break;
    case ValueType::Float:
        text = Strings::FormatFloatWide(scalar.floatValue);
        break;
    case ValueType::IntArray:
        text = u"[Int Array]";
        break;
    case ValueType::FloatArray:
        text = u"[Float Array]";
        break;
    case ValueType::String:
        isNull = textIsNull;
        text = Strings::Widen(narrowText);
        break;
    // None, Ptr, PtrArray and unknown codes become a null WString, as in ToString.
    default:
        isNull = true;
        break;
    }
    ReleaseValue();
    type = ValueType::WString;
    textIsNull = isNull;
    if (!isNull)
        wideText = std::move(text);
}

// ---------------------------------------------------------------------------------------
// Reads with a default

std::int32_t KeyValues::GetInt(std::string_view path, std::int32_t defaultValue)
{
    // The path is always created; a present value is converted in place and stays converted, and a
    // node without one keeps the default, so a later read of the same path returns it whatever
    // default that caller passes.
    KeyValues* node = Lookup(path, true);
    if (node->HasValue())
    {
        // A Float 2.9 here becomes Int 2 for good.
        node->ToInt();
        return node->IntValue();
    }
    node->type = ValueType::Int;
    node->scalar.intValue = defaultValue;
    return defaultValue;
}

float KeyValues::GetFloat(std::string_view path, float defaultValue)
{
    KeyValues* node = Lookup(path, true);
    if (node->HasValue())
    {
        // As in GetInt: an Int 3 node becomes Float 3 for good.
        node->ToFloat();
        return node->FloatValue();
    }
    node->type = ValueType::Float;
    node->scalar.floatValue = defaultValue;
    return defaultValue;
}

std::int32_t KeyValues::GetIntAt(std::string_view path, std::int32_t index,
                                 std::int32_t defaultValue)
{
    // Index 0 of a scalar or an in-range array index is read after ToInt; anything else falls
    // through to SetIntAt, e.g. Int 5 read at index 2 with default 9 becomes {5, 0, 9}.
    KeyValues* node = Lookup(path, true);
    if (node->HasValue())
    {
        node->ToInt();
        if (node->type == ValueType::Int && index == 0)
            return node->scalar.intValue;
        const std::size_t at = CheckedIndex(index, node->ints.size());
        if (node->type == ValueType::IntArray && at != std::size_t(-1))
            return node->ints[at];
    }
    // A negative index stores nothing, since SetIntAt ignores it, yet the default is still
    // returned.
    node->SetIntAt({}, index, defaultValue);
    return defaultValue;
}

const char* KeyValues::GetString(std::string_view path, const char* defaultValue)
{
    // Unlike GetInt, this first lookup does not create: with a null default a missing path stays
    // missing and null comes back.
    KeyValues* node = Find(path);
    if (node && node->HasValue())
    {
        node->ToString();
        // In place, so reading an Int node as a string turns it into a String node for good.
        return node->StringValue();
    }
    if (!defaultValue)
        return nullptr;
    node = Lookup(path, true);
    // The returned pointer is the node's own copy, valid until the node's value changes.
    node->SetText(defaultValue);
    return node->StringValue();
}

const char16_t* KeyValues::GetWString(std::string_view path, const char16_t* defaultValue)
{
    KeyValues* node = Find(path);
    if (node && node->HasValue())
    {
        node->ToWString();
        return node->WStringValue();
    }
    if (!defaultValue)
        return nullptr;
    node = Lookup(path, true);
    node->SetWideText(defaultValue);
    return node->WStringValue();
}

void* KeyValues::GetPtr(std::string_view path)
{
    KeyValues* node = Lookup(path, true);
    // ToPtr discards any non-pointer value: a path that held Int 3 is left as a null Ptr; an array
    // read gives its first pointer.
    node->ToPtr();
    return node->type == ValueType::Ptr ? node->scalar.ptrValue
                                        : (node->pointers.empty() ? nullptr : node->pointers[0]);
}

// ---------------------------------------------------------------------------------------
// Reads without side effects

std::int32_t KeyValues::IntOf(std::string_view path, std::int32_t defaultValue) const
{
    // The Of readers use Find, so they neither create nor convert: a node of another type, such as
    // the text "5" read by IntOf, or an empty array gives the default.
    const KeyValues* node = Find(path);
    if (node && (node->type == ValueType::Int ||
                 (node->type == ValueType::IntArray && !node->ints.empty())))
        return node->IntValue();
    return defaultValue;
}

float KeyValues::FloatOf(std::string_view path, float defaultValue) const
{
    const KeyValues* node = Find(path);
    // An Int node does not count here; FloatOf on Int 3 gives the default.
    if (node && (node->type == ValueType::Float ||
                 (node->type == ValueType::FloatArray && !node->floats.empty())))
        return node->FloatValue();
    return defaultValue;
}

const char* KeyValues::StringOf(std::string_view path, const char* defaultValue) const
{
    const KeyValues* node = Find(path);
    // A null-flagged String yields null, not the default.
    return node && node->type == ValueType::String ? node->StringValue() : defaultValue;
}

const char16_t* KeyValues::WStringOf(std::string_view path, const char16_t* defaultValue) const
{
    const KeyValues* node = Find(path);
    return node && node->type == ValueType::WString ? node->WStringValue() : defaultValue;
}

std::int32_t KeyValues::IntAt(std::int32_t index) const
{
    // Index 0 of a scalar reads the scalar; other indices, out-of-range or negative indices and
    // other types read 0.
    if (type == ValueType::Int)
        return index == 0 ? scalar.intValue : 0;
    const std::size_t at = CheckedIndex(index, ints.size());
    return type == ValueType::IntArray && at != std::size_t(-1) ? ints[at] : 0;
}

float KeyValues::FloatAt(std::int32_t index, float defaultValue) const
{
    // As IntAt, except that misses give the caller's default instead of 0.
    if (type == ValueType::Float)
        return index == 0 ? scalar.floatValue : defaultValue;
    const std::size_t at = CheckedIndex(index, floats.size());
    return type == ValueType::FloatArray && at != std::size_t(-1) ? floats[at] : defaultValue;
}

void* KeyValues::PtrAt(std::int32_t index) const
{
    if (type == ValueType::Ptr)
        return index == 0 ? scalar.ptrValue : nullptr;
    const std::size_t at = CheckedIndex(index, pointers.size());
    return type == ValueType::PtrArray && at != std::size_t(-1) ? pointers[at] : nullptr;
}

ValueType KeyValues::TypeOf(std::string_view path) const
{
    const KeyValues* node = Find(path);
    return node ? node->type : ValueType::None;
}

std::int32_t KeyValues::CountOf(std::string_view path) const
{
    const KeyValues* node = Find(path);
    return node ? node->count : 0;
}

// ---------------------------------------------------------------------------------------
// Writes

void KeyValues::SetInt(std::string_view path, std::int32_t value)
{
    KeyValues* node = Lookup(path, true);
    // ToInt first, so writing to a Float or text node replaces it with an Int; on an array only
    // element 0 is written, and an empty array grows to one element.
    node->ToInt();
    if (node->type == ValueType::IntArray)
    {
        if (node->ints.empty())
        {
            node->ints.resize(1);
            node->count = 1;
        }
        node->ints[0] = value;
    }
    else
        node->scalar.intValue = value;
}

void KeyValues::SetFloat(std::string_view path, float value)
{
    KeyValues* node = Lookup(path, true);
    node->ToFloat();
    if (node->type == ValueType::FloatArray)
    {
        if (node->floats.empty())
        {
            node->floats.resize(1);
            node->count = 1;
        }
        node->floats[0] = value;
    }
    else
        node->scalar.floatValue = value;
}

void KeyValues::SetPtr(std::string_view path, void* value)
{
    KeyValues* node = Lookup(path, true);
    node->ToPtr();
    if (node->type == ValueType::PtrArray)
    {
        if (node->pointers.empty())
        {
            node->pointers.resize(1);
            node->count = 1;
        }
        node->pointers[0] = value;
    }
    else
        node->scalar.ptrValue = value;
}

void KeyValues::SetString(std::string_view path, const char* text)
{
    // A null text makes a null String node, whereas the string_view overloads below always store
    // non-null text.
    Lookup(path, true)->SetText(text);
}

void KeyValues::SetWString(std::string_view path, const char16_t* text)
{
    Lookup(path, true)->SetWideText(text);
}

void KeyValues::SetString(std::string_view path, std::string_view text)
{
    // An empty view stores empty, non-null text.
    KeyValues* node = Lookup(path, true);
    node->ReleaseValue();
    node->type = ValueType::String;
    node->textIsNull = false;
    node->narrowText = text;
}

void KeyValues::SetWString(std::string_view path, std::u16string_view text)
{
    KeyValues* node = Lookup(path, true);
    node->ReleaseValue();
    node->type = ValueType::WString;
    node->textIsNull = false;
    node->wideText = text;
}

// The indexed writers turn a scalar into an array whose element 0 is the old value and
// grow an array to index + 1 elements, new elements zero. A negative index would
// address memory before the array and is ignored.
void KeyValues::SetIntAt(std::string_view path, std::int32_t index, std::int32_t value)
{
    KeyValues* node = Lookup(path, true);
    // The path is created before the index is checked, so a negative index still leaves a node
    // there, with its value unchanged.
    if (index < 0)
        return;
    // An existing IntArray is kept and any other value becomes Int or IntArray first, e.g. a Float
    // array {1.5, 2.5} becomes {1, 2} before the write.
    node->ToInt();
    if (node->type == ValueType::Int)
    {
        const std::int32_t old = node->scalar.intValue;
        node->ReleaseValue();
        node->type = ValueType::IntArray;
        node->ints.assign(1, old);
    }
    if (node->ints.size() < std::size_t(index) + 1)
        node->ints.resize(std::size_t(index) + 1, 0);
    // count follows the vector size; a write inside the array never shrinks it.
    node->count = std::int32_t(node->ints.size());
    node->ints[std::size_t(index)] = value;
}

void KeyValues::SetFloatAt(std::string_view path, std::int32_t index, float value)
{
    KeyValues* node = Lookup(path, true);
    if (index < 0)
        return;
    // As in SetIntAt; an Int array {1, 2} becomes {1, 2} as floats before the write.
    node->ToFloat();
    if (node->type == ValueType::Float)
    {
        const float old = node->scalar.floatValue;
        node->ReleaseValue();
        node->type = ValueType::FloatArray;
        node->floats.assign(1, old);
    }
    if (node->floats.size() < std::size_t(index) + 1)
        node->floats.resize(std::size_t(index) + 1, 0.0f);
    node->count = std::int32_t(node->floats.size());
    node->floats[std::size_t(index)] = value;
}

void KeyValues::SetPtrAt(std::string_view path, std::int32_t index, void* value)
{
    KeyValues* node = Lookup(path, true);
    if (index < 0)
        return;
    // Number arrays lose their elements through ToPtr: an Int array {1, 2} written at index 0 ends
    // as {value, null}.
    node->ToPtr();
    if (node->type == ValueType::Ptr)
    {
        void* old = node->scalar.ptrValue;
        node->ReleaseValue();
        node->type = ValueType::PtrArray;
        node->pointers.assign(1, old);
    }
    if (node->pointers.size() < std::size_t(index) + 1)
        node->pointers.resize(std::size_t(index) + 1, nullptr);
    node->count = std::int32_t(node->pointers.size());
    node->pointers[std::size_t(index)] = value;
}

// ---------------------------------------------------------------------------------------
// Tree operations

KeyValues* KeyValues::Clone() const
{
    // Deep copy of this node's value and children but not of its siblings; the copy has no parent
    // and recursion follows the tree's depth.
    KeyValues* copy = new KeyValues(name);
    copy->CopyValue(*this);
    for (const KeyValues* child = firstChild; child; child = child->nextSibling)
        copy->AppendChild(child->Clone());
    return copy;
}

void KeyValues::CopyValue(const KeyValues& source)
{
    // Skipped because ReleaseValue would otherwise empty the source before it is read.
    if (&source == this)
        return;
    ReleaseValue();
    type = source.type;
    count = source.count;
    scalar = source.scalar;
    ints = source.ints;
    floats = source.floats;
    pointers = source.pointers;
    narrowText = source.narrowText;
    wideText = source.wideText;
    textIsNull = source.textIsNull;
}

void KeyValues::Merge(const KeyValues& source, bool overwrite)
{
    for (const KeyValues* sourceChild = source.firstChild; sourceChild;
         sourceChild = sourceChild->nextSibling)
    {
        // Matched by name and merged recursively; unmatched source children are appended as
        // clones, so the source is left as it was. Two source children named A with none in this
        // tree collapse into one: the second merges into the clone of the first.
        if (KeyValues* child = FindChild(sourceChild->name))
            child->Merge(*sourceChild, overwrite);
        else
            AppendChild(sourceChild->Clone());
    }
    // With overwrite every matched level takes the source's value, a None value included; without
    // it existing values stay and only missing nodes are added.
    if (overwrite)
        CopyValue(source);
}

bool KeyValues::Equals(const KeyValues& other) const
{
    // Codes outside the enumerators are unequal even to themselves; count and name must also
    // match, so equal values under different names differ.
    if (type != other.type || std::int32_t(type) > std::int32_t(ValueType::WString) ||
        std::int32_t(type) < 0 || count != other.count || name != other.name)
        return false;

    switch (type)
    {
    case ValueType::None:
        break;
    case ValueType::Int:
        if (scalar.intValue != other.scalar.intValue)
            return false;
        break;
    case ValueType::Float:
        // A negated ==, so two NaN floats compare unequal.
        if (!(scalar.floatValue == other.scalar.floatValue))
            return false;
        break;
    case ValueType::Ptr:
        if (scalar.ptrValue != other.scalar.ptrValue)
            return false;
        break;
    case ValueType::IntArray:
        if (ints != other.ints)
            return false;
        break;
    case ValueType::FloatArray:
        if (floats != other.floats)
            return false;
        break;
    case ValueType::PtrArray:
        if (pointers != other.pointers)
            return false;
        break;
    case ValueType::String:
        // Two null texts are equal whatever their stores hold; null text and empty text differ.
        if (textIsNull != other.textIsNull || (!textIsNull && narrowText != other.narrowText))
            return false;
        break;
    case ValueType::WString:
        if (textIsNull != other.textIsNull || (!textIsNull && wideText != other.wideText))
            return false;
        break;
    }

    // Children are matched by name, not position: each child must equal the first
    // same-named child of the other side, in both directions.
    for (const KeyValues* child = firstChild; child; child = child->nextSibling)
    {
        // With duplicate names, A=1 then A=2 against a lone A=1 is unequal: the second A is
        // compared with the first A on the other side.
        const KeyValues* counterpart = other.FindChild(child->name);
        if (!counterpart || !child->Equals(*counterpart))
            return false;
    }
    // The reverse pass rejects children that only the other side has.
    for (const KeyValues* child = other.firstChild; child; child = child->nextSibling)
    {
        const KeyValues* counterpart = FindChild(child->name);
        if (!counterpart || !counterpart->Equals(*child))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Text notation

// "name: value; group { a: 1; b: x y }; flag: ;" — entries separated by semicolons,
// values kept as wide text (consumers convert on read), groups in braces holding the
// entries' children. Whitespace is every code up to 32 and the byte order mark.
KeyValues* KeyValues::ParseText(std::u16string_view text, bool top)
{
    // How an entry ended: this decides whether more entries follow it and, at the top,
    // whether the result is wrapped in a root.
    enum class Ending
    {
        EndOfText,
        Semicolon,
        CloseBrace,
    };

    struct Parser
    {
        std::u16string_view text;

        static bool IsSpace(char16_t character) { return character <= 32 || character == 0xFEFF; }

        std::size_t SkipSpace(std::size_t position) const
        {
            while (position < text.size() && IsSpace(text[position]))
                ++position;
            return position;
        }

        // Trims only the end, since callers have already skipped leading space.
        std::u16string_view TrimmedRange(std::size_t begin, std::size_t end) const
        {
            while (end > begin && IsSpace(text[end - 1]))
                --end;
            return text.substr(begin, end - begin);
        }

        std::size_t FindFirstOf(std::size_t position, std::u16string_view characters) const
        {
            const std::size_t found = text.find_first_of(characters, position);
            return found == std::u16string_view::npos ? text.size() : found;
        }

        // One entry at `position`: null when there is none (end of text, the end of an
        // empty group, or a character that cannot follow an entry). On success
        // `position` is left after the entry and `ending` says what ended it.
        KeyValues* ParseEntry(std::size_t& position, Ending& ending, bool& isGroup) const
        {
            position = SkipSpace(position);
            // A closing brace where a name should begin ends an empty group.
            if (position >= text.size() || text[position] == u'}')
                return nullptr;
            // The name runs to the first colon or opening brace, so it may hold spaces and
            // semicolons: "x; y: 1" yields one entry named "x; y".
            const std::size_t nameEnd = text.find_first_of(u":{", position);
            // Text with no colon or brace left holds no entry, so trailing words such as "a: 1;
            // end" drop "end" without failing.
            if (nameEnd == std::u16string_view::npos)
                return nullptr;

            // Names are converted with Strings::Narrow; an empty name is allowed, e.g. ": 5" gives
            // an entry named "".
            KeyValues* node = new KeyValues(Strings::Narrow(TrimmedRange(position, nameEnd)));
            position = nameEnd;
            isGroup = false;
            if (text[position] == u':')
            {
                position = SkipSpace(position + 1);
                // "flag: ;" leaves the node without a value, while "flag:" at the end of text gets
                // an empty wide string.
                if (position >= text.size() || text[position] != u';')
                {
                    // The value stops at ';', '{' or '}': "a: 1 2 }" gives "1 2" and leaves the
                    // brace to close the enclosing group, and "a: x { b: 1 }" gives a node with
                    // value x and a child b.
                    const std::size_t valueEnd = FindFirstOf(position, u";{}");
                    node->SetWString({}, TrimmedRange(position, valueEnd));
                    position = valueEnd;
                }
            }
            if (position < text.size() && text[position] == u'{')
            {
                isGroup = true;
                // The nested list starts after the brace and stops at the group's closing brace;
                // the scan then resumes after the brace that MatchingBraceEnd finds.
                node->AppendChild(ParseList(position + 1));
                position = SkipSpace(MatchingBraceEnd(position + 1));
            }

            // Anything else after the entry, like the x in "a { b: 1 } x", rejects the entry,
            // which is deleted with its children, and ends the list there.
            if (position >= text.size())
                ending = Ending::EndOfText;
            else if (text[position] == u';')
                ending = Ending::Semicolon;
            else if (text[position] == u'}')
                ending = Ending::CloseBrace;
            else
            {
                delete node;
                return nullptr;
            }
            return node;
        }

        // The position after the "}" that closes a group whose text starts at `position`.
        std::size_t MatchingBraceEnd(std::size_t position) const
        {
            // Counts nesting so inner groups are skipped; an unclosed group such as "a { b: 1"
            // runs to the end of the text.
            int depth = 1;
            for (; position < text.size(); ++position)
            {
                if (text[position] == u'{')
                    ++depth;
                else if (text[position] == u'}' && --depth == 0)
                    return position + 1;
            }
            return text.size();
        }

        // The entries from `position` on, chained as siblings; the first one ended as
        // `firstEnding` says.
        KeyValues* ParseList(std::size_t position, Ending* firstEnding = nullptr,
                             bool* firstIsGroup = nullptr) const
        {
            KeyValues* first = nullptr;
            KeyValues* last = nullptr;
            while (true)
            {
                Ending ending = Ending::EndOfText;
                bool isGroup = false;
                KeyValues* node = ParseEntry(position, ending, isGroup);
                if (!node)
                    break;
                // Entries are chained without a parent, so the first node owns the rest until
                // AppendChild adopts them.
                if (last)
                    last->nextSibling = node;
                else
                {
                    first = node;
                    if (firstEnding)
                        *firstEnding = ending;
                    if (firstIsGroup)
                        *firstIsGroup = isGroup;
                }
                last = node;
                // Only a semicolon lets another entry follow; a closing brace or the end of text
                // ends this list and leaves the brace to the caller.
                if (ending != Ending::Semicolon)
                    break;
                // Steps over the semicolon; one at the very end then finds no entry and ends the
                // list.
                ++position;
            }
            return first;
        }
    };

    const Parser parser{text};
    Ending firstEnding = Ending::EndOfText;
    bool firstIsGroup = false;
    KeyValues* first = parser.ParseList(0, &firstEnding, &firstIsGroup);
    // Empty text gives null; with top false the bare sibling chain comes back, owned by its first
    // node.
    if (!first || !top)
        return first;

    // Several entries, or a lone value entry not closed by a semicolon, come back under
    // a root; a lone entry closed by a semicolon, or a lone group, comes back itself.
    const bool lonePlainValue = firstEnding == Ending::EndOfText && !firstIsGroup;
    // "a: 1" and "a: 1; b: 2" come back under a root named String, while "a: 1;" and "g { x: 1 }"
    // come back as the entry itself.
    if (first->nextSibling || lonePlainValue)
    {
        KeyValues* root = new KeyValues("String");
        root->AppendChild(first);
        return root;
    }
    return first;
}

} // namespace Korvane::Collections
