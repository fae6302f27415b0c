/*
 * Builds the framed assertion text as a heap WString and throws that raw pointer, so whoever
 * catches it must delete it.
 */
#include "core/debug/Assert.h"

#include <string_view>

namespace Korvane::Debug
{

Strings::WString* MakeAssertionText(const char* file, int line, const char* condition)
{
    std::string_view path = file ? file : "";
    // Both separators are searched, so "src/core\Assert.cpp" becomes "Assert.cpp", and a path with
    // neither separator is kept whole.
    const std::size_t separator = path.find_last_of("/\\");
    if (separator != std::string_view::npos)
        path.remove_prefix(separator + 1);

    std::u16string text = u"|------------------------\n| ";
    text += Strings::FromUtf8(path);
    text += u"\n|   line " + Strings::FormatIntWide(line);
    text += u"\n|------------------------\n\n";
    text += u"Fatal Assertion failed:\n Assert(" + Strings::FromUtf8(condition ? condition : "") + u");";
    return new Strings::WString(std::move(text));
}

void FailAssertion(const char* file, int line, const char* condition)
{
    // The string pointer itself is thrown, not an Exception, so only a catch of Strings::WString*
    // receives it.
    throw MakeAssertionText(file, line, condition);
}

} // namespace Korvane::Debug
