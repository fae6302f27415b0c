/*
 * Implements the chained engine exception: each one records the constructing thread, its message
 * and source position, and owns the inner exception it wraps. Describe walks the chain
 * recursively, adding each level's header and message, so the outermost context comes first and
 * the first cause last.
 */
#include "core/debug/Exception.h"

#include "core/strings/String.h"
#include "core/threading/CriticalSection.h"

namespace Korvane::Debug
{

Exception::Exception(std::u16string message, const char* file, std::int32_t line)
    : Exception(std::move(message), nullptr, file, line)
{
}

Exception::Exception(std::u16string message, Exception* inner, const char* file, std::int32_t line)
    : threadId(Threads::CurrentThreadId()), message(std::move(message)),
      file(file ? file : NoFileInfo), line(line), inner(inner)
{
}

Exception::~Exception()
{
    // Deleting the outer exception frees the whole chain, so an inner exception must not be
    // deleted separately or wrapped by two outer ones.
    delete inner;
}

Exception* Exception::Copy() const
{
    // Copy is virtual, so each link of the chain keeps its own kind; the copy's thread id is the
    // copying thread's, set by the constructor.
    return new Exception(message, inner ? inner->Copy() : nullptr, file, line);
}

std::u16string Exception::DescribeHeader() const
{
    std::u16string text = u"- <" + Strings::Widen(TypeName()) + u">:\n";
    if (line != 0)
        text += u"In " + Strings::FromUtf8(file) + u", l. " + Strings::FormatIntWide(line) + u"\n";
    return text;
}

std::u16string Exception::Describe() const
{
    std::u16string text = DescribeHeader() + u"  " + message;
    if (inner)
        text += u"\n\n" + inner->Describe();
    return text;
}

std::u16string Exception::DescribeOrEmpty(const Exception* exception)
{
    return exception ? exception->Describe() : std::u16string();
}

} // namespace Korvane::Debug
