#pragma once
// The engine's general data tree: launch and live settings, manager configuration,
// profile values, event payloads and entity argument lists.
//
// A node has a narrow name, at most one typed value and an ordered list of children,
// reached by slash-separated paths ("Graphical/Resolution/Width"). Reading with a default
// stores the default, and reading as another type converts the stored value in place,
// so every read of a shared tree counts as a write for locking. A tree has no lock of
// its own. A node owns its children and its value; deleting a node deletes its subtree
// and unlinks it from its parent. Sibling names need not be unique: lookups find the
// first match, by a linear scan. A node keeps its last child too, so appending costs the
// same however many children it has (a profile of half a million settings loads in
// linear time).

#include "core/collections/Bitmap.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Collections
{

enum class ValueType : std::int32_t
{
    None = 0,
    Int = 1,
    Float = 2,
    Ptr = 3,
    IntArray = 4,
    FloatArray = 5,
    PtrArray = 6,
    String = 7,
    WString = 8,
};

// The XML "Type" name of a type code ("Unknown" above 8).
const char* ValueTypeName(ValueType type);

class KeyValues
{
public:
    static constexpr std::int32_t PointerMarker = 14408667; // 0xDBDBDB: a Ptr read as Int
    static constexpr std::size_t MaxSegmentLength = 255;

    explicit KeyValues(std::string_view name = "Nameless");
    KeyValues(std::string_view name, void* pointer);
    KeyValues(std::string_view name, std::u16string_view text);
    KeyValues(std::string_view name, std::int32_t value);
    // Unlinks the node from its parent and deletes its subtree. A node without a parent
    // also owns the siblings chained behind it (the entries ParseText returns as a list).
    virtual ~KeyValues();

    KeyValues(const KeyValues&) = delete;
    KeyValues& operator=(const KeyValues&) = delete;

    // Identity and structure.
    const std::string& Name() const { return name; }
    void SetName(std::string_view newName) { name = newName; }
    ValueType Type() const { return type; }
    std::int32_t Count() const { return count; }
    KeyValues* Parent() const { return parent; }
    KeyValues* FirstChild() const { return firstChild; }
    KeyValues* NextSibling() const { return nextSibling; }

    // Navigation. An empty path is this node; a leading "/" is skipped; a segment followed
    // by a "/" and nothing else is not looked up ("A/" is this node, "A/B/" is A).
    // Segments longer than MaxSegmentLength characters are cut to that length, so a
    // created node's name never exceeds it.
    KeyValues* Lookup(std::string_view path, bool create);
    KeyValues* Find(std::string_view path) const;

    // Reads with a default (look the path up with creation, convert in place).
    std::int32_t GetInt(std::string_view path, std::int32_t defaultValue);
    float GetFloat(std::string_view path, float defaultValue);
    std::int32_t GetIntAt(std::string_view path, std::int32_t index, std::int32_t defaultValue);
    // The returned text lives in the node until it changes; null for a null text, and
    // null (nothing created) when the node holds no value and the default is null.
    const char* GetString(std::string_view path, const char* defaultValue);
    const char16_t* GetWString(std::string_view path, const char16_t* defaultValue);
    void* GetPtr(std::string_view path);

    // Reads without side effects.
    std::int32_t IntOf(std::string_view path, std::int32_t defaultValue) const;
    float FloatOf(std::string_view path, float defaultValue) const;
    const char* StringOf(std::string_view path, const char* defaultValue) const;
    const char16_t* WStringOf(std::string_view path, const char16_t* defaultValue) const;
    std::int32_t IntAt(std::int32_t index) const;
    float FloatAt(std::int32_t index, float defaultValue) const;
    void* PtrAt(std::int32_t index) const;
    ValueType TypeOf(std::string_view path) const;
    std::int32_t CountOf(std::string_view path) const;

    // Writes (look the path up with creation and overwrite).
    void SetInt(std::string_view path, std::int32_t value);
    void SetFloat(std::string_view path, float value);
    void SetPtr(std::string_view path, void* value);
    void SetString(std::string_view path, const char* text);
    void SetWString(std::string_view path, const char16_t* text);
    void SetString(std::string_view path, std::string_view text);
    void SetWString(std::string_view path, std::u16string_view text);
    void SetIntAt(std::string_view path, std::int32_t index, std::int32_t value);
    void SetFloatAt(std::string_view path, std::int32_t index, float value);
    void SetPtrAt(std::string_view path, std::int32_t index, void* value);

    // Value access on this node (no path).
    std::int32_t IntValue() const;        // Int, or element 0 of an IntArray; else 0
    float FloatValue() const;             // Float, or element 0 of a FloatArray; else 0
    void* PtrValue() const;               // Ptr, else null
    const char* StringValue() const;      // the text of a String node, else null
    const char16_t* WStringValue() const; // the text of a WString node, else null
    bool HasValue() const { return type != ValueType::None; }

    // In-place conversions; each frees what it replaces.
    void ToInt();
    void ToFloat();
    void ToPtr();
    void ToString();
    void ToWString();
    void ClearValue();

    // Tree operations.
    void AppendChild(KeyValues* node); // takes ownership of node and the siblings behind it
    KeyValues* Clone() const;
    void CopyValue(const KeyValues& source);
    void Merge(const KeyValues& source, bool overwrite);
    bool Equals(const KeyValues& other) const;

    // The compact text notation "name: value; group { a: 1; b: x y }". With `top`, several
    // top-level entries come back as children of a new root named "String".
    static KeyValues* ParseText(std::u16string_view text, bool top);

private:
    KeyValues* FindChild(std::string_view childName) const;
    void Unlink();
    void ReleaseValue();
    void SetText(const char* text);
    void SetWideText(const char16_t* text);

    std::string name;
    ValueType type = ValueType::None;
    union
    {
        std::int32_t intValue;
        float floatValue;
        void* ptrValue;
    } scalar{};
    // The elements of an array value (only the vector of the node's type is used) and
    // the text of a String or WString node; `textIsNull` tells a null text from "".
    std::vector<std::int32_t> ints;
    std::vector<float> floats;
    std::vector<void*> pointers;
    std::string narrowText;
    std::u16string wideText;
    bool textIsNull = true;

    std::int32_t count = 0;
    KeyValues* parent = nullptr;
    KeyValues* firstChild = nullptr;
    KeyValues* lastChild = nullptr;
    KeyValues* nextSibling = nullptr;
};

} // namespace Korvane::Collections
