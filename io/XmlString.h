#pragma once
// The wide string of an XML node or attribute (a name, a value or a text run).
//
// A loaded document keeps its whole text in one buffer, and the strings of its nodes
// only point into that buffer, so reading a large file costs no allocation per string.
// Strings set through the node operations own their characters instead. Either way
// the string reads as a std::u16string_view; callers that need a `const std::u16string&`
// get one made on first request and kept (made once even when several threads read the
// same document at the same time).
//
// The pointer is tagged: an even value is the first character of a borrowed run (UTF-16
// units are two-byte aligned), an odd value is an owned std::u16string.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::IO
{

class XmlString
{
public:
    XmlString() = default;
    // An owned copy.
    explicit XmlString(std::u16string_view text) { Assign(text); }
    ~XmlString()
    {
        std::uintptr_t value = pointer.load(std::memory_order_relaxed);
        if (value & OwnedTag)
            delete reinterpret_cast<std::u16string*>(value & ~OwnedTag);
    }
    XmlString(const XmlString&) = delete;
    XmlString& operator=(const XmlString&) = delete;

    // Replaces the characters with an owned copy of `text` (which may be this string's own).
    void Assign(std::u16string_view text)
    {
        auto* owned = new std::u16string(text);
        Release();
        pointer.store(reinterpret_cast<std::uintptr_t>(owned) | OwnedTag,
                      std::memory_order_release);
    }

    // Null until characters are borrowed or assigned (an empty run is not null).
    bool IsNull() const { return pointer.load(std::memory_order_acquire) == 0; }
    void Clear() { Release(); }

    std::u16string_view View() const
    {
        std::uintptr_t value = pointer.load(std::memory_order_acquire);
        if (value & OwnedTag)
            return *reinterpret_cast<const std::u16string*>(value & ~OwnedTag);
        return {reinterpret_cast<const char16_t*>(value), borrowedLength};
    }
    operator std::u16string_view() const { return View(); }
    // The characters as a std::u16string, copied out of the document's buffer on the
    // first request.
    const std::u16string& String() const;
    operator const std::u16string&() const { return String(); }

    // The read-only part of std::u16string's interface, on the view.
    using value_type = char16_t;
    using size_type = std::size_t;
    using const_iterator = std::u16string_view::const_iterator;
    static constexpr size_type npos = std::u16string_view::npos;

    size_type size() const { return View().size(); }
    size_type length() const { return View().size(); }
    bool empty() const { return View().empty(); }
    const char16_t* data() const { return View().data(); }
    // NUL-terminated, so it needs the owned copy.
    const char16_t* c_str() const { return String().c_str(); }
    char16_t operator[](size_type index) const { return View()[index]; }
    char16_t front() const { return View().front(); }
    char16_t back() const { return View().back(); }
    const_iterator begin() const { return View().begin(); }
    const_iterator end() const { return View().end(); }
    std::u16string substr(size_type position = 0, size_type count = npos) const
    {
        return std::u16string(View().substr(position, count));
    }
    size_type find(std::u16string_view part, size_type position = 0) const
    {
        return View().find(part, position);
    }
    size_type find(char16_t character, size_type position = 0) const
    {
        return View().find(character, position);
    }
    size_type rfind(std::u16string_view part, size_type position = npos) const
    {
        return View().rfind(part, position);
    }
    size_type rfind(char16_t character, size_type position = npos) const
    {
        return View().rfind(character, position);
    }
    int compare(std::u16string_view other) const { return View().compare(other); }
    bool starts_with(std::u16string_view prefix) const { return View().starts_with(prefix); }
    bool ends_with(std::u16string_view suffix) const { return View().ends_with(suffix); }

    friend bool operator==(const XmlString& a, const XmlString& b) { return a.View() == b.View(); }
    friend bool operator==(const XmlString& a, std::u16string_view b) { return a.View() == b; }
    friend bool operator==(const XmlString& a, const char16_t* b)
    {
        return a.View() == std::u16string_view(b);
    }

    friend std::u16string operator+(const XmlString& a, const XmlString& b) { return a + b.View(); }
    friend std::u16string operator+(const XmlString& a, std::u16string_view b)
    {
        std::u16string joined(a.View());
        return joined.append(b);
    }
    friend std::u16string operator+(const XmlString& a, const char16_t* b)
    {
        return a + std::u16string_view(b);
    }
    friend std::u16string operator+(std::u16string_view a, const XmlString& b)
    {
        std::u16string joined(a);
        return joined.append(b.View());
    }
    friend std::u16string operator+(const char16_t* a, const XmlString& b)
    {
        return std::u16string_view(a) + b;
    }
    friend std::u16string operator+(std::u16string&& a, const XmlString& b)
    {
        return std::move(a.append(b.View()));
    }
    friend std::u16string operator+(const std::u16string& a, const XmlString& b)
    {
        return std::u16string_view(a) + b;
    }
    friend std::u16string operator+(const XmlString& a, const std::u16string& b)
    {
        return a + std::u16string_view(b);
    }

private:
    friend class XmlParser;

    static constexpr std::uintptr_t OwnedTag = 1;

    // Makes a string that holds nothing yet (a fresh node's) borrow `length` units at
    // `characters`, which must outlive it.
    void BorrowFresh(const char16_t* characters, std::size_t length)
    {
        pointer.store(reinterpret_cast<std::uintptr_t>(characters), std::memory_order_relaxed);
        borrowedLength = std::uint32_t(length);
    }

    // Changes are not shared between threads (only the copy String() makes is), so a
    // plain load and store do here.
    void Release()
    {
        std::uintptr_t value = pointer.load(std::memory_order_relaxed);
        if (value & OwnedTag)
            delete reinterpret_cast<std::u16string*>(value & ~OwnedTag);
        pointer.store(0, std::memory_order_relaxed);
        borrowedLength = 0;
    }

    // Mutable: a const read may replace a borrowed run by the owned copy it made.
    mutable std::atomic<std::uintptr_t> pointer{0};
    std::uint32_t borrowedLength = 0;
};

inline const std::u16string& XmlString::String() const
{
    std::uintptr_t value = pointer.load(std::memory_order_acquire);
    if (!(value & OwnedTag))
    {
        // Another reader may be making the same copy: the first one stored wins.
        auto* copy = new std::u16string(reinterpret_cast<const char16_t*>(value), borrowedLength);
        std::uintptr_t made = reinterpret_cast<std::uintptr_t>(copy) | OwnedTag;
        if (pointer.compare_exchange_strong(value, made, std::memory_order_acq_rel,
                                            std::memory_order_acquire))
            value = made;
        else
            delete copy;
    }
    return *reinterpret_cast<const std::u16string*>(value & ~OwnedTag);
}

} // namespace Korvane::IO
