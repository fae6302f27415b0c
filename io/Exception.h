#pragma once
// The file system's exceptions. `Exception` is any failure of the file layer;
// `PathException` names the path it concerns, `FileException` the open file. Both
// describe themselves as "Concerning path «…»" / "Concerning file «…»" followed by the
// quoted message, so the user sees which file a failure is about.

#include "core/debug/Exception.h"

#include <string>

namespace Korvane::IO
{

class IFile;

class Exception : public Debug::Exception
{
public:
    using Debug::Exception::Exception;
    const char* TypeName() const override { return "IO Exception"; }
    Debug::Exception* Copy() const override;
};

class PathException : public Exception
{
public:
    PathException(std::u16string path, std::u16string message, const char* file = NoFileInfo,
                  std::int32_t line = 0);
    PathException(std::u16string path, std::u16string message, Debug::Exception* inner,
                  const char* file = NoFileInfo, std::int32_t line = 0);

    const char* TypeName() const override { return "IO Path Exception"; }
    std::u16string Describe() const override;
    Debug::Exception* Copy() const override;
    const std::u16string& GetPath() const { return path; }

private:
    std::u16string path;
};

class FileException : public Exception
{
public:
    // Keeps a copy of the file's path: the exception usually outlives the file object,
    // which the caller releases while unwinding.
    FileException(const IFile& file, std::u16string message, const char* sourceFile = NoFileInfo,
                  std::int32_t line = 0);
    // For a file object that failed while being built (its path is all there is).
    FileException(const IFile* file, std::u16string filePath, std::u16string message,
                  const char* sourceFile = NoFileInfo, std::int32_t line = 0);
    FileException(const IFile* file, std::u16string filePath, std::u16string message,
                  Debug::Exception* inner, const char* sourceFile = NoFileInfo,
                  std::int32_t line = 0);

    const char* TypeName() const override { return "IO File Exception"; }
    std::u16string Describe() const override;
    // The copy has no file object: the original's may be gone.
    Debug::Exception* Copy() const override;
    // The file object that raised the exception; only valid while that object lives.
    const IFile* GetFileObject() const { return fileObject; }
    const std::u16string& GetFilePath() const { return filePath; }

private:
    const IFile* fileObject;
    std::u16string filePath;
};

} // namespace Korvane::IO
