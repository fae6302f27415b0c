// Glyphs rendered per second through sized fonts of DejaVu Sans at 16 and 48 px: cold
// (each glyph loaded from the outline and rendered anew) and cached (the glyph and its
// bitmap kept by the sized font). Items per second count glyphs.

#include "core/collections/KeyValues.h"
#include "io/VirtualFileMan.h"
#include "io/XmlNode.h"
#include "io/XmlParser.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"
#include "platform/text/Glyph.h"
#include "platform/text/SizedFont.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace
{

using namespace Korvane;

// The printable ASCII range and a few accented letters, as menu texts use them.
const std::u32string Characters = []
{
    std::u32string text;
    for (char32_t code = 0x20; code < 0x7F; ++code)
        text += code;
    text += U"äöüßéèàçÄÖÜ€";
    return text;
}();

class Fonts
{
public:
    Fonts() : fonts(files)
    {
        Collections::KeyValues settings("Fonts");
        fonts.Initialise(settings);
        IO::XmlParser parser(u"<Fonts default=\"Sans\"><Family name=\"Sans\">"
                             u"<Face file=\"DejaVuSans.ttf\"/></Family></Fonts>");
        std::unique_ptr<IO::XmlNode> root(parser.ParseNodes());
        fonts.ReadDescription(*root, u"/usr/share/fonts/truetype/dejavu");
    }

    std::unique_ptr<Text::SizedFont> Sized(float pixels)
    {
        return fonts.CreateSizedFont(Text::FontSize{pixels, pixels}, Text::FontTransform{},
                                     *fonts.GetDefaultFace());
    }

private:
    Core::VirtualFileMan files;
    Text::FontManager fonts;
};

Fonts& SharedFonts()
{
    static Fonts fonts;
    return fonts;
}

void GlyphsCold(benchmark::State& state)
{
    auto font = SharedFonts().Sized(float(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state)
    {
        std::unique_ptr<Text::Glyph> glyph(font->GetGlyph(Characters[next], false));
        benchmark::DoNotOptimize(glyph->Render().buffer);
        next = (next + 1) % Characters.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void GlyphsCached(benchmark::State& state)
{
    auto font = SharedFonts().Sized(float(state.range(0)));
    for (char32_t code : Characters)
        font->GetGlyph(code, true)->Render();
    std::size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(font->GetGlyph(Characters[next], true)->Render().buffer);
        next = (next + 1) % Characters.size();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(GlyphsCold)->Arg(16)->Arg(48);
BENCHMARK(GlyphsCached)->Arg(16)->Arg(48);

BENCHMARK_MAIN();
