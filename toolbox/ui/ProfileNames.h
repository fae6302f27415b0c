#pragma once
// The rules for a profile name typed into a menu (the login menu's new user, the
// technical menu's rename). A name is refused without notice when it is empty, longer
// than 64 characters, "." or "..", or holds one of < > : " / \ | ? * (it could not be a
// file name); it is refused with the "already in use" notice when it equals an existing
// profile's name with A to Z in either case. "[default]" (the profile new users start
// from) is refused without notice.

#include <string>
#include <string_view>
#include <vector>

namespace Toolbox::UI
{

enum class NameCheck
{
    Acceptable,
    Forbidden,
    InUse,
};

constexpr std::size_t MaxProfileNameLength = 64;

NameCheck CheckProfileName(std::u16string_view name, const std::vector<std::u16string>& existing);

// A to Z turned to lower case, nothing else.
std::u16string LowerAscii(std::u16string_view text);

} // namespace Toolbox::UI
