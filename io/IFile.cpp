/*
 * Shared IFile helpers built only on the pure virtual calls, so every file kind gets them.
 */
#include "io/IFile.h"

namespace Korvane::IO
{

std::u16string IFile::GetExtension() const
{
    const std::u16string& path = GetPath();
    // rfind searches the whole path, so a dot in a folder name counts: "a.b/c" gives "b/c".
    std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos)
        return std::u16string();
    return path.substr(dot + 1);
}

std::uint32_t IFile::ReadSome(void* buffer, std::uint32_t count)
{
    std::uint32_t left = GetSize() - GetPosition();
    if (count > left)
        count = left;
    return Read(buffer, count);
}

std::uint32_t IFile::ReadAll(std::unique_ptr<std::uint8_t[]>& out)
{
    Seek(0);
    std::uint32_t size = GetSize();
    out.reset(new std::uint8_t[size]);
    return Read(out.get(), size);
}

} // namespace Korvane::IO
