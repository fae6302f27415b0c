#pragma once
// Turns the files of the content folder into the game folder's data: recipes by their
// extension (".model" and ".rig" models, ".anim" animations, ".helpers" helper sets,
// ".texture" images, ".sound" sounds, ".voices" the spoken lines of a thoughts file), shared recipe pieces (".inc") not at all, and
// every other file (materials, scenes, texture side files) copied as it is. A file at
// content/data/A/B.model becomes game/data/A/B.nfobj and B.nfdat. The pack
// "data.nfpacked" is written from game/data with the engine's packer.

#include <string>
#include <vector>

namespace NfContent
{

class ContentBuilder
{
public:
    // sourceRoot: the folder that holds the data sources; gameFolder: the folder that
    // receives "data" and "data.nfpacked"; fontFolder: where text recipes find faces.
    ContentBuilder(std::string sourceRoot, std::string gameFolder, std::string fontFolder);

    // Builds one source file given relative to the source root; returns the files written
    // (relative to the game folder).
    std::vector<std::string> Build(const std::string& relativePath);
    // Builds every file below the source root, in name order.
    std::vector<std::string> BuildAll();
    // Writes game/data.nfpacked from game/data.
    void Pack();

private:
    std::string sourceRoot;
    std::string gameFolder;
    std::string fontFolder;
};

} // namespace NfContent
