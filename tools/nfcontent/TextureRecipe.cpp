/*
 * Paints texture recipes onto float RGBA canvases and writes them out through FreeImage. Paint
 * checks the recipe, reads the size and variant names, then builds a fresh Canvas for each variant
 * and passes every drawing statement, in recipe order, to Layer. Layer picks a painter by keyword;
 * each painter builds a Brush that blends a colour and a coverage into each pixel according to the
 * statement's mode=, amount= and within=. Shape layers measure a distance in pixels and turn it
 * into an antialiased coverage with Edge, and Frame places them in one cell of an atlas. Save
 * turns the floats into 8-bit pixels.
 */
#include "TextureRecipe.h"

#include "Noise.h"
#include "Recipe.h"

#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>

namespace NfContent
{

namespace
{

using Colour = Canvas::Colour;
constexpr float Pi = 3.14159265358979f;

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Blends all four channels; t is not clamped, so t=0 gives a, t=1 gives b, and larger values go
// past b.
Colour Lerp(const Colour& a, const Colour& b, float t)
{
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t,
            a[3] + (b[3] - a[3]) * t};
}

// One layer's blending onto the canvas.
class Brush
{
public:
    // amount defaults to 1, within= to the whole image and mode= to mix; every layer kind builds
    // one of these from its own statement.
    Brush(Canvas& canvas, const Statement& s) : canvas(canvas), amount(s.Number("amount", 1))
    {
        if (s.Has("within"))
        {
            std::vector<float> box = s.Numbers("within");
            if (box.size() != 4)
                s.Fail("within must be four numbers: u0,v0,u1,v1");
            within = {box[0], box[1], box[2], box[3]};
        }
        std::string name = s.Text("mode", "mix");
        if (name == "mix")
            mode = Mode::Mix;
        else if (name == "multiply")
            mode = Mode::Multiply;
        else if (name == "add")
            mode = Mode::Add;
        else if (name == "screen")
            mode = Mode::Screen;
        else if (name == "alpha")
            mode = Mode::Alpha;
        else
            s.Fail("mode must be mix, multiply, add, screen or alpha");
    }

    // t is the clamped coverage times amount, and amount itself is not clamped, so amount=2 with
    // full coverage gives t=2.
    void Paint(int x, int y, const Colour& colour, float coverage)
    {
        float t = Clamp01(coverage) * amount;
        // Pixel-centre coordinates, the same as EachPixel gives, so within= is compared in the
        // same 0..1 space; x=0 on a 256-wide canvas gives u≈0.002.
        float u = (float(x) + 0.5f) / float(canvas.Width()),
              v = (float(y) + 0.5f) / float(canvas.Height());
        // Skips pixels with no coverage and pixels whose centre lies outside the within= box; the
        // box edges count as inside.
        if (t <= 0 || u < within[0] || v < within[1] || u > within[2] || v > within[3])
            return;
        Colour& d = canvas.At(x, y);
        switch (mode)
        {
        case Mode::Mix:
            d = Lerp(d, colour, t);
            break;
        case Mode::Multiply:
            // Each channel is multiplied by a factor that runs from 1 at t=0 to the colour at t=1:
            // colour 0.5 at t=0.5 gives 0.75. Alpha is left alone.
            for (int c = 0; c < 3; ++c)
                d[std::size_t(c)] *= 1 + (colour[std::size_t(c)] - 1) * t;
            break;
        case Mode::Add:
            for (int c = 0; c < 3; ++c)
                d[std::size_t(c)] += colour[std::size_t(c)] * t;
            break;
        case Mode::Screen:
            for (int c = 0; c < 3; ++c)
                d[std::size_t(c)] = 1 - (1 - d[std::size_t(c)]) * (1 - colour[std::size_t(c)] * t);
            break;
        case Mode::Alpha:
            // Only alpha moves towards the colour's alpha, so an alpha layer can cut holes in or
            // restore opacity under earlier layers without changing their colour.
            d[3] += (colour[3] - d[3]) * t;
            break;
        }
    }

private:
    enum class Mode
    {
        Mix,
        Multiply,
        Add,
        Screen,
        Alpha
    };
    Canvas& canvas;
    float amount;
    // The default covers every pixel centre.
    std::array<float, 4> within{0, 0, 1, 1}; // the part of the image the layer may touch
    Mode mode = Mode::Mix;
};

// Calls paint(x, y, u, v) for every pixel, u and v at the pixel centres.
template <typename Paint> void EachPixel(const Canvas& canvas, Paint paint)
{
    // Row by row from the top, so painters that read the canvas see earlier rows already painted.
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            paint(x, y, (float(x) + 0.5f) / float(canvas.Width()),
                  (float(y) + 0.5f) / float(canvas.Height()));
}

// Coverage of a shape edge at signed distance d (pixels; negative inside).
float Edge(float distanceInPixels)
{
    // A one-pixel ramp centred on the edge: d=-0.5 gives 1, d=0 gives 0.5, d=0.5 gives 0.
    return Clamp01(0.5f - distanceInPixels);
}

std::uint32_t Seed(const Statement& s)
{
    // seed= defaults to 1; a negative value wraps modulo 2^32 in the conversion.
    return std::uint32_t(s.Integer("seed", 1));
}

// Opens FreeType and the face for each text layer; the unique_ptrs release them on every way out
// of the function, exceptions included.
void Text(Canvas& canvas, const Statement& s, const std::string& fontFolder)
{
    std::string text = s.RequiredText("string");
    std::string fontPath = fontFolder + "/" + s.Text("font", "DejaVuSans.ttf");
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        s.Fail("FreeType could not start");
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryOwner(library,
                                                                              FT_Done_FreeType);
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0)
        s.Fail("cannot open the font " + fontPath);
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceOwner(face, FT_Done_Face);
    // size= is a share of the canvas height, at least 4 pixels: 0.1 on a 256-high canvas gives 25.
    int pixels = std::max(4, int(s.Number("size", 0.1f) * float(canvas.Height())));
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    // tracking= is a share of the pixel size: 0.1 at 25 pixels adds 2.5 pixels after each glyph.
    float tracking = s.Number("tracking", 0) * float(pixels);

    // Measure the line (advances with kerning and tracking), then draw it centred on
    // centre= (or starting there with align=left).
    auto layout = [&](auto drawGlyph)
    {
        float pen = 0;
        FT_UInt previous = 0;
        // Each byte is looked up as its own character, so a character spread over several bytes is
        // not drawn as one glyph.
        for (unsigned char character : text)
        {
            FT_UInt glyph = FT_Get_Char_Index(face, character);
            if (previous && glyph && FT_HAS_KERNING(face))
            {
                FT_Vector kerning;
                FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kerning);
                // FreeType gives kerning and advances in 1/64 pixel, hence the division.
                pen += float(kerning.x) / 64;
            }
            // Rendering replaces the bitmap in face->glyph, so drawGlyph must use it before the
            // next character is loaded.
            if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0)
                s.Fail("the font cannot draw the text");
            drawGlyph(pen, face->glyph);
            pen += float(face->glyph->advance.x) / 64 + tracking;
            previous = glyph;
        }
        // The last glyph's tracking is taken off so it does not shift the centring: two glyphs
        // advancing 10 with tracking 2 give pen 24 and a width of 22.
        return pen - tracking;
    };
    float width = layout([](float, FT_GlyphSlot) {});
    auto centre = s.Pair("centre", {0.5f, 0.5f});
    // Centred on centre= by default; align=left starts the line at centre= instead.
    float left = centre[0] * float(canvas.Width()) - (s.Text("align") == "left" ? 0 : width / 2);
    float ascender = float(face->size->metrics.ascender) / 64,
          descender = float(face->size->metrics.descender) / 64;
    // The descender is negative, so this centres the band from ascender to descender on centre=:
    // ascender 20, descender -5 and a centre at 128 put the baseline at 135.5, the band spanning
    // 115.5 to 140.5.
    float baseline = centre[1] * float(canvas.Height()) + (ascender + descender) / 2;
    Colour colour = s.Colour("colour", {0, 0, 0, 1});
    Brush brush(canvas, s);
    layout(
        [&](float pen, FT_GlyphSlot slot)
        {
            const FT_Bitmap& bitmap = slot->bitmap;
            // bitmap_left and bitmap_top are offsets from the pen and baseline; y grows downwards
            // here, so the top offset is subtracted.
            int originX = int(std::lround(left + pen)) + slot->bitmap_left;
            int originY = int(std::lround(baseline)) - slot->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned column = 0; column < bitmap.width; ++column)
                {
                    int x = originX + int(column), y = originY + int(row);
                    // Glyph pixels that fall off the canvas are dropped.
                    if (x < 0 || y < 0 || x >= canvas.Width() || y >= canvas.Height())
                        continue;
                    // The default render mode gives one byte of coverage per pixel; pitch is the
                    // byte length of a bitmap row.
                    float coverage =
                        float(bitmap.buffer[int(row) * bitmap.pitch + int(column)]) / 255;
                    brush.Paint(x, y, colour, coverage);
                }
        });
}

// Where a shape layer draws: the whole image, or with cell=column,row and grid=N one
// cell of an N x N atlas, whose own coordinates then run 0..1 across the cell.
struct Frame
{
    // The defaults make Local return u and v unchanged.
    float u0 = 0, v0 = 0, size = 1;

    explicit Frame(const Statement& s)
    {
        if (!s.Has("cell"))
            return;
        auto cell = s.Pair("cell", {0, 0});
        int grid = s.Integer("grid", 4);
        if (grid < 1 || cell[0] < 0 || cell[1] < 0 || cell[0] >= float(grid) || cell[1] >= float(grid))
            s.Fail("cell= must name a cell of the grid= (column,row from 0)");
        // For example grid=4 and cell=2,1 give size 0.25, u0 0.5 and v0 0.25, so Local(0.625,
        // 0.375) is (0.5, 0.5), the cell's centre.
        size = 1.0f / float(grid);
        u0 = cell[0] * size;
        v0 = cell[1] * size;
    }
    // Local does not clip: pixels outside the cell get coordinates below 0 or above 1, and shapes
    // that reach there are still drawn.
    std::array<float, 2> Local(float u, float v) const { return {(u - u0) / size, (v - v0) / size}; }
};

// Distance from p to the segment a-b.
float SegmentDistance(std::array<float, 2> p, std::array<float, 2> a, std::array<float, 2> b)
{
    float abx = b[0] - a[0], aby = b[1] - a[1];
    float length = abx * abx + aby * aby;
    // t is the projection of p onto the segment, clamped to 0..1 so distances past the ends are
    // measured to the end points; a zero-length segment measures to a. For a=(0,0), b=(1,0),
    // p=(2,1): t=1 and the distance is about 1.414.
    float t = length > 0 ? Clamp01(((p[0] - a[0]) * abx + (p[1] - a[1]) * aby) / length) : 0;
    return std::hypot(p[0] - a[0] - abx * t, p[1] - a[1] - aby * t);
}

// Signed distance to a closed polygon (negative inside, even-odd rule).
float PolygonDistance(std::array<float, 2> p, const std::vector<std::array<float, 2>>& points)
{
    float nearest = 1e9f;
    bool inside = false;
    // j trails i, so the first edge joins the last point back to the first and the outline is
    // closed.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
    {
        nearest = std::min(nearest, SegmentDistance(p, points[j], points[i]));
        const auto &a = points[i], &b = points[j];
        // An edge counts when it straddles the horizontal line through p and crosses it to the
        // right of p; that straddle also means b[1] differs from a[1], so the division has a
        // nonzero divisor.
        if ((a[1] > p[1]) != (b[1] > p[1]) &&
            p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0])
            inside = !inside;
    }
    return inside ? -nearest : nearest;
}

// Three passes of a box blur along each axis: close to a Gaussian of the radius.
void Blur(Canvas& canvas, int radius)
{
    // Radii below one pixel leave the canvas unchanged.
    if (radius < 1)
        return;
    int w = canvas.Width(), h = canvas.Height();
    std::vector<Colour> line;
    auto pass = [&](int count, int lines, auto at)
    {
        // Each line is copied out first, so the averages read the values from before this pass
        // while the results are written back in place.
        line.resize(std::size_t(count));
        for (int l = 0; l < lines; ++l)
        {
            for (int i = 0; i < count; ++i)
                line[std::size_t(i)] = at(i, l);
            for (int i = 0; i < count; ++i)
            {
                Colour sum{0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k)
                {
                    // Samples beyond the ends of the line repeat the edge pixel.
                    const Colour& c = line[std::size_t(std::clamp(i + k, 0, count - 1))];
                    for (std::size_t ch = 0; ch < 4; ++ch)
                        sum[ch] += c[ch];
                }
                for (std::size_t ch = 0; ch < 4; ++ch)
                    at(i, l)[ch] = sum[ch] / float(2 * radius + 1);
            }
        }
    };
    // Rows then columns, three times over; repeating the box filter is what brings the result
    // close to a Gaussian.
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        pass(w, h, [&](int i, int l) -> Colour& { return canvas.At(i, l); });
        // The same pass with the indices swapped walks columns instead of rows.
        pass(h, w, [&](int i, int l) -> Colour& { return canvas.At(l, i); });
    }
}

// Paints one statement onto the canvas. The Brush, default colour (white) and Frame are set up
// before the kind is known, so mode=, amount=, within= and cell= are read for every kind, though
// only the shape kinds pass coordinates through frame.Local.
void Layer(Canvas& canvas, const Statement& s, const std::string& fontFolder)
{
    const std::string& kind = s.keyword;
    Brush brush(canvas, s);
    float w = float(canvas.Width()), h = float(canvas.Height());
    Colour colour = s.Colour("colour", {1, 1, 1, 1});
    Frame frame(s);
    // Pixels per unit of the frame's own coordinates.
    float fw = w * frame.size, fh = h * frame.size;
    if (kind == "fill")
        EachPixel(canvas, [&](int x, int y, float, float) { brush.Paint(x, y, colour, 1); });
    else if (kind == "noise")
    {
        Noise noise(Seed(s));
        int scale = s.Integer("scale", 8), octaves = s.Integer("octaves", 4);
        float contrast = s.Number("contrast", 1);
        EachPixel(canvas,
                  [&](int x, int y, float u, float v)
                  {
                      // contrast= stretches the value around 0.5: 0.7 with contrast 2 becomes 0.9,
                      // and the Brush clamps anything outside 0..1.
                      float n = (noise.Fractal(u, v, scale, octaves) - 0.5f) * contrast + 0.5f;
                      brush.Paint(x, y, colour, n);
                  });
    }
    else if (kind == "plaster")
    {
        // Broad blotches and a fine grain around the base colour.
        Noise noise(Seed(s));
        float variation = s.Number("variation", 0.12f);
        EachPixel(
            canvas,
            [&](int x, int y, float u, float v)
            {
                float broad = noise.Fractal(u, v, 4, 3) - 0.5f;
                // A second noise with seed+101 gives grain that does not follow the broad
                // blotches.
                float grain = Noise(Seed(s) + 101).Fractal(u, v, 64, 2) - 0.5f;
                // With variation 0.12, broad 0.25 and grain 0, f=1+0.12*0.3=1.036; alpha keeps the
                // colour's own value.
                float f = 1 + variation * (broad * 1.2f + grain * 0.6f);
                brush.Paint(x, y, {colour[0] * f, colour[1] * f, colour[2] * f, colour[3]}, 1);
            });
    }
    else if (kind == "wood")
    {
        // Rings across u bent by noise, with fine streaks along v.
        Noise noise(Seed(s));
        Colour light = s.Colour("light", {0.65f, 0.45f, 0.28f, 1}),
               dark = s.Colour("dark", {0.42f, 0.26f, 0.14f, 1});
        int rings = s.Integer("rings", 10);
        float waviness = s.Number("waviness", 0.3f);
        // grain=u swaps u and v for each pixel, turning the rings to run along the other axis.
        bool alongU = s.Text("grain", "v") == "u";
        EachPixel(canvas,
                  [&](int x, int y, float u, float v)
                  {
                      if (alongU)
                          std::swap(u, v);
                      float bend = (noise.Fractal(u, v, 3, 3) - 0.5f) * waviness;
                      // rings= full sine periods across the image, shifted by the noise bend;
                      // cubing narrows the high parts into thin rings, 0.5 becoming 0.125.
                      float ring = 0.5f + 0.5f * std::sin((u + bend) * 2 * Pi * float(rings));
                      ring = std::pow(ring, 3.0f);
                      // Scaling v by 0.05 stretches the noise along v into long streaks.
                      float streak = Noise(Seed(s) + 7).Fractal(u * 1.0f, v * 0.05f, 64, 2);
                      // t picks between light= (0) and dark= (1), with a small bias towards dark.
                      float t = Clamp01(ring * 0.7f + (streak - 0.5f) * 0.6f + 0.15f);
                      brush.Paint(x, y, Lerp(light, dark, t), 1);
                  });
    }
    else if (kind == "tiles")
    {
        // Tiles (or planks, with a stagger) with grout lines, a soft bevel and a shade per tile.
        Noise noise(Seed(s));
        auto count = s.Pair("count", {8, 8});
        float grout = s.Number("grout", 0.04f), stagger = s.Number("stagger", 0),
              variation = s.Number("variation", 0.1f);
        Colour groutColour = s.Colour("groutcolour", {0.5f, 0.48f, 0.45f, 1});
        EachPixel(
            canvas,
            [&](int x, int y, float u, float v)
            {
                float row = v * count[1];
                int rowIndex = int(std::floor(row));
                // stagger= shifts each row by that share of a tile: 0.5 offsets every other row by
                // half a tile, like brickwork.
                float column = u * count[0] + stagger * float(rowIndex);
                int columnIndex = int(std::floor(column));
                float fu = column - float(columnIndex), fv = row - float(rowIndex);
                // Distance to the nearest tile edge in tile widths; the vertical terms are
                // rescaled by the tile's height-to-width ratio in pixels so the grout is equally
                // thick both ways.
                float border = std::min({fu, 1 - fu, (fv)*count[0] / count[1] * h / w,
                                         (1 - fv) * count[0] / count[1] * h / w});
                float pixelsPerTile = w / count[0];
                // Half the grout lies on each side of a tile edge: with grout 0.04 and 32 pixels
                // per tile, border 0 gives Edge(0.64)=0 (grout) and border 0.05 gives
                // Edge(-0.96)=1 (tile).
                float inside = Edge((grout / 2 - border) * pixelsPerTile);
                float shade =
                    1 + variation * (noise.Cell(columnIndex % int(count[0]), rowIndex) - 0.5f) * 2;
                float bevel =
                    1 - 0.25f * Clamp01(1 - (border - grout / 2) / (grout * 1.5f + 1e-6f)) * inside;
                Colour tint{shade * bevel, shade * bevel, shade * bevel, 1};
                Colour& d = canvas.At(x, y);
                // Tiles tint what earlier layers painted, then blend from groutcolour= to that
                // tint by the tile coverage.
                Colour tinted{d[0] * tint[0], d[1] * tint[1], d[2] * tint[2], d[3]};
                brush.Paint(x, y, Lerp(groutColour, tinted, inside), 1);
            });
    }
    else if (kind == "weave")
    {
        // Over-and-under threads: each crossing is shaded along its thread.
        int threads = s.Integer("count", 64);
        EachPixel(canvas,
                  [&](int x, int y, float u, float v)
                  {
                      float tu = u * float(threads), tv = v * float(threads);
                      int iu = int(std::floor(tu)), iv = int(std::floor(tv));
                      // Crossings alternate in a checkerboard between the two thread directions.
                      bool warpOnTop = ((iu + iv) & 1) == 0;
                      float along = warpOnTop ? tv - float(iv) : tu - float(iu);
                      float across = warpOnTop ? tu - float(iu) : tv - float(iv);
                      // Each sine peaks mid-cell, so a crossing's centre gets shade 1 and coverage
                      // 0, while the cell corners get full coverage.
                      float shade = std::sin(along * Pi) * 0.5f + std::sin(across * Pi) * 0.5f;
                      brush.Paint(x, y, colour, 1 - shade);
                  });
    }
    else if (kind == "stripes")
    {
        int count = s.Integer("count", 8);
        float width = s.Number("width", 0.5f);
        bool alongV = s.Text("direction", "u") == "v";
        EachPixel(canvas,
                  [&](int x, int y, float u, float v)
                  {
                      float t = (alongV ? v : u) * float(count);
                      float f = t - std::floor(t);
                      float pixelsPerStripe = (alongV ? h : w) / float(count);
                      // Distance from the stripe's centre line minus half of width= (a share of
                      // the period), in pixels: with 8 stripes on 256 pixels, f=0.5 gives -8
                      // (inside) and f=0.25 gives 0 (half coverage).
                      float distance = (std::fabs(f - 0.5f) - width / 2) * pixelsPerStripe;
                      brush.Paint(x, y, colour, Edge(distance));
                  });
    }
    else if (kind == "gradient")
    {
        Colour from = s.Colour("from", {1, 1, 1, 1}), to = s.Colour("to", {0, 0, 0, 1});
        std::string direction = s.Text("direction", "v");
        auto centre = s.Pair("centre", {0.5f, 0.5f});
        float exponent = s.Number("exponent", 1);
        EachPixel(canvas,
                  [&](int x, int y, float u, float v)
                  {
                      // A radial distance is divided by 0.7071 so a corner reaches t=1 when
                      // centre= is the middle; any direction other than u or radial runs along v.
                      float t = direction == "u" ? u
                                : direction == "radial"
                                    ? std::hypot(u - centre[0], v - centre[1]) / 0.7071f
                                    : v;
                      // exponent= bends the blend after clamping: 2 with t=0.5 gives 0.25.
                      brush.Paint(x, y, Lerp(from, to, std::pow(Clamp01(t), exponent)), 1);
                  });
    }
    else if (kind == "glow")
    {
        auto centre = s.Pair("centre", {0.5f, 0.5f});
        auto radius = s.Pair("radius", {0.5f, 0.5f});
        float falloff = s.Number("falloff", 2);
        EachPixel(canvas,
                  [&](int x, int y, float u, float v)
                  {
                      float d =
                          std::hypot((u - centre[0]) / radius[0], (v - centre[1]) / radius[1]);
                      brush.Paint(x, y, colour, std::pow(Clamp01(1 - d), falloff));
                  });
    }
    else if (kind == "vignette")
    {
        // Darker towards the edges and corners, as light falls off into a room's corners.
        Colour dark = s.Colour("colour", {0, 0, 0, 1});
        float start = s.Number("start", 0.3f);
        EachPixel(canvas,
                  [&](int x, int y, float u, float v)
                  {
                      float d = std::max(std::fabs(u - 0.5f), std::fabs(v - 0.5f)) * 2;
                      float r = std::hypot(u - 0.5f, v - 0.5f) * 1.4142f;
                      // d reaches 1 at the middle of each edge and r at the corners; the larger of
                      // the two, mapped from start= to 1, becomes t. With start 0.3 the point
                      // (0.75, 0.5) gives d=0.5 and t≈0.29, so coverage ≈0.08 after squaring.
                      float t = Clamp01((std::max(d, r) - start) / (1 - start));
                      brush.Paint(x, y, dark, t * t);
                  });
    }
    else if (kind == "rect")
    {
        auto lo = s.Pair("min", {0, 0}), hi = s.Pair("max", {1, 1});
        EachPixel(canvas,
                  [&](int x, int y, float iu, float iv)
                  {
                      auto [u, v] = frame.Local(iu, iv);
                      // Per-axis distances in pixels, positive outside; their maximum is negative
                      // only inside the box, and corners stay square.
                      float dx = std::max(lo[0] - u, u - hi[0]) * fw,
                            dy = std::max(lo[1] - v, v - hi[1]) * fh;
                      brush.Paint(x, y, colour, Edge(std::max(dx, dy)));
                  });
    }
    else if (kind == "ring")
    {
        auto centre = s.Pair("centre", {0.5f, 0.5f});
        float radius = s.Number("radius", 0.4f), width = s.Number("width", 0.02f);
        bool disc = s.HasWord("filled");
        EachPixel(canvas,
                  [&](int x, int y, float iu, float iv)
                  {
                      auto [u, v] = frame.Local(iu, iv);
                      float d = std::hypot(u - centre[0], v - centre[1]);
                      // A disc measures from the circle; a ring measures from a band of width=
                      // centred on it. Frame units become pixels through the horizontal scale fw.
                      float distance = disc ? d - radius : std::fabs(d - radius) - width / 2;
                      brush.Paint(x, y, colour, Edge(distance * fw));
                  });
    }
    else if (kind == "line")
    {
        // A stroke through points= (two or more), round at its ends and joints.
        auto points = s.Points("points");
        if (points.size() < 2)
            s.Fail("a line needs at least two points");
        float width = s.Number("width", 0.05f);
        EachPixel(canvas,
                  [&](int x, int y, float iu, float iv)
                  {
                      auto p = frame.Local(iu, iv);
                      float d = 1e9f;
                      // The nearest segment decides; SegmentDistance's clamping makes the ends and
                      // joints round.
                      for (std::size_t i = 0; i + 1 < points.size(); ++i)
                          d = std::min(d, SegmentDistance(p, points[i], points[i + 1]));
                      brush.Paint(x, y, colour, Edge((d - width / 2) * fw));
                  });
    }
    else if (kind == "polygon")
    {
        // A filled polygon through points=, or its outline of width= with "outline".
        auto points = s.Points("points");
        if (points.size() < 3)
            s.Fail("a polygon needs at least three points");
        bool outline = s.HasWord("outline");
        float width = s.Number("width", 0.05f);
        EachPixel(canvas,
                  [&](int x, int y, float iu, float iv)
                  {
                      // Signed distance in frame units; "outline" turns it into a band of width=
                      // around the edge.
                      float d = PolygonDistance(frame.Local(iu, iv), points);
                      brush.Paint(x, y, colour,
                                  Edge((outline ? std::fabs(d) - width / 2 : d) * fw));
                  });
    }
    else if (kind == "ellipse")
    {
        // An ellipse of radius=rx,ry, filled or as an outline of width=.
        auto centre = s.Pair("centre", {0.5f, 0.5f});
        auto radius = s.Pair("radius", {0.3f, 0.2f});
        float width = s.Number("width", 0.05f);
        bool filled = s.HasWord("filled");
        EachPixel(canvas,
                  [&](int x, int y, float iu, float iv)
                  {
                      auto [u, v] = frame.Local(iu, iv);
                      float du = (u - centre[0]) / radius[0], dv = (v - centre[1]) / radius[1];
                      // The distance in units of the smaller radius: exact enough for icons.
                      float d = (std::hypot(du, dv) - 1) * std::min(radius[0], radius[1]);
                      brush.Paint(x, y, colour,
                                  Edge((filled ? d : std::fabs(d) - width / 2) * fw));
                  });
    }
    else if (kind == "arc")
    {
        // Part of a circle from angle from= to to= (degrees, clockwise from the top).
        auto centre = s.Pair("centre", {0.5f, 0.5f});
        float radius = s.Number("radius", 0.3f), width = s.Number("width", 0.05f);
        // Degrees become radians, ordered so from is never above to.
        float from = s.Number("from", 0) * Pi / 180, to = s.Number("to", 90) * Pi / 180;
        if (to < from)
            std::swap(from, to);
        // End points on the circle; v grows downwards, so angle 0 lies above the centre and 90 to
        // its right.
        std::array<float, 2> ends[2] = {
            {centre[0] + std::sin(from) * radius, centre[1] - std::cos(from) * radius},
            {centre[0] + std::sin(to) * radius, centre[1] - std::cos(to) * radius}};
        EachPixel(canvas,
                  [&](int x, int y, float iu, float iv)
                  {
                      auto p = frame.Local(iu, iv);
                      // Clockwise from the top, in -π..π, matching from= and to=.
                      float angle = std::atan2(p[0] - centre[0], centre[1] - p[1]);
                      // Whole turns are added until the angle is not below from: from=270° and a
                      // pixel straight left (-90°) becomes 270° and falls inside the arc.
                      while (angle < from)
                          angle += 2 * Pi;
                      // Inside the swept range the distance is to the circle; outside it, to the
                      // nearer end point, which rounds the caps.
                      float d = angle <= to
                                    ? std::fabs(std::hypot(p[0] - centre[0], p[1] - centre[1]) - radius)
                                    : std::min(std::hypot(p[0] - ends[0][0], p[1] - ends[0][1]),
                                               std::hypot(p[0] - ends[1][0], p[1] - ends[1][1]));
                      brush.Paint(x, y, colour, Edge((d - width / 2) * fw));
                  });
    }
    else if (kind == "blur")
        // Softens everything painted so far (radius= as a share of the width).
        Blur(canvas, int(std::lround(s.Number("radius", 0.01f) * w)));
    else if (kind == "ticks")
    {
        // Marks around a dial: `count` radial bars between the inner and outer radius.
        auto centre = s.Pair("centre", {0.5f, 0.5f});
        auto radius = s.Pair("radius", {0.38f, 0.45f});
        int count = s.Integer("count", 12);
        float width = s.Number("width", 0.01f);
        EachPixel(canvas,
                  [&](int x, int y, float u, float v)
                  {
                      float du = u - centre[0], dv = v - centre[1];
                      float d = std::hypot(du, dv);
                      // Same angle convention as arc; ticks use whole-image coordinates, so cell=
                      // does not move them.
                      float angle = std::atan2(du, -dv);
                      float step = 2 * Pi / float(count);
                      // The nearest tick's angle: count 12 gives a step of 30°; across is the
                      // perpendicular distance from the pixel to that tick's ray.
                      float nearest = std::round(angle / step) * step;
                      float across = std::fabs(std::sin(angle - nearest)) * d;
                      float radial = std::max(radius[0] - d, d - radius[1]);
                      // Outside the band between the two radii or beyond half of width= the tick
                      // fades; both are shares of the width, hence the scale by w.
                      brush.Paint(x, y, colour, Edge(std::max(across - width / 2, radial) * w));
                  });
    }
    else if (kind == "text")
        Text(canvas, s, fontFolder);
    else
        s.Fail("unknown layer \"" + kind + "\"");
}

} // namespace

// The first texture statement decides the format; a recipe without one is rejected.
std::string TextureRecipe::Format(const Recipe& recipe)
{
    for (const Statement& s : recipe.statements)
        if (s.keyword == "texture")
        {
            std::string format = s.Text("format", "png");
            if (format != "png" && format != "tga" && format != "jpg" && format != "tif")
                s.Fail("format must be png, tga, jpg or tif");
            return format;
        }
    throw RecipeError(recipe.path + ": a texture recipe begins with \"texture\"");
}

// Uses the first info statement only; sizebonus= defaults to 0 and mipmaps= to -1, and without an
// info statement the result is an empty string.
std::string TextureRecipe::Info(const Recipe& recipe)
{
    for (const Statement& s : recipe.statements)
        if (s.keyword == "info")
            // The engine's XML reader wants the declaration first.
            return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Info>\n  <Scaling SizeBonus=\"" + std::to_string(s.Integer("sizebonus", 0)) +
                   "\" MipMaps=\"" + std::to_string(s.Integer("mipmaps", -1)) + "\"/>\n</Info>\n";
    return {};
}

std::vector<TextureRecipe::Output>
TextureRecipe::Paint(const Recipe& recipe, const std::string& name, const std::string& fontFolder)
{
    // Called for its checks alone: a recipe without a texture statement or with an unknown format
    // fails before anything is painted.
    Format(recipe);
    std::array<float, 2> size{256, 256};
    std::vector<std::string> variants;
    for (const Statement& s : recipe.statements)
    {
        if (s.keyword == "texture")
        {
            // Each texture statement may set the size, the last one winning; fractions are dropped
            // when the canvas is made, so 100.7 becomes 100.
            size = s.Pair("size", size);
            if (size[0] < 1 || size[1] < 1 || size[0] > 2048 || size[1] > 2048)
                s.Fail("size must be 1 to 2048 pixels each way");
        }
        else if (s.keyword == "variant")
        {
            if (s.words.size() != 1)
                s.Fail("a variant needs one name");
            variants.push_back(s.words[0]);
        }
    }
    bool hasVariants = !variants.empty();
    // With no variants one pass runs under the empty name, giving a single output named just name.
    if (!hasVariants)
        variants.push_back({});
    // Checked before painting, so a statement tagged with an undeclared variant rejects the whole
    // recipe; with no variants every tagged statement fails here.
    for (const Statement& s : recipe.statements)
        if (!s.variant.empty() &&
            std::find(variants.begin(), variants.end(), s.variant) == variants.end())
            s.Fail("no variant " + s.variant);

    std::vector<Output> outputs;
    for (const std::string& variant : variants)
    {
        Canvas canvas{int(size[0]), int(size[1])};
        // Untagged statements go into every variant, and all run in recipe order, so later layers
        // paint over earlier ones.
        for (const Statement& s : recipe.statements)
        {
            if (s.keyword == "texture" || s.keyword == "variant" || s.keyword == "info")
                continue;
            if (!s.variant.empty() && s.variant != variant)
                continue;
            Layer(canvas, s, fontFolder);
        }
        // The variant name is appended directly: "floor" and "worn" give "floorworn".
        outputs.push_back({name + variant, std::move(canvas)});
    }
    return outputs;
}

void TextureRecipe::Save(const Canvas& canvas, const std::string& path)
{
    // Without a dot rfind gives npos, which wraps to 0 after adding one, so the whole path is
    // taken as the extension.
    std::string extension = path.substr(path.rfind('.') + 1);
    bool jpeg = extension == "jpg";
    // Opaque images are written with 24 bits per pixel, the rest with 32.
    int bits = jpeg || canvas.IsOpaque() ? 24 : 32;
    FIBITMAP* bitmap = FreeImage_Allocate(canvas.Width(), canvas.Height(), bits);
    if (!bitmap)
        throw RecipeError("cannot allocate an image for " + path);
    for (int y = 0; y < canvas.Height(); ++y)
    {
        // FreeImage keeps rows bottom-up.
        BYTE* row = FreeImage_GetScanLine(bitmap, canvas.Height() - 1 - y);
        for (int x = 0; x < canvas.Width(); ++x)
        {
            const Colour& c = canvas.At(x, y);
            // Three or four bytes per pixel; the FI_RGBA_ indices give each channel's byte
            // position for the platform.
            BYTE* pixel = row + x * (bits / 8);
            // Clamped, then rounded to nearest: 0.5 becomes 128.
            pixel[FI_RGBA_RED] = BYTE(std::lround(Clamp01(c[0]) * 255));
            pixel[FI_RGBA_GREEN] = BYTE(std::lround(Clamp01(c[1]) * 255));
            pixel[FI_RGBA_BLUE] = BYTE(std::lround(Clamp01(c[2]) * 255));
            if (bits == 32)
                pixel[FI_RGBA_ALPHA] = BYTE(std::lround(Clamp01(c[3]) * 255));
        }
    }
    // Any extension other than png, tga or tif is written as JPEG.
    FREE_IMAGE_FORMAT format = extension == "png"   ? FIF_PNG
                               : extension == "tga" ? FIF_TARGA
                               : extension == "tif" ? FIF_TIFF
                                                    : FIF_JPEG;
    int flags = format == FIF_TARGA  ? TARGA_SAVE_RLE
                : format == FIF_JPEG ? JPEG_QUALITYGOOD
                : format == FIF_TIFF ? TIFF_LZW
                                     : PNG_Z_BEST_SPEED;
    bool saved = FreeImage_Save(format, bitmap, path.c_str(), flags);
    // The bitmap is released before a failed save throws, so it is freed either way.
    FreeImage_Unload(bitmap);
    if (!saved)
        throw RecipeError("FreeImage could not write " + path);
}

} // namespace NfContent
