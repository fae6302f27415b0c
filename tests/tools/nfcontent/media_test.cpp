// The content tool's recipe reader, textures and sounds: what it writes is read back
// with the engine's own decoders (FreeImage through Images::Load, vorbisfile).

#include "Recipe.h"
#include "SoundRecipe.h"
#include "TextureRecipe.h"
#include "core/collections/Bitmap.h"
#include "io/IoTestSupport.h"
#include "io/VirtualFileMan.h"
#include "platform/images/Images.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

namespace NfContent
{
namespace
{

using Korvane::Collections::Bitmap;

// Comment lines and blank lines yield no statements, yet they still count toward line numbers; a
// trailing "#" comment is dropped; a bare word is a flag; and a "Name:" prefix puts the statement
// under that variant.
TEST(ContentRecipes, StatementsCarryWordsValuesQuotesAndVariants)
{
    Recipe recipe =
        Recipe::Parse("# a comment\n"
                      "\n"
                      "text string=\"Vin de Table\" size=0.25 centre=0.5,0.4 filled  # trailing\n"
                      "Night: fill colour=#80ff0000\n",
                      "r.texture");
    ASSERT_EQ(recipe.statements.size(), 2u);
    const Statement& text = recipe.statements[0];
    EXPECT_EQ(text.keyword, "text");
    EXPECT_EQ(text.Text("string"), "Vin de Table");
    EXPECT_TRUE(text.HasWord("filled"));
    // The text statement is the third line of the source, after the comment and the blank line, so
    // `where` reads "r.texture:3".
    EXPECT_EQ(text.where, "r.texture:3");
    auto centre = text.Pair("centre", {0, 0});
    EXPECT_FLOAT_EQ(centre[1], 0.4f);
    const Statement& fill = recipe.statements[1];
    EXPECT_EQ(fill.variant, "Night");
    // Colours are #AARRGGBB: 80 gives alpha 128/255 and ff gives red 1.
    auto colour = fill.Colour("colour", {});
    EXPECT_FLOAT_EQ(colour[0], 1);
    EXPECT_NEAR(colour[3], 128.0f / 255, 1e-6f);
}

TEST(ContentRecipes, NumbersReadTheSameWhateverTheLocale)
{
    // A locale with a decimal comma must not change "0.5" (the tool runs wherever the
    // build runs); nothing to prove when no such locale is installed.
    const char* locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(Recipe::ParseNumbers("0.5,-2,+1e-3", "x"), (std::vector<float>{0.5f, -2, 0.001f}));
    if (locale)
        std::setlocale(LC_NUMERIC, "C");
    // An empty string, a trailing comma, trailing letters, non-numbers and space-separated numbers
    // must all be rejected, not partly read.
    for (const char* bad : {"", "1,", "0,5x", "abc", "1 2"})
        EXPECT_THROW(Recipe::ParseNumbers(bad, "x"), RecipeError) << bad;
}

TEST(ContentRecipes, IncludesAreReadInPlaceRelativeToTheRecipe)
{
    std::string folder =
        (std::filesystem::temp_directory_path() / "nfcontent-include-XXXXXX").string();
    // mkdtemp replaces the XXXXXX with a unique name and makes the folder, so parallel runs do not
    // collide.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    std::ofstream(folder + "/Shared.inc") << "variant Day\n";
    std::ofstream(folder + "/A.texture") << "texture size=4,4\ninclude file=Shared.inc\nfill\n";
    Recipe recipe = Recipe::Read(folder + "/A.texture");
    // The include statement is replaced by what the included file holds, giving texture, variant
    // and fill; `where` then names the included file and its own line number.
    ASSERT_EQ(recipe.statements.size(), 3u);
    EXPECT_EQ(recipe.statements[1].keyword, "variant");
    EXPECT_EQ(recipe.statements[1].where, folder + "/Shared.inc:1");
    // `files` records the recipe and the one file it included.
    EXPECT_EQ(recipe.files.size(), 2u);
    std::filesystem::remove_all(folder);
}

class ContentTextures : public Korvane::Tests::ScratchFolder
{
protected:
    // Reads a saved image back through the engine's file manager and decoder, the same path the
    // game takes.
    std::unique_ptr<Bitmap> Decode(const std::string& name)
    {
        Korvane::Core::VirtualFileMan files;
        auto file =
            files.Open(Korvane::Strings::FromUtf8("./" + name), Korvane::IO::OpenFlags::Read);
        return Korvane::Images::Images::Load(*file);
    }
};

// Blue, green, red, alpha as the decoded bitmap holds them.
std::array<int, 4> Texel(const Bitmap& bitmap, int x, int y)
{
    // Four bytes per texel in blue, green, red, alpha order, so index 2 is red and 0 is blue.
    const std::uint8_t* p = bitmap.Row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(ContentTextures, EveryFormatDecodesUprightWithItsColoursAndAlpha)
{
    // Top-left quarter red and half transparent, the rest opaque blue.
    Canvas canvas{8, 4};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            canvas.At(x, y) =
                x < 4 && y < 2 ? Canvas::Colour{1, 0, 0, 0.5f} : Canvas::Colour{0, 0, 1, 1};
    // Each format is saved from the same canvas and decoded again; the choice of format follows
    // the file's extension.
    for (const char* name : {"t.png", "t.tga", "t.tif", "t.jpg"})
    {
        SCOPED_TRACE(name);
        TextureRecipe::Save(canvas, name);
        auto bitmap = Decode(name);
        ASSERT_EQ(bitmap->Width(), 8);
        ASSERT_EQ(bitmap->Height(), 4);
        bool jpeg = std::string(name) == "t.jpg";
        // Texel (1,0) lies in the red top-left quarter (x < 4, y < 2) and (7,3) in the opaque blue
        // rest; the bounds are loose because JPEG is lossy.
        auto topLeft = Texel(*bitmap, 1, 0), bottomRight = Texel(*bitmap, 7, 3);
        EXPECT_GT(topLeft[2], 200);
        EXPECT_LT(topLeft[0], 60);
        EXPECT_GT(bottomRight[0], 200);
        EXPECT_LT(bottomRight[2], 60);
        // JPEG has no alpha: it is written with 24 bits and read back opaque.
        EXPECT_NEAR(topLeft[3], jpeg ? 255 : 128, 1);
        EXPECT_EQ(bottomRight[3], 255);
    }
}

TEST_F(ContentTextures, VariantsPaintTheirOwnLinesAndShareTheRest)
{
    // Two variants share the grey fill, and only Night multiplies it by #204080; the info
    // statement becomes the side file.
    Recipe recipe = Recipe::Parse("texture size=16,16 format=tga\n"
                                  "variant Day\n"
                                  "variant Night\n"
                                  "fill colour=#808080\n"
                                  "Night: fill colour=#204080 mode=multiply\n"
                                  "info sizebonus=-1 mipmaps=3\n",
                                  "Wall.texture");
    // One output per declared variant, named base name plus variant name, in declaration order.
    auto outputs = TextureRecipe::Paint(recipe, "Wall", DEJAVU_FOLDER);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].name, "WallDay");
    EXPECT_EQ(outputs[1].name, "WallNight");
    EXPECT_NEAR(outputs[0].canvas.At(3, 3)[2], 128.0f / 255, 1e-4f);
    // The canvas holds red, green, blue, alpha, so index 2 is blue: Day keeps 0x80 = 128/255, and
    // Night multiplies it by 0x80 again, giving (128/255)².
    EXPECT_NEAR(outputs[1].canvas.At(3, 3)[2], 128.0f / 255 * 128.0f / 255, 1e-4f);
    EXPECT_EQ(TextureRecipe::Format(recipe), "tga");
    // A side file the engine's XML reader takes: the declaration comes first.
    EXPECT_EQ(TextureRecipe::Info(recipe), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                           "<Info>\n  <Scaling SizeBonus=\"-1\" MipMaps=\"3\"/>\n</Info>\n");
    // A line prefixed with a variant the recipe never declared is an error, as is a format with no
    // writer.
    EXPECT_THROW(
        TextureRecipe::Paint(Recipe::Parse("texture\nEvening: fill\n", "x"), "X", DEJAVU_FOLDER),
        RecipeError);
    EXPECT_THROW(
        TextureRecipe::Paint(Recipe::Parse("texture format=bmp\n", "x"), "X", DEJAVU_FOLDER),
        RecipeError);
}

TEST_F(ContentTextures, TextIsDrawnCentredWithTheFace)
{
    Recipe recipe = Recipe::Parse("texture size=256,64\n"
                                  "fill colour=#000000\n"
                                  "text string=Nightfold size=0.5 colour=#ffffff\n",
                                  "Logo.texture");
    // Black fill with white text, so the red channel of each pixel measures the ink there.
    Canvas canvas = TextureRecipe::Paint(recipe, "Logo", DEJAVU_FOLDER)[0].canvas;
    // Ink in the middle band, none at the far edges; left and right halves balanced.
    float left = 0, right = 0, edges = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
        {
            float ink = canvas.At(x, y)[0];
            (x < 128 ? left : right) += ink;
            // The outer 8 columns on each side must stay black, so the text is scaled to fit
            // within the width.
            if (x < 8 || x >= 248)
                edges += ink;
        }
    EXPECT_GT(left, 100);
    // The ink in the left half must be within 35% of the ink in the right half, which holds only
    // if the text is centred horizontally.
    EXPECT_NEAR(left / right, 1, 0.35f);
    EXPECT_EQ(edges, 0);
    // A font file that cannot be found is a recipe error.
    EXPECT_THROW(
        TextureRecipe::Paint(Recipe::Parse("texture\ntext string=A font=Missing.ttf\n", "x"), "X",
                             DEJAVU_FOLDER),
        RecipeError);
}

// Shapes drawn into one cell of an atlas stay inside it: a polygon fills its inside and
// leaves its outside clear, a line covers its stroke, a transparent shape cuts a hole,
// and the shadow variant is the same shapes in black, softened beyond their edge.
TEST_F(ContentTextures, AtlasShapesStayInTheirCellAndTheShadowIsSoftened)
{
    // On a 64-pixel canvas, grid=2 gives 32-pixel cells: cell (1,0) is x 32..63, y 0..31. The fill
    // is transparent white, and the ring's transparent colour clears pixels instead of painting
    // them.
    Recipe recipe = Recipe::Parse("texture size=64,64\nvariant Glyph\nvariant Shadow\n"
                                  "fill colour=#00ffffff\n"
                                  "polygon cell=1,0 grid=2 points=0.2,0.2;0.8,0.2;0.8,0.8;0.2,0.8\n"
                                  "ring cell=1,0 grid=2 centre=0.5,0.5 radius=0.1 filled colour=#00ffffff\n"
                                  "line cell=0,1 grid=2 points=0.1,0.5;0.9,0.5 width=0.2\n"
                                  "Shadow: fill colour=#000000 mode=multiply\n"
                                  "Shadow: blur radius=0.05\n",
                                  "Icons.texture");
    auto outputs = TextureRecipe::Paint(recipe, "Icons", DEJAVU_FOLDER);
    ASSERT_EQ(outputs.size(), 2u);
    const Canvas& glyph = outputs[0].canvas;
    const Canvas& shadow = outputs[1].canvas;
    auto alpha = [](const Canvas& canvas, int x, int y) { return canvas.At(x, y)[3]; };
    // The square of cell (1,0) spans x 38..57, y 6..25; its middle is cut out.
    EXPECT_FLOAT_EQ(alpha(glyph, 42, 10), 1);
    EXPECT_FLOAT_EQ(alpha(glyph, 48, 16), 0);
    EXPECT_FLOAT_EQ(alpha(glyph, 34, 10), 0);
    EXPECT_FLOAT_EQ(glyph.At(42, 10)[0], 1);
    // The line of cell (0,1) runs along y 48, from x 3 to 29; nothing in cell (0,0).
    EXPECT_FLOAT_EQ(alpha(glyph, 16, 48), 1);
    EXPECT_FLOAT_EQ(alpha(glyph, 16, 42), 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(alpha(glyph, x, y), 0) << x << "," << y;
    // The shadow is black, lighter inside than the glyph and reaching past its edge.
    EXPECT_FLOAT_EQ(shadow.At(16, 48)[0], 0);
    EXPECT_GT(alpha(shadow, 16, 48), 0.3f);
    EXPECT_LT(alpha(shadow, 16, 48), 1);
    EXPECT_GT(alpha(shadow, 16, 42), 0.05f);
    // Cell 2 does not exist in a 2-wide grid, and a line needs at least two points.
    EXPECT_THROW(TextureRecipe::Paint(Recipe::Parse("texture\nline cell=2,0 grid=2 points=0,0;1,1\n", "x"),
                                      "X", DEJAVU_FOLDER),
                 RecipeError);
    EXPECT_THROW(TextureRecipe::Paint(Recipe::Parse("texture\nline points=0,0\n", "x"), "X", DEJAVU_FOLDER),
                 RecipeError);
}

TEST(ContentSounds, WaveFilesCarryTheirFormatAndEverySample)
{
    SoundRecipe::Samples samples;
    samples.rate = 22050;
    samples.values = {0, 0.5f, -1, 1, 2};
    // A 44-byte header and then the samples as 16-bit PCM, two bytes each; five samples give ten
    // bytes of data.
    auto bytes = SoundRecipe::Wave(samples);
    ASSERT_EQ(bytes.size(), 44u + 10);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    std::uint32_t riffSize, rate, dataSize;
    std::uint16_t format, channels, bits;
    // Standard WAV offsets: RIFF size at 4, format tag at 20, channels at 22, rate at 24, bits per
    // sample at 34 and data size at 40.
    std::memcpy(&riffSize, &bytes[4], 4);
    std::memcpy(&format, &bytes[20], 2);
    std::memcpy(&channels, &bytes[22], 2);
    std::memcpy(&rate, &bytes[24], 4);
    std::memcpy(&bits, &bytes[34], 2);
    std::memcpy(&dataSize, &bytes[40], 4);
    // The RIFF size counts everything after its own 8-byte field: 36 bytes of header plus the
    // data.
    EXPECT_EQ(riffSize, 36u + 10);
    EXPECT_EQ(format, 1);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(dataSize, 10u);
    std::int16_t values[5];
    std::memcpy(values, &bytes[44], 10);
    // Samples scale by 32767 and round: 0.5 gives 16384, -1 gives -32767, and 2 is clipped to
    // 32767.
    EXPECT_EQ(values[1], 16384);
    EXPECT_EQ(values[2], -32767);
    EXPECT_EQ(values[4], 32767); // clipped
}

TEST(ContentSounds, RecipesRenderToTheirLengthAndPeak)
{
    auto samples =
        SoundRecipe::Render(Recipe::Parse("sound rate=8000 length=0.5 peak=0.6\n"
                                          "tone freq=440 decay=0.1\n"
                                          "noise at=0.25 length=0.1 colour=pink lowpass=1000\n"
                                          "drops rate=30 freq=1000,2000\n"
                                          "creak freq=30,60\n"
                                          "chirps rate=4\n",
                                          "s.sound"));
    // The length is in seconds, so 0.5 at 8000 per second gives 4000 samples.
    ASSERT_EQ(samples.values.size(), 4000u);
    float peak = 0;
    for (float value : samples.values)
        peak = std::max(peak, std::fabs(value));
    // The mix is scaled so its loudest sample reaches the peak exactly.
    EXPECT_NEAR(peak, 0.6f, 1e-5f);
    // An unknown keyword is refused, and so is a recipe without its sound statement.
    EXPECT_THROW(SoundRecipe::Render(Recipe::Parse("sound length=1\nwhistle\n", "s")), RecipeError);
    EXPECT_THROW(SoundRecipe::Render(Recipe::Parse("tone freq=1\n", "s")), RecipeError);
}

TEST(ContentSounds, LoopingSoundsMeetThemselvesAtTheSeam)
{
    // A rising glide would jump from its top back to its start; the cross-fade makes
    // the last sample continue into the first.
    auto samples = SoundRecipe::Render(
        Recipe::Parse("sound rate=8000 length=2 loop\nnoise colour=brown lowpass=200\n", "s"));
    // The largest step between neighbouring samples sets the bound; the jump from the last sample
    // back to the first may exceed it by half at most.
    float seam = std::fabs(samples.values.back() - samples.values.front());
    float typicalStep = 0;
    for (std::size_t i = 1; i < samples.values.size(); ++i)
        typicalStep = std::max(typicalStep, std::fabs(samples.values[i] - samples.values[i - 1]));
    EXPECT_LE(seam, typicalStep * 1.5f);
}

// The read position within a byte vector, for feeding an in-memory Vorbis stream to vorbisfile.
struct MemoryStream
{
    const std::vector<std::uint8_t>* bytes;
    std::size_t position = 0;
};

TEST(ContentSounds, VorbisStreamsDecodeToTheSamplesWritten)
{
    SoundRecipe::Samples samples;
    samples.rate = 22050;
    for (int i = 0; i < 22050; ++i)
        samples.values.push_back(0.5f * std::sin(float(i) * 0.1f));
    std::vector<std::uint8_t> bytes = SoundRecipe::Vorbis(samples, 0.2f);
    MemoryStream stream{&bytes};
    // Only a read callback is given; with seek, close and tell null, vorbisfile treats the stream
    // as unseekable.
    ov_callbacks callbacks{
        [](void* target, std::size_t size, std::size_t count, void* source) -> std::size_t
        {
            auto* s = static_cast<MemoryStream*>(source);
            // Copies what is left, up to the requested bytes, and returns whole items read; a size
            // of zero returns 0, which vorbisfile takes as the end.
            std::size_t n = std::min(size * count, s->bytes->size() - s->position);
            std::memcpy(target, s->bytes->data() + s->position, n);
            s->position += n;
            return size ? n / size : 0;
        },
        nullptr, nullptr, nullptr};
    OggVorbis_File file;
    ASSERT_EQ(ov_open_callbacks(&stream, &file, nullptr, 0, callbacks), 0);
    EXPECT_EQ(ov_info(&file, -1)->channels, 1);
    EXPECT_EQ(ov_info(&file, -1)->rate, 22050);
    char buffer[4096];
    long total = 0, read = 0;
    int section = 0;
    double energy = 0;
    // ov_read is asked for little-endian, 2-byte, signed samples; it returns the bytes decoded, or
    // 0 at the end.
    while ((read = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0)
    {
        for (long i = 0; i + 1 < read; i += 2)
        {
            std::int16_t value;
            std::memcpy(&value, buffer + i, 2);
            energy += double(value) * value;
        }
        total += read;
    }
    ov_clear(&file);
    // Two bytes for each of the 22050 samples written, so decoding gives back exactly one second.
    EXPECT_EQ(total, 22050 * 2);
    // A sine of amplitude 0.5 has an RMS of about 0.35 of full scale.
    EXPECT_NEAR(std::sqrt(energy / (total / 2)) / 32767, 0.354, 0.03);
}

} // namespace
} // namespace NfContent
