// The content builder on a scratch content folder: outputs land where the engine looks
// for them, and a rebuilt model carries its new materials (the engine's writer merges
// into an existing header, which would otherwise keep the old ones).

#include "ContentBuilder.h"
#include "Recipe.h"
#include "VoiceRecipe.h"
#include "io/IoTestSupport.h"
#include "io/VirtualFileMan.h"
#include "toolbox/models/GeoModel.h"
#include "toolbox/models/LoadObject.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <memory>

namespace NfContent
{
namespace
{

// Each test gets a fresh scratch folder from ScratchFolder; the builder reads recipes from its
// "content" folder and writes under "game", and the fonts it draws with come from DEJAVU_FOLDER.
class ContentBuilderTest : public Korvane::Tests::ScratchFolder
{
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        // The folders are given relative, so this must come after ScratchFolder::SetUp, which the
        // member comment below says leaves the test in the scratch folder; made earlier, "content"
        // and "game" would resolve elsewhere.
        builder = std::make_unique<ContentBuilder>("content", "game", DEJAVU_FOLDER);
    }

    std::unique_ptr<ContentBuilder> builder; // made in the scratch folder

    // Loads a built object through the engine's loader and returns the material of the first entry
    // of its first alternative, or an empty string when the object is not a GeoModel; at() throws
    // if there are no alternatives.
    std::u16string FirstMaterial(const char* path)
    {
        Korvane::Core::VirtualFileMan files;
        // Built paths such as "./data/Box.nfobj" are resolved against the working directory, so
        // the load runs from inside "game" and then returns to the scratch folder, where the other
        // tests' relative paths expect to be.
        std::filesystem::current_path(scratch / "game");
        auto object = Toolbox::Models::LoadObject(files, Korvane::Strings::FromUtf8(path));
        std::filesystem::current_path(scratch);
        auto* model = dynamic_cast<Toolbox::Models::GeoModel*>(object.get());
        return model ? model->GetAlternatives().at(0).at(0).material : u"";
    }
};

// Each source kind maps to its outputs under game/data with the source folder kept: a model gives
// an object and its data file, a material is copied across, and a texture gives the image in its
// declared format plus a side file from its info statement.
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
    // An include file has no outputs of its own; it is only read in place by the recipes that
    // include it, so nothing is written for it.
    EXPECT_TRUE(builder->Build("room/Shared.inc").empty());
    EXPECT_FALSE(std::filesystem::exists("game/data/room/Shared.inc"));
    // Pack gathers what the builds wrote into one packed file beside the data folder.
    builder->Pack();
    EXPECT_TRUE(std::filesystem::exists("game/data.nfpacked"));
}

// The same model built twice with a different material: the second read must see "New", which
// fails if the old header's materials survive the merge.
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
        // Reached only when Build returns without throwing.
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

// Voice lines: each thought's line is spoken from its subtitle's dictionary text; a
// rebuild speaks again only the line whose text changed, and a line whose file would
// leave the game's data folder is refused.
class VoiceRecipeTest : public ContentBuilderTest
{
protected:
    // The voices recipe names its thoughts file relative to its own folder and its dictionary as
    // ../../words/Lines.xml, which from content/people lands on the scratch folder's
    // words/Lines.xml, the file WriteLines writes.
    void SetUp() override
    {
        ContentBuilderTest::SetUp();
        WriteHostFile("content/people/Voice.voices",
                      "voices thoughts=Thoughts.xml dictionary=../../words/Lines.xml voice=rms "
                      "stretch=1.2 quality=0.2\n");
        // The default first file is a valid path inside the data folder; the refusal test swaps in
        // bad ones.
        WriteThoughts("./data/people/voice/One.ogg");
    }

    // Writes three thoughts: the first speaks a dictionary entry (#Lines/One) after a pause, the
    // second speaks a literal subtitle whose [timeout: 2] prefix is not part of the spoken text,
    // and the third is a pause with no sound, so it yields no voice line.
    void WriteThoughts(const std::string& firstFile)
    {
        WriteHostFile("content/people/Thoughts.xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Thoughts>\n"
                      "<Thought><Pause time=\"1\"/><Sound file=\"" + firstFile +
                          "\" subtitle=\"#Lines/One\"/></Thought>\n"
                          "<Thought><Sound file=\"./data/people/voice/Two.ogg\" "
                          "subtitle=\"[timeout: 2]Spoken as it stands.\"/></Thought>\n"
                          "<Thought><Pause time=\"2\"/></Thought>\n</Thoughts>\n");
    }
    // Writes a dictionary holding the single text Lines/One; the second thought's line does not
    // depend on it.
    void WriteLines(const std::string& one)
    {
        WriteHostFile("words/Lines.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                         "<Dictionary><Folder name=\"Lines\"><Text name=\"One\" "
                                         "value=\"" + one + "\"/></Folder></Dictionary>\n");
    }
    // The whole file as raw bytes, so rebuilds can be compared byte for byte; a missing file gives
    // an empty string.
    static std::string Bytes(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(VoiceRecipeTest, EditingOneLineSpeaksOnlyThatLineAgain)
{
    // Speaker() is empty when no speech synthesiser is installed; the test then fails here rather
    // than on missing outputs.
    ASSERT_FALSE(VoiceRecipe::Speaker().empty()) << "flite or espeak-ng is needed (tools/install-deps)";
    WriteLines("The table is set for two.");
    // Only the two thoughts with a Sound produce outputs, in the order they appear in the thoughts
    // file.
    EXPECT_EQ(builder->Build("people/Voice.voices"),
              (std::vector<std::string>{"data/people/voice/One.ogg", "data/people/voice/Two.ogg"}));
    std::string one = Bytes("game/data/people/voice/One.ogg"),
                two = Bytes("game/data/people/voice/Two.ogg");
    // Over a thousand bytes and an Ogg page signature at the start rule out an empty or
    // placeholder file.
    ASSERT_GT(one.size(), 1000u);
    ASSERT_GT(two.size(), 1000u);
    EXPECT_EQ(one.rfind("OggS", 0), 0u);

    // A rebuild with nothing changed must leave the first line's bytes identical, which only holds
    // if its file is not spoken again.
    builder->Build("people/Voice.voices");
    EXPECT_EQ(Bytes("game/data/people/voice/One.ogg"), one) << "an unchanged line was spoken again";

    // Changing the dictionary text changes only line One; Two's literal subtitle is untouched, so
    // its file must stay byte-identical.
    WriteLines("The table is set for one.");
    builder->Build("people/Voice.voices");
    EXPECT_NE(Bytes("game/data/people/voice/One.ogg"), one) << "the changed line kept its old voice";
    EXPECT_EQ(Bytes("game/data/people/voice/Two.ogg"), two) << "an unchanged line was spoken again";

    // Lines resolves each thought's text: the first from the current dictionary, the second with
    // its [timeout: 2] prefix removed.
    std::vector<VoiceRecipe::Line> lines =
        VoiceRecipe::Lines(Recipe::Read("content/people/Voice.voices"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "The table is set for one.");
    EXPECT_EQ(lines[1].text, "Spoken as it stands.");
}

TEST_F(VoiceRecipeTest, MissingKeysAndFilesOutsideTheDataFolderAreRefused)
{
    WriteLines("Something.");
    // Overwriting the dictionary with an empty one leaves #Lines/One without a value, which the
    // build refuses.
    WriteHostFile("words/Lines.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Dictionary/>\n");
    EXPECT_THROW(builder->Build("people/Voice.voices"), RecipeError);
    WriteLines("Something.");
    // Three refused files: one that climbs out of the data folder through "..", an absolute path,
    // and one inside the folder that is not an .ogg.
    for (const char* file : {"./data/../../Escape.ogg", "/tmp/Escape.ogg", "./data/people/One.wav"})
    {
        WriteThoughts(file);
        EXPECT_THROW(builder->Build("people/Voice.voices"), RecipeError) << file;
    }
    // Escape.ogg would land in the scratch folder if the climbing path had been spoken.
    EXPECT_FALSE(std::filesystem::exists("Escape.ogg"));
}

} // namespace
} // namespace NfContent
