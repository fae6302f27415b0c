// The audio tests' entry point. OpenAL Soft reads its configuration once, when it is
// first used, so each configuration (back end, source limit) runs in a process of its
// own: the command line picks it, and main writes it to an alsoft.conf in a fresh
// temporary folder that ALSOFT_CONF names before any test runs.
//
//     audio_tests [--openal-backend=null|wave] [--openal-sources=N] [gtest flags]

#include "AudioTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace Korvane::Tests
{

namespace
{
OpenALConfiguration configuration;
}

const OpenALConfiguration& Configuration()
{
    return configuration;
}

} // namespace Korvane::Tests

int main(int argc, char** argv)
{
    using Korvane::Tests::configuration;
    ::testing::InitGoogleTest(&argc, argv);
    for (int index = 1; index < argc; ++index)
    {
        const char* argument = argv[index];
        if (std::strncmp(argument, "--openal-backend=", 17) == 0)
            configuration.backend = argument + 17;
        else if (std::strncmp(argument, "--openal-sources=", 17) == 0)
            configuration.sources = std::atoi(argument + 17);
    }

    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvelle-openal-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 2;
    std::filesystem::path folder(pattern);
    configuration.waveFile = (folder / "output.wav").string();
    std::filesystem::path confPath = folder / "alsoft.conf";
    {
        std::ofstream conf(confPath);
        conf << "[general]\n"
             << "drivers=" << configuration.backend << "\n"
             << "sources=" << configuration.sources << "\n"
             << "frequency=44100\nchannels=stereo\nsample-type=int16\n"
             << "[wave]\nfile=" << configuration.waveFile << "\n";
    }
    ::setenv("ALSOFT_CONF", confPath.c_str(), 1);

    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
