/*
 * Turns source files under the content root into outputs under the game folder. Build picks a
 * recipe builder by the file's extension and returns the written paths relative to the game
 * folder. BuildAll runs Build over every file in sorted order, and Pack runs the engine's packer
 * on game/data. The engine calls get "./" paths, so SaveObject and Pack switch the working
 * directory to the game folder and restore the previous one even when an exception escapes.
 */
#include "ContentBuilder.h"

#include "AnimationRecipe.h"
#include "HelpersRecipe.h"
#include "ModelRecipe.h"
#include "Recipe.h"
#include "SoundRecipe.h"
#include "TextureRecipe.h"
#include "VoiceRecipe.h"
#include "core/strings/String.h"
#include "io/VirtualFileMan.h"
#include "toolbox/models/Animation.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/Helpers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace NfContent
{

namespace fs = std::filesystem;

namespace
{

// Model objects are saved by the engine's writer, which merges into an existing header;
// a rebuilt model must not inherit the materials of its previous version.
void SaveObject(const Toolbox::Models::IObject& object, const fs::path& gameFolder,
                const std::string& relativeBase)
{
    // std::filesystem::remove returns false without error when a file is absent, so a first build
    // works too.
    fs::remove(gameFolder / (relativeBase + ".nfobj"));
    fs::remove(gameFolder / (relativeBase + ".nfdat"));
    Korvane::Core::VirtualFileMan files;
    fs::path previous = fs::current_path();
    // The "./" path below resolves from the game folder, e.g. "./data/A/B".
    fs::current_path(gameFolder);
    try
    {
        object.Save(files, Korvane::Strings::FromUtf8("./" + relativeBase));
    }
    catch (...)
    {
        // Restored before rethrowing, so a failed save does not leave the process in the game
        // folder.
        fs::current_path(previous);
        throw;
    }
    fs::current_path(previous);
}

} // namespace

ContentBuilder::ContentBuilder(std::string sourceRoot, std::string gameFolder,
                               std::string fontFolder)
    : sourceRoot(fs::absolute(sourceRoot).string()), gameFolder(fs::absolute(gameFolder).string()),
      fontFolder(std::move(fontFolder))
{
}

std::vector<std::string> ContentBuilder::Build(const std::string& relativePath)
{
    fs::path source = fs::path(sourceRoot) / relativePath;
    // Outputs mirror the source path under "data": "A/B.model" gives relative "data/A/B.model",
    // stem "B" and relativeBase "data/A/B".
    fs::path relative = fs::path("data") / relativePath;
    std::string extension = relative.extension().string();
    std::string stem = relative.stem().string();
    std::string relativeBase = (relative.parent_path() / stem).generic_string();
    // The output folder is created before any branch runs, even for ".inc" files, which write
    // nothing.
    fs::create_directories(fs::path(gameFolder) / relative.parent_path());

    if (extension == ".model" || extension == ".rig")
    {
        Recipe recipe = Recipe::Read(source.string());
        SaveObject(*ModelRecipe::Build(recipe, stem), gameFolder, relativeBase);
        return {relativeBase + ".nfobj", relativeBase + ".nfdat"};
    }
    if (extension == ".anim" || extension == ".helpers")
    {
        Recipe recipe = Recipe::Read(source.string());
        if (extension == ".anim")
            SaveObject(*AnimationRecipe::Build(recipe, stem), gameFolder, relativeBase);
        else
            SaveObject(*HelpersRecipe::Build(recipe, stem), gameFolder, relativeBase);
        return {relativeBase + ".nfobj", relativeBase + ".nfdat"};
    }
    if (extension == ".sound")
    {
        Recipe recipe = Recipe::Read(source.string());
        std::string file = relativeBase + "." + SoundRecipe::Format(recipe);
        SoundRecipe::Save(SoundRecipe::Render(recipe), SoundRecipe::Format(recipe),
                          SoundRecipe::Quality(recipe), (fs::path(gameFolder) / file).string());
        return {file};
    }
    if (extension == ".texture")
    {
        Recipe recipe = Recipe::Read(source.string());
        std::string format = TextureRecipe::Format(recipe);
        std::string info = TextureRecipe::Info(recipe);
        std::vector<std::string> written;
        // One texture recipe may paint several outputs, each named by output.name in the same
        // folder; a non-empty Info adds a ".info" side file for each.
        for (const TextureRecipe::Output& output : TextureRecipe::Paint(recipe, stem, fontFolder))
        {
            std::string file =
                (relative.parent_path() / (output.name + "." + format)).generic_string();
            TextureRecipe::Save(output.canvas, (fs::path(gameFolder) / file).string());
            written.push_back(file);
            if (!info.empty())
            {
                // Opened in binary mode so the info text is written byte for byte; the temporary
                // stream closes at the end of the statement.
                std::ofstream(fs::path(gameFolder) / (file + ".info"), std::ios::binary) << info;
                written.push_back(file + ".info");
            }
        }
        return written;
    }
    if (extension == ".voices")
    {
        std::vector<std::string> written;
        for (const std::string& file : VoiceRecipe::Build(Recipe::Read(source.string()), gameFolder))
            written.push_back(file);
        return written;
    }
    // Shared recipe pieces are only pulled in by other recipes and produce no output of their own.
    if (extension == ".inc")
        return {};
    // overwrite_existing lets a rebuild replace the previous copy.
    fs::copy_file(source, fs::path(gameFolder) / relative, fs::copy_options::overwrite_existing);
    return {relative.generic_string()};
}

std::vector<std::string> ContentBuilder::BuildAll()
{
    std::vector<std::string> sources;
    // Relative, generic-separator paths give a stable sort order and the relative form that Build
    // expects.
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot))
        if (entry.is_regular_file())
            sources.push_back(fs::relative(entry.path(), sourceRoot).generic_string());
    std::sort(sources.begin(), sources.end());
    std::vector<std::string> written;
    for (const std::string& source : sources)
        for (std::string& file : Build(source))
            written.push_back(std::move(file));
    return written;
}

void ContentBuilder::Pack()
{
    fs::path previous = fs::current_path();
    fs::current_path(gameFolder);
    try
    {
        Korvane::Core::VirtualFileMan files;
        files.Pack(u"./data");
    }
    catch (...)
    {
        fs::current_path(previous);
        throw;
    }
    fs::current_path(previous);
}

} // namespace NfContent
