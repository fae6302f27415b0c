#pragma once
// A scratch folder for one nfview picture test: the fixture's files are written there
// (texts, 4 × 4 PNG materials, square models), `nfview data/scene.xml --shot shot.png` is
// run in it under SDL's offscreen driver, and the picture is read back as RGB pixels.
// The folder is removed after a passing test and kept, with its path printed, after a
// failing one. NFVIEW_PROGRAM and LANGUAGE_FOLDER come from the build.

#include "core/strings/String.h"
#include "io/VirtualFileMan.h"
#include "toolbox/models/GeoModel.h"

#include <FreeImage.h>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace Corvelle::Tests
{

struct Picture
{
    int status = -1;
    std::string errors;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB, top row first

    std::uint32_t At(unsigned x, unsigned y) const { return pixels.at(std::size_t(y) * width + x); }
};

class NfviewTest : public ::testing::Test
{
protected:
    // `prefix` names the scratch folder in the temporary directory ("<prefix>XXXXXX").
    explicit NfviewTest(std::string prefix) : folderPrefix(std::move(prefix)) {}

    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / (folderPrefix + "XXXXXX")).string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);
        // The launch reads the game's language files, as the game does beside them.
        if (std::filesystem::exists(LANGUAGE_FOLDER))
            std::filesystem::copy(LANGUAGE_FOLDER, folder / "language",
                                  std::filesystem::copy_options::recursive);
        files = std::make_unique<Korvane::Core::VirtualFileMan>();
    }

    void TearDown() override
    {
        files.reset();
        std::filesystem::current_path(previous);
        if (!HasFailure())
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
        else
            std::printf("fixture and picture kept in %s\n", folder.c_str());
    }

    static void WriteText(const std::string& path, const std::string& text)
    {
        std::filesystem::path target(path);
        if (target.has_parent_path())
            std::filesystem::create_directories(target.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    // A 4 × 4 PNG; texel (x, y) from `colour` as 0xAARRGGBB.
    static void WritePng(const std::string& path,
                         const std::function<std::uint32_t(unsigned, unsigned)>& colour)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FIBITMAP* image = FreeImage_Allocate(4, 4, 32);
        for (unsigned y = 0; y < 4; ++y)
        {
            BYTE* row = FreeImage_GetScanLine(image, int(3 - y));
            for (unsigned x = 0; x < 4; ++x)
            {
                std::uint32_t value = colour(x, y);
                row[x * 4 + FI_RGBA_RED] = BYTE(value >> 16);
                row[x * 4 + FI_RGBA_GREEN] = BYTE(value >> 8);
                row[x * 4 + FI_RGBA_BLUE] = BYTE(value);
                row[x * 4 + FI_RGBA_ALPHA] = BYTE(value >> 24);
            }
        }
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, image, path.c_str(), 0));
        FreeImage_Unload(image);
    }

    // "data/<name>.nfmat" over a one-colour texture (0xAARRGGBB) or one given by `texels`;
    // `shading` goes into the material before its textures.
    static void
    WriteMaterial(const std::string& name, std::uint32_t colour, const std::string& shading = "",
                  const std::function<std::uint32_t(unsigned, unsigned)>& texels = nullptr)
    {
        WritePng(
            "data/" + name + ".png",
            texels ? texels : [colour](unsigned, unsigned) { return colour; });
        WriteText("data/" + name + ".nfmat", "<?xml version=\"1.0\"?>\n<M>" + shading +
                                                 "<Textures albedo=\"" + name + ".png\"/></M>");
    }

    // A model of one square, both faces, from four corners given as x, y, z, u, v each,
    // drawn with `material` and saved at `path` (without ".nfobj").
    void WriteQuad(const std::u16string& modelName, const std::array<float, 20>& vertices,
                   const std::u16string& material, const std::u16string& path)
    {
        Toolbox::Models::GeoModel square;
        square.SetName(modelName);
        square.SetIndexFormat(16, 12);
        square.SetVertexFormat(&Toolbox::Models::GeoModel::PositionTexture(), 20, 4);
        const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        std::memcpy(square.GetIndices().data(), indices, sizeof(indices));
        std::memcpy(square.GetVertices().data(), vertices.data(), sizeof(float) * vertices.size());
        square.SetMaterial(0, 0, material);
        square.Save(*files, path);
    }

    // Runs nfview on "data/scene.xml" for `frames` frames with the extra `arguments` and
    // reads its picture; a failed run leaves the picture empty. With `limitSeconds`, a run
    // still going after that long is killed (status 137).
    static Picture ShootScene(const std::string& arguments, int frames, int limitSeconds = 0)
    {
        Picture picture;
        std::string limit =
            limitSeconds > 0 ? "timeout -s KILL " + std::to_string(limitSeconds) + " " : "";
        std::string command = std::string("SDL_VIDEODRIVER=offscreen ") + limit + "\"" +
                              NFVIEW_PROGRAM + "\" data/scene.xml --shot shot.png --frames " +
                              std::to_string(frames) + (arguments.empty() ? "" : " " + arguments) +
                              " 2>errors.txt >/dev/null";
        int result = std::system(command.c_str());
        picture.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        std::stringstream errors;
        errors << std::ifstream("errors.txt").rdbuf();
        picture.errors = errors.str();
        if (picture.status != 0 || !std::filesystem::exists("shot.png"))
            return picture;
        FIBITMAP* image = FreeImage_Load(FIF_PNG, "shot.png", 0);
        if (!image)
            return picture;
        FIBITMAP* rgb = FreeImage_ConvertTo24Bits(image);
        picture.width = FreeImage_GetWidth(rgb);
        picture.height = FreeImage_GetHeight(rgb);
        for (unsigned y = 0; y < picture.height; ++y)
        {
            BYTE* row = FreeImage_GetScanLine(rgb, int(picture.height - 1 - y));
            for (unsigned x = 0; x < picture.width; ++x)
                picture.pixels.push_back(std::uint32_t(row[x * 3 + FI_RGBA_RED]) << 16 |
                                         std::uint32_t(row[x * 3 + FI_RGBA_GREEN]) << 8 |
                                         row[x * 3 + FI_RGBA_BLUE]);
        }
        FreeImage_Unload(rgb);
        FreeImage_Unload(image);
        return picture;
    }

    std::string folderPrefix;
    std::filesystem::path previous;
    std::filesystem::path folder;
    std::unique_ptr<Korvane::Core::VirtualFileMan> files;
};

} // namespace Corvelle::Tests
