#pragma once
// The pack file format (".nfpacked"): a whole folder tree in one file.
//
//   offset 0   13 bytes  the signature "[packed v1.0]", no terminator
//   offset 13  4 bytes   the data offset, unsigned little-endian
//   offset 17            the top-level record list
//   data offset          the contents of every file, back to back, in record order
//
// A record list is a sequence of records ended by 'x'. A folder record is 'd', the
// name as a packed string and the folder's own record list; a file record is 'f', the
// name and the size as a packed integer. Other bytes where a record is expected are
// skipped. A file's offset is not stored: it is the data offset plus the sizes of all
// file records before it. The writer puts exactly one folder record at top level.
//
// Packed integer: sign and magnitude, least significant group first. First byte: bit 7
// the sign, bit 6 "more follows", bits 5..0 magnitude bits 0..5; each further byte:
// bit 7 "more follows", bits 6..0 the next seven magnitude bits.
//
// Packed string: a packed integer holding the number of UTF-16 units, then each unit in
// the engine's UTF-8 coding (see Utf8Units.h).

#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::IO::PackFormat
{

inline constexpr char Signature[] = "[packed v1.0]";
inline constexpr std::uint32_t SignatureLength = 13;
inline constexpr std::uint32_t HeaderLength = SignatureLength + 4;
inline constexpr char FolderRecord = 'd';
inline constexpr char FileRecord = 'f';
inline constexpr char EndOfList = 'x';
// Deeper trees are refused by the writer and by the reader, so a damaged directory
// cannot recurse without end.
inline constexpr int MaxFolderDepth = 256;

void AppendPackedInteger(std::string& out, std::int64_t value);
void AppendPackedString(std::string& out, std::u16string_view text);

} // namespace Korvane::IO::PackFormat
