// How long a large profile takes to load, as a ratio to reading the same file's bytes.
// A hostile or long-lived profile of 500,000 settings (all siblings in one group, the
// worst case for building the tree) is written to a scratch folder; then, alternately,
// its bytes are read through the file manager and the profile is selected (the XML read,
// the settings tree built and the extensions loaded). Goal: about a second for the
// whole load, and a ratio that does not grow with the number of settings (the figures
// for 50,000 settings are printed beside it to show that).
//
// A timed scenario: it prints its own figures and ignores the benchmark library's options.

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/String.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/profiles/Profile.h"
#include "io/profiles/StartupProfiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Korvane;
using Clock = std::chrono::steady_clock;

// The typed layout the profile manager writes, with `count` extra settings under
// "Developer" beside the real one.
std::string ProfileText(int count)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Profile>\r\n"
                       "\t<Settings Type=\"None\">\r\n\t\t<Developer Type=\"None\">\r\n"
                       "\t\t\t<IsInDeveloperMode Type=\"Int\" Value=\"1\"/>\r\n";
    for (int index = 0; index < count; ++index)
        text += "\t\t\t<Setting" + std::to_string(index) + " Type=\"Int\" Value=\"" +
                std::to_string(index * 7) + "\"/>\r\n";
    return text + "\t\t</Developer>\r\n\t</Settings>\r\n\t<Meta Name=\"Big\"/>\r\n</Profile>\r\n";
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Prints the figures for a profile of `count` settings; returns the ratio.
double Measure(int count, int rounds)
{
    std::string text = ProfileText(count);
    std::filesystem::create_directories("user");
    std::ofstream("user/Big.user", std::ios::binary)
        .write(text.data(), std::streamsize(text.size()));

    Core::VirtualFileMan files;
    std::vector<double> reads, loads;
    for (int round = 0; round < rounds; ++round)
    {
        Clock::time_point start = Clock::now();
        {
            auto file = files.Open(u"./user/Big.user", IO::OpenFlags::Read);
            std::unique_ptr<std::uint8_t[]> bytes;
            if (file->ReadAll(bytes) != text.size())
                std::abort();
        }
        reads.push_back(Seconds(start));

        Core::Profile profile(files);
        Collections::KeyValues settings("Profiles");
        profile.Init(settings);
        Core::Profiles::RegisterEngineExtensions(profile, 1920, 1080);
        start = Clock::now();
        profile.Select(u"Big");
        loads.push_back(Seconds(start));
        if (profile.DisplayName() != u"Big" || !profile.TakeProblems().empty())
            std::abort();
    }
    double read = Median(reads);
    double load = Median(loads);
    std::printf("profile of %7d settings (%5.1f MB): load %8.1f ms, reading its bytes %6.2f ms, "
                "ratio %6.1f\n",
                count, double(text.size()) / 1e6, load * 1e3, read * 1e3, load / read);
    return load / read;
}

} // namespace

int main()
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("corvelle-profile-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    int status = 0;
    try
    {
        double small = Measure(50000, 5);
        double large = Measure(500000, 3);
        std::printf("ratio growth from 50,000 to 500,000 settings: %.2f (1 is linear)\n",
                    large / small);
    }
    catch (Debug::Exception* error)
    {
        std::fprintf(stderr, "%s\n", Strings::ToUtf8(error->Describe()).c_str());
        delete error;
        status = 1;
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
    return status;
}
