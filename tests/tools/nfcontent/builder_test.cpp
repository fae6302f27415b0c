// The content builder on a scratch content folder: outputs land where the engine looks
// for them, and a rebuilt model carries its new materials (the engine's writer merges
// into an existing header, which would otherwise keep the old ones).

#include "ContentBuilder.h"
#include "Recipe.h"
#include "io/IoTestSupport.h"
#include "io/VirtualFileMan.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/LoadObject.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace NfContent
{
namespace
{

class ContentBuilderTest : public Korvane::Tests::ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        builder = std::make_unique<ContentBuilder>("content", "game", DEJAVU_FOLDER);
    }

    std::unique_ptr<ContentBuilder> builder; // made in the scratch folder

    std::u16string FirstMaterial(const char* path)
    {
        Korvane::Core::VirtualFileMan files;
        std::filesystem::current_path(scratch / "game");
        auto object = Toolbox::Models::LoadObject(files, Korvane::Strings::FromUtf8(path));
        std::filesystem::current_path(scratch);
        auto* model = dynamic_cast<Toolbox::Models::GeoModel*>(object.get());
        return model ? model->GetAlternatives().at(0).at(0).material : u"";
    }
};

TEST_F(ContentBuilderTest, OutputsFollowTheSourceFolders)
{
    WriteHostFile("content/room/Box.model", "part A material=Wood\nbox size=1\n");
    WriteHostFile("content/room/Wood.nfmat",
                  "<Material><Textures albedo=\"Wood.png\"/></Material>\n");
    WriteHostFile("content/room/Wood.texture",
                  "texture size=8,8 format=png\ninfo mipmaps=2\nfill\n");
    WriteHostFile("content/room/Shared.inc", "variant Day\n");
    EXPECT_EQ(builder->Build("room/Box.model"),
              (std::vector<std::string>{"data/room/Box.nfobj", "data/room/Box.nfdat"}));
    EXPECT_EQ(builder->Build("room/Wood.nfmat"), std::vector<std::string>{"data/room/Wood.nfmat"});
    EXPECT_EQ(builder->Build("room/Wood.texture"),
              (std::vector<std::string>{"data/room/Wood.png", "data/room/Wood.png.info"}));
    EXPECT_TRUE(builder->Build("room/Shared.inc").empty());
    EXPECT_FALSE(std::filesystem::exists("game/data/room/Shared.inc"));
    builder->Pack();
    EXPECT_TRUE(std::filesystem::exists("game/data.nfpacked"));
}

TEST_F(ContentBuilderTest, ARebuiltModelCarriesItsNewMaterials)
{
    WriteHostFile("content/Box.model", "part A material=Old\nbox size=1\n");
    builder->Build("Box.model");
    EXPECT_EQ(FirstMaterial("./data/Box.nfobj"), u"Old");
    WriteHostFile("content/Box.model", "part A material=New\nbox size=1\n");
    builder->Build("Box.model");
    EXPECT_EQ(FirstMaterial("./data/Box.nfobj"), u"New");
}

TEST_F(ContentBuilderTest, AFaultyRecipeNamesItsLineAndWritesNothing)
{
    WriteHostFile("content/Bad.model", "part A material=M\nbox size=1,2\n");
    try
    {
        builder->Build("Bad.model");
        ADD_FAILURE() << "no error";
    }
    catch (const RecipeError& error)
    {
        EXPECT_NE(std::string(error.what()).find("Bad.model:2: size must be three numbers"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists("game/data/Bad.nfobj"));
}

} // namespace
} // namespace NfContent
