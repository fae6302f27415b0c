#pragma once
// The golden picture's scene, shared by the headless desktop test and the renderer test
// on the device: the fixture layout and style sheet of tests/gui/fixtures/golden (two
// windows, text in DejaVu Sans and DejaVu Serif, image slots, a half-transparent panel)
// copied into a scratch folder with the system's DejaVu faces, and pictures compared with
// checked-in PNG files within a tolerance.
//
// Set CORVELLE_UPDATE_PICTURES=1 to write the drawn pictures over the checked-in ones.

#include "core/strings/Numerals.h"
#include "core/strings/String.h"
#include "gui/drawing/DrawContext.h"
#include "gui/layouts/LayoutLoader.h"
#include "gui/surfaces/Desktop.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"
#include "io/XmlDocument.h"
#include "io/XmlNode.h"
#include "platform/images/Images.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"
#include "platform/text/SizedFont.h"

#include <FreeImage.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace Skein::Tests::Golden
{

inline const std::filesystem::path Fixtures =
    std::filesystem::path(CORVELLE_SOURCE_DIR) / "tests/gui/fixtures/golden";
inline const std::filesystem::path SystemFonts = "/usr/share/fonts/truetype/dejavu";

// A line of text in one font and colour: the test scene's stand-in for a label, and an
// example of a surface drawing content of its own through the draw context.
class Caption : public Surfaces::Surface
{
public:
    using Surface::Surface;
    ~Caption() override { SetFont(nullptr); }

    std::u16string_view TypeName() const override { return u"Caption"; }

    bool SetProperty(std::u16string_view name, std::u16string_view value,
                     const Korvane::Collections::KeyValues* transition) override
    {
        if (name == u"font-family")
            family = value;
        else if (name == u"font-size")
            size = Korvane::Strings::ParseFloat(value);
        else if (name == u"text")
            text = value;
        else if (name == u"text-colour")
            colour = Drawing::ParseColour(value);
        else
            return Surface::SetProperty(name, value, transition);
        if (name.substr(0, 5) == u"font-" && GetDesktop())
            SetFont(GetDesktop()->AcquireFont(family, u"normal", size));
        Invalidate();
        return true;
    }

    void LoadOption(const Korvane::IO::XmlNode& option) override
    {
        if (option.GetName() == u"Caption")
        {
            if (const auto* value = option.GetAttributeView(u"Text"))
                SetProperty(u"text", *value, nullptr);
            return;
        }
        Surface::LoadOption(option);
    }

    void DrawContent(Drawing::DrawContext& context) override
    {
        if (!font)
            return;
        context.SetColour(colour);
        float baseline = font->GetChain().GetAscender(size);
        context.DrawText(*font, GetDesktop()->Translate(text), 0, baseline);
    }

    static void Register()
    {
        Layouts::LayoutLoader::RegisterType(
            u"Caption", [](Surface* parent, std::u16string_view name, std::u16string_view className)
            { return new Caption(parent, name, className); });
    }

private:
    void SetFont(Korvane::Text::SizedFont* newFont)
    {
        if (font && GetDesktop())
            GetDesktop()->ReleaseFont(font);
        font = newFont;
    }

    std::u16string family;
    float size = 12;
    std::u16string text;
    Drawing::Colour colour{0xFFFFFFFFu, 0xFF};
    Korvane::Text::SizedFont* font = nullptr;
};

// Copies the fixture into "./ui" of the working folder and links the fonts into "./fonts"
// with their description.
inline void PrepareFolder()
{
    std::filesystem::create_directories("ui/images");
    for (const char* name :
         {"golden.xml", "golden.cps", "images/corner.tga", "images/dot.tga", "images/gradient.tga"})
        std::filesystem::copy_file(Fixtures / name, std::filesystem::path("ui") / name,
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories("fonts");
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSerif.ttf"})
        if (!std::filesystem::exists(std::filesystem::path("fonts") / face))
            std::filesystem::create_symlink(SystemFonts / face,
                                            std::filesystem::path("fonts") / face);
    std::ofstream("fonts/fonts.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<Fonts default="DejaVu Sans">
  <Family name="DejaVu Sans"><Face name="normal" file="DejaVuSans.ttf"/></Family>
  <Family name="DejaVu Serif"><Face name="normal" file="DejaVuSerif.ttf"/></Family>
</Fonts>)";
}

// Styles the desktop and builds the golden layout on it.
inline void BuildScene(Surfaces::Desktop& desktop, Korvane::Core::VirtualFileMan& files)
{
    Caption::Register();
    desktop.LoadStyle(u"./ui/golden.cps");
    std::unique_ptr<Korvane::IO::IFile> file =
        files.Open(u"./ui/golden.xml", Korvane::IO::OpenFlags::Read);
    Korvane::IO::XmlDocument document(*file);
    Layouts::LayoutLoader::LoadNamed(document.GetRootElement(), u"Golden", &desktop);
}

// Pixels 0xAARRGGBB, top row first.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const
    {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

inline Image ReadPng(const std::filesystem::path& path)
{
    Image image;
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!loaded)
        return image;
    FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    image.width = int(FreeImage_GetWidth(bitmap));
    image.height = int(FreeImage_GetHeight(bitmap));
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&image.pixels[std::size_t(y) * std::size_t(image.width)],
                    FreeImage_GetScanLine(bitmap, image.height - 1 - y),
                    std::size_t(image.width) * 4);
    FreeImage_Unload(bitmap);
    return image;
}

inline bool WritePng(const std::filesystem::path& path, const Image& image)
{
    FIBITMAP* bitmap = FreeImage_Allocate(image.width, image.height, 32);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(FreeImage_GetScanLine(bitmap, image.height - 1 - y),
                    &image.pixels[std::size_t(y) * std::size_t(image.width)],
                    std::size_t(image.width) * 4);
    bool written = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
    FreeImage_Unload(bitmap);
    return written;
}

// Compares with the checked-in picture `name` (in the fixture folder): every channel
// within `tolerance`, and at most `outliers` pixels beyond it. With CORVELLE_UPDATE_PICTURES
// set the picture is written instead.
inline ::testing::AssertionResult MatchesPicture(const Image& drawn, const std::string& name,
                                                 int tolerance, int outliers = 0)
{
    std::filesystem::path expectedPath = Fixtures / name;
    if (std::getenv("CORVELLE_UPDATE_PICTURES"))
    {
        WritePng(expectedPath, drawn);
        return ::testing::AssertionSuccess() << "written";
    }
    Image expected = ReadPng(expectedPath);
    if (expected.width != drawn.width || expected.height != drawn.height)
        return ::testing::AssertionFailure()
               << name << " is " << expected.width << " x " << expected.height << ", drawn "
               << drawn.width << " x " << drawn.height;
    int beyond = 0;
    std::string first;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
            for (int shift = 0; shift < 32; shift += 8)
            {
                int a = int((drawn.At(x, y) >> shift) & 0xFF),
                    b = int((expected.At(x, y) >> shift) & 0xFF);
                if (std::abs(a - b) > tolerance)
                {
                    if (beyond++ == 0)
                        first = std::to_string(x) + ", " + std::to_string(y);
                    break;
                }
            }
    if (beyond > outliers)
    {
        std::filesystem::path actual = std::filesystem::temp_directory_path() / ("drawn-" + name);
        WritePng(actual, drawn);
        return ::testing::AssertionFailure()
               << beyond << " pixels differ from " << name << " (first at " << first
               << "); drawn picture: " << actual;
    }
    return ::testing::AssertionSuccess();
}

} // namespace Skein::Tests::Golden
