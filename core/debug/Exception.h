#pragma once
// The engine's one way of reporting errors: heap-allocated exceptions thrown by pointer.
//
//     throw new Korvane::Debug::Exception(u"Cannot open «" + path + u"».", __FILE__, __LINE__);
//
// A layer that catches one adds context by wrapping it (file "No file info", line 0):
//
//     catch (Korvane::Debug::Exception* cause) { throw new Exception(u"Loading scene", cause); }
//
// so Describe() of the outermost exception reads from the outermost context down to the
// first cause. The catcher owns the caught pointer; deleting an exception deletes its
// inner exception. A null exception pointer is an exception without text.

#include <cstdint>
#include <string>

namespace Korvane::Debug
{

class Exception
{
public:
    static constexpr const char* NoFileInfo = "No file info";

    Exception(std::u16string message, const char* file = NoFileInfo, std::int32_t line = 0);
    Exception(std::u16string message, Exception* inner, const char* file = NoFileInfo,
              std::int32_t line = 0);
    virtual ~Exception();

    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;

    virtual std::u16string GetMessage() const { return message; }
    virtual std::u16string Describe() const;
    virtual const char* GetFile() const { return file; }
    virtual const char* TypeName() const { return "Exception"; }
    virtual Exception* Inner() const { return inner; }
    // A new copy of this exception and its inner chain, each of its own kind, so that the
    // copy describes itself like the original (paths and files included). For an error
    // that is kept (a failed resource's) and thrown again: the thrown one is the catcher's.
    virtual Exception* Copy() const;

    std::int32_t GetLine() const { return line; }
    std::uint32_t GetThreadId() const { return threadId; }

    // Describe() of a possibly null exception pointer (null describes as empty text).
    static std::u16string DescribeOrEmpty(const Exception* exception);

protected:
    // "- <TypeName>:\n" and, with a source position, "In <file>, l. <line>\n".
    std::u16string DescribeHeader() const;

private:
    std::uint32_t threadId;
    std::u16string message;
    const char* file;
    std::int32_t line;
    Exception* inner;
};

} // namespace Korvane::Debug
