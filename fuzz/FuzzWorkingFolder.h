#pragma once
// For targets that change the working folder (the file manager works relative to it):
// called from LLVMFuzzerInitialize before the change, it makes the corpus folders and
// the artifact prefix given on the command line absolute, so libFuzzer still finds and
// writes them afterwards.

#include <filesystem>
#include <string>
#include <vector>

inline void KeepFuzzerPathsAbsolute(int* argumentCount, char*** arguments)
{
    static std::vector<std::string> kept;
    static std::vector<char*> pointers;
    bool hasArtifactPrefix = false;
    for (int i = 0; i < *argumentCount; ++i)
    {
        std::string argument = (*arguments)[i];
        if (i > 0 && !argument.empty() && argument[0] != '-')
            argument = std::filesystem::absolute(argument).string();
        const std::string prefixFlag = "-artifact_prefix=";
        if (argument.rfind(prefixFlag, 0) == 0)
        {
            hasArtifactPrefix = true;
            argument =
                prefixFlag + std::filesystem::absolute(argument.substr(prefixFlag.size())).string();
        }
        kept.push_back(argument);
    }
    if (!hasArtifactPrefix)
        kept.push_back("-artifact_prefix=" + std::filesystem::current_path().string() + "/");
    for (std::string& argument : kept)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argumentCount = int(kept.size());
    *arguments = pointers.data();
}
