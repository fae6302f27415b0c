// The saves of a settings menu, without the menu, for the kill test: over and over, one
// of three profiles is picked, every value of the engine's extensions is changed and the
// profile saved; every fourth change also changes and saves the common settings. Each
// change is a numbered version whose files can be made again from its number alone.
//
//     profile_churn run FIRST            versions FIRST, FIRST + 1, ... until killed
//     profile_churn check FIRST BEFORE   checks ./user after a kill
//
// Both work in the current folder (the game folder). "check" compares every file of
// ./user with the copy of ./user taken into BEFORE just before "run": each must be that
// previous file byte for byte, or byte for byte one whole version this run wrote
// (number FIRST or later). A torn file, a file put aside as damaged, an older version or
// a lost file fails the check with one line on standard error and exit status 1.

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "io/profiles/AudioExtension.h"
#include "io/profiles/DevExtension.h"
#include "io/profiles/GraphicalExtension.h"
#include "io/profiles/LanguageExtension.h"
#include "io/profiles/Profile.h"
#include "io/profiles/StartupProfiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace
{

using namespace Korvane;
using Core::Profile;
namespace fs = std::filesystem;

constexpr const char* CommonName = ".common";

std::u16string ProfileOf(long version)
{
    return u"Player" + Strings::FromUtf8(std::to_string(version % 3));
}

template <typename T> T& Extension(Profile& profile, const char* name)
{
    return dynamic_cast<T&>(*profile.FindExtension(name));
}

// Every value differs from one version to the next, texts in length too, so a file
// overwritten in place would show.
void ChangeProfile(Profile& profile, long version)
{
    auto& graphical = Extension<Core::Profiles::GraphicalExtension>(profile, "Graphical");
    graphical.fullWidth = 640 + int(version % 1000);
    graphical.fullHeight = 480 + int(version % 700);
    graphical.windowWidth = 320 + int(version % 900);
    graphical.windowHeight = 240 + int(version % 600);
    graphical.textureQuality = int(version % 3);
    graphical.presentationInterval = int(version % 2);
    graphical.deviceName = u"Adapter " + std::u16string(std::size_t(version % 37), u'x');
    graphical.multisampleType = int(version % 5) * 2;
    Extension<Core::Profiles::DevExtension>(profile, "Developer").isInDeveloperMode = version % 2;
    auto& audio = Extension<Core::Profiles::AudioExtension>(profile, "Audio");
    audio.deviceName = "device " + std::to_string(version);
    audio.masterGain = float(version % 1000) / 8.0f;
    Extension<Core::Profiles::LanguageExtension>(profile, "Language").language =
        u"English" + std::u16string(std::size_t(version % 40), u'+');
}

void ChangeCommon(Profile& profile, long version)
{
    profile.CommonSettings().SetInt("Internal/Churn", std::int32_t(version));
    profile.CommonSettings().SetWString("Internal/ChurnNote",
                                        std::u16string(std::size_t(version % 50), u'-'));
}

std::unique_ptr<Profile> OpenProfiles(Core::VirtualFileMan& files)
{
    auto profile = std::make_unique<Profile>(files);
    Collections::KeyValues settings("Profiles");
    profile->Init(settings);
    Core::Profiles::RegisterEngineExtensions(*profile, 1920, 1080);
    return profile;
}

bool IsCommonVersion(long version)
{
    return version % 4 == 0;
}

int Run(long first)
{
    Core::VirtualFileMan files;
    auto profile = OpenProfiles(files);
    for (long version = first;; ++version)
    {
        profile->Select(ProfileOf(version));
        ChangeProfile(*profile, version);
        profile->Save();
        if (IsCommonVersion(version))
        {
            ChangeCommon(*profile, version);
            profile->SaveCommon();
        }
    }
}

std::optional<std::string> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The version number a file names, or nothing when it cannot be read as a whole
// document that names one.
std::optional<long> VersionOf(const std::string& name, const std::string& bytes)
{
    try
    {
        Core::VirtualFileMan files;
        // Parsed from a copy, so the file under test is never touched.
        std::string copy = "./.churn-check";
        {
            std::ofstream out(copy, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        auto file = files.Open(u"./.churn-check", IO::OpenFlags::Read);
        IO::XmlDocument document(*file);
        file.reset();
        fs::remove(copy);
        const IO::XmlNode* root = document.GetRootElement();
        const char16_t* path = name == CommonName ? u"Settings/Internal/Churn" : u"Settings/Audio/DeviceName";
        const IO::XmlNode* node = root ? root->Find(path) : nullptr;
        const std::u16string* value = node ? node->GetAttribute(u"Value") : nullptr;
        if (!value)
            return std::nullopt;
        std::string text = Strings::ToUtf8(*value);
        if (name != CommonName)
        {
            if (!text.starts_with("device "))
                return std::nullopt;
            text = text.substr(7);
        }
        return std::stol(text);
    }
    catch (Debug::Exception* error)
    {
        delete error;
        return std::nullopt;
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

// The bytes "run" writes into `name` for `version`, made again in a scratch folder that
// starts from the previous common file (the common settings a run changes are the ones
// it read at its start).
std::string Remake(const std::string& name, long version, const fs::path& before)
{
    fs::path home = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "corvelle-churn-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    fs::path scratch = pattern;
    fs::create_directories(scratch / "user");
    if (fs::exists(before / CommonName))
        fs::copy_file(before / CommonName, scratch / "user" / CommonName);
    fs::current_path(scratch);
    std::string made;
    try
    {
        Core::VirtualFileMan files;
        auto profile = OpenProfiles(files);
        if (name == CommonName)
        {
            ChangeCommon(*profile, version);
            profile->SaveCommon();
        }
        else
        {
            profile->Select(ProfileOf(version));
            ChangeProfile(*profile, version);
            profile->Save();
        }
        made = ReadBytes(scratch / "user" / name).value_or("");
    }
    catch (Debug::Exception* error)
    {
        delete error;
    }
    fs::current_path(home);
    fs::remove_all(scratch);
    return made;
}

int Check(long first, const fs::path& before)
{
    int failures = 0;
    auto fail = [&](const std::string& name, const std::string& why) {
        std::fprintf(stderr, "user/%s: %s\n", name.c_str(), why.c_str());
        ++failures;
    };
    for (const auto& entry : fs::directory_iterator("user"))
    {
        std::string name = entry.path().filename().string();
        if (name.find(".damaged") != std::string::npos)
        {
            fail(name, "a file was found damaged and put aside");
            continue;
        }
        // A replacement cut short: never read, replaced by the next save.
        if (name.ends_with(".tmp"))
            continue;
        std::string bytes = ReadBytes(entry.path()).value_or("");
        std::optional<std::string> previous = ReadBytes(before / name);
        if (previous && bytes == *previous)
            continue;
        std::optional<long> version = VersionOf(name, bytes);
        if (!version)
        {
            fail(name, "neither the previous file nor a whole new one (" +
                           std::to_string(bytes.size()) + " bytes)");
            continue;
        }
        if (*version < first)
        {
            fail(name, "holds version " + std::to_string(*version) + ", older than this run's " +
                           std::to_string(first) + " and not the previous file");
            continue;
        }
        if (bytes != Remake(name, *version, before))
            fail(name, "names version " + std::to_string(*version) +
                           " but is not that version's whole file");
    }
    for (const auto& entry : fs::directory_iterator(before))
    {
        std::string name = entry.path().filename().string();
        if (!name.ends_with(".tmp") && !fs::exists(fs::path("user") / name))
            fail(name, "was there before the run and is lost");
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    try
    {
        if (mode == "run" && argc == 3)
            return Run(std::atol(argv[2]));
        if (mode == "check" && argc == 4)
            return Check(std::atol(argv[2]), argv[3]);
    }
    catch (Debug::Exception* error)
    {
        std::fprintf(stderr, "profile_churn: %s\n", Strings::ToUtf8(error->Describe()).c_str());
        delete error;
        return 1;
    }
    std::fprintf(stderr, "usage: profile_churn run FIRST | profile_churn check FIRST BEFORE\n");
    return 2;
}
