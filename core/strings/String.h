#pragma once
// The engine string: one class for 8-bit (char) and 16-bit UTF-16 (char16_t) text.
//
// A string either owns its characters or borrows a caller's buffer that it never
// frees (the borrowed-buffer case, used to wrap literals and fixed buffers without a
// copy). Any change to a borrowed string first copies the characters into storage of
// its own. Wide strings carry paths, user-visible text, XML content and language
// entries; they become UTF-8 only at the operating-system boundary.

#include <cstddef>
#include <string>
#include <string_view>

namespace Korvane::Strings
{

template <typename T> class String
{
public:
    using View = std::basic_string_view<T>;

    String() = default;
    String(const T* text) : owned(text ? text : EmptyText()) {}
    String(View text) : owned(text) {}
    String(std::basic_string<T> text) : owned(std::move(text)) {}
    String(const String& other) : owned(other.GetView()) {}
    String(String&& other) noexcept = default;
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept = default;

    // Wraps a buffer of `length` characters (not counting a terminator) that the
    // string never frees; the buffer must outlive every read through this string.
    static String Borrow(const T* buffer, std::size_t length);
    bool IsBorrowed() const { return borrowed != nullptr; }

    const T* Data() const { return borrowed ? borrowed : owned.c_str(); }
    std::size_t Length() const { return borrowed ? borrowedLength : owned.size(); }
    bool Empty() const { return Length() == 0; }
    View GetView() const { return View(Data(), Length()); }
    operator View() const { return GetView(); }
    std::basic_string<T> ToStd() const { return std::basic_string<T>(GetView()); }

    String& operator+=(View text);
    String& operator+=(T character);
    T operator[](std::size_t index) const { return Data()[index]; }

    friend bool operator==(const String& a, const String& b) { return a.GetView() == b.GetView(); }
    friend bool operator==(const String& a, View b) { return a.GetView() == b; }

private:
    static const T* EmptyText();
    void MakeOwned();

    std::basic_string<T> owned;
    const T* borrowed = nullptr;
    std::size_t borrowedLength = 0;
};

template <typename T> String<T> operator+(const String<T>& a, std::basic_string_view<T> b)
{
    String<T> result(a);
    result += b;
    return result;
}

extern template class String<char>;
extern template class String<char16_t>;

using NString = String<char>;
using WString = String<char16_t>;

// Byte-wise widening of 8-bit text (each byte becomes one UTF-16 unit), as the engine
// widens ASCII keys and names, and the reverse, which keeps the low byte of each unit.
std::u16string Widen(std::string_view text);
std::string Narrow(std::u16string_view text);

// Conversions at the operating-system boundary. Invalid sequences become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// Integers written in plain decimal with a leading "-" when negative.
std::string FormatInt(long long value);
std::u16string FormatIntWide(long long value);

} // namespace Korvane::Strings
