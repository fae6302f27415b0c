/*
 * Describes and copies the file layer's exceptions. PathException and FileException both describe
 * themselves through DescribeConcerning, differing only in the word "path" or "file" and the name
 * shown. Each Copy builds a fresh exception with the same message, source file and line, and gives
 * it its own copy of the inner exception through InnerCopy.
 */
#include "io/Exception.h"

#include "core/strings/String.h"
#include "io/IFile.h"

namespace Korvane::IO
{

namespace
{

// The shared layout of path and file exceptions: header, optional source position,
// the concerned path, the quoted message and the inner exception.
std::u16string DescribeConcerning(const Debug::Exception& exception, std::u16string_view what,
                                  std::u16string_view path)
{
    // For a PathException with path "./a", message "x" and no line, the result is "- <IO Path
    // Exception>:", a newline, "Concerning path «./a»", a newline, and then two spaces and "x" in
    // quotes.
    std::u16string text = u"- <" + Strings::Widen(exception.TypeName()) + u">:\n";
    if (exception.GetLine() != 0)
        text += u"In <" + Strings::FromUtf8(exception.GetFile()) + u">, l. " +
                Strings::FormatIntWide(exception.GetLine()) + u", ";
    text += u"Concerning ";
    text += what;
    text += u" «";
    text += path;
    text += u"»\n  \"" + exception.GetMessage() + u"\"";
    // The inner exception describes itself with its own layout. A chain of wrapped failures
    // therefore prints outermost first, each one indented under "Inner exception:".
    if (exception.Inner())
        text += u"\n\n   Inner exception:\n" + exception.Inner()->Describe();
    return text;
}

Debug::Exception* InnerCopy(const Debug::Exception& exception)
{
    // The inner exception is copied rather than shared, so the copy and the original never point
    // to the same inner object.
    return exception.Inner() ? exception.Inner()->Copy() : nullptr;
}

} // namespace

Debug::Exception* Exception::Copy() const
{
    return new Exception(GetMessage(), InnerCopy(*this), GetFile(), GetLine());
}

PathException::PathException(std::u16string path, std::u16string message, const char* file,
                             std::int32_t line)
    : Exception(std::move(message), file, line), path(std::move(path))
{
}

PathException::PathException(std::u16string path, std::u16string message, Debug::Exception* inner,
                             const char* file, std::int32_t line)
    : Exception(std::move(message), inner, file, line), path(std::move(path))
{
}

std::u16string PathException::Describe() const
{
    return DescribeConcerning(*this, u"path", path);
}

Debug::Exception* PathException::Copy() const
{
    return new PathException(path, GetMessage(), InnerCopy(*this), GetFile(), GetLine());
}

// The path is read from the file object at construction, so the description still works after the
// object is gone.
FileException::FileException(const IFile& file, std::u16string message, const char* sourceFile,
                             std::int32_t line)
    : Exception(std::move(message), sourceFile, line), fileObject(&file), filePath(file.GetPath())
{
}

FileException::FileException(const IFile* file, std::u16string filePath, std::u16string message,
                             const char* sourceFile, std::int32_t line)
    : Exception(std::move(message), sourceFile, line), fileObject(file),
      filePath(std::move(filePath))
{
}

FileException::FileException(const IFile* file, std::u16string filePath, std::u16string message,
                             Debug::Exception* inner, const char* sourceFile, std::int32_t line)
    : Exception(std::move(message), inner, sourceFile, line), fileObject(file),
      filePath(std::move(filePath))
{
}

std::u16string FileException::Describe() const
{
    return DescribeConcerning(*this, u"file", filePath);
}

Debug::Exception* FileException::Copy() const
{
    // The path, message, source position and copied inner exception are kept; only the file object
    // pointer is dropped.
    return new FileException(nullptr, filePath, GetMessage(), InnerCopy(*this), GetFile(),
                             GetLine());
}

} // namespace Korvane::IO
