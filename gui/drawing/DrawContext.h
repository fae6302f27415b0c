#pragma once
// The state of one drawing pass over the desktop's picture, and the pixel rules every
// surface draws with. Surfaces, their backgrounds and borders and the widgets' contents
// draw only through this class.
//
// Coordinates: drawing calls take rectangles relative to the offset on top of the offset
// stack (the desktop position of the surface being drawn); the clip region on top of the
// clip stack (desktop coordinates, a list of rectangles) bounds every pixel written.
// A layer redirects drawing into a picture of its own until it ends; the layer is then
// drawn onto the target below as one image, so a half-transparent subtree is faded as a
// whole.
//
// Pixel rules (C the current colour, a the current blend alpha, D the target pixel):
//   fill   nothing when a is 0; D = C when a is 255; otherwise w = a where D's top byte
//          is not 0 and 255 where it is, each colour byte C·w/255 + D·(255−w)/255 and
//          the top byte C_top·a/255 + D_top·(255−a)/255 (terms truncated).
//   image  the same pattern per source pixel S, tinted by a tint colour T (channel · T / 255),
//          with the weight m = a · S_top / 255 in place of a: transparent source pixels
//          leave D alone, and onto a transparent D the source colour lands whole.
//   8-bit  a coverage image (a glyph) is drawn in C, each value v giving the blend
//          alpha a · v / 256 for its pixel.

#include "gui/drawing/Colour.h"
#include "gui/drawing/Picture.h"
#include "gui/drawing/Rect.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Korvane::Text
{
class SizedFont;
}

namespace Skein::Drawing
{

using ClipRegion = std::vector<Rect>;

class DrawContext
{
public:
    // Draws into `target`, which covers the desktop from (0, 0). The first clip region
    // is `region`.
    DrawContext(Picture& target, ClipRegion region);
    ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    const ClipRegion& GetClip() const { return clips.back(); }
    // Pushes the current region cut to `area` (desktop coordinates); false (and nothing
    // pushed) when nothing of the region is left.
    bool PushClip(const Rect& area);
    void PopClip();
    void PushOffset(std::int32_t x, std::int32_t y) { offsets.push_back({x, y}); }
    void PopOffset() { offsets.pop_back(); }
    std::int32_t OffsetX() const { return offsets.back().x; }
    std::int32_t OffsetY() const { return offsets.back().y; }

    // A picture the size of the current clip region's bounds, cleared to 0x00FF00FF
    // (transparent), becomes the target until EndLayer, which draws it onto the previous
    // target with colour 0xFFFFFFFF and blend alpha `opacity`.
    void BeginLayer();
    void EndLayer(std::uint8_t opacity);
    std::size_t LayerDepth() const { return layers.size(); }

    void SetColour(Colour colour) { current = colour; }
    Colour GetColour() const { return current; }

    // Fills a rectangle (relative to the offset) by the fill rule.
    void Fill(const Rect& area);
    // Draws `image` stretched over `area` (relative to the offset) by the image rule, with
    // the current blend alpha and `tint` (white: the image's own colours).
    void DrawImage(const Picture& image, const Rect& area, std::uint32_t tint = 0xFFFFFFFFu);
    // Draws an 8-bit coverage image with its top-left corner at (x, y) (relative to the
    // offset); `pitch` bytes between rows, negative for bottom-up images.
    void DrawCoverage(const std::uint8_t* buffer, std::int32_t width, std::int32_t rows,
                      std::int32_t pitch, std::int32_t x, std::int32_t y);
    // Draws straight strokes `thickness` pixels wide in the current colour, their ends
    // (x0, y0)-(x1, y1) in pixels relative to the offset, pixel centres at +0.5; the edges
    // are smoothed over one pixel, and where strokes cross the stronger coverage counts.
    struct Stroke
    {
        float x0, y0, x1, y1;
    };
    void DrawStrokes(const std::vector<Stroke>& strokes, float thickness);
    // Draws UTF-16 text with its pen starting at (x, baseline) (relative to the offset)
    // in the current colour; returns the advance in pixels. Characters the font's chain
    // lacks come out as the font's replacement glyph.
    float DrawText(Korvane::Text::SizedFont& font, std::u16string_view text, float x,
                   float baseline);

    // The rules on single pixels, for tests and for drawing code of its own.
    static void FillPixel(std::uint32_t& target, std::uint32_t colour, std::uint32_t blend);
    static void BlendPixel(std::uint32_t& target, std::uint32_t source, std::uint32_t tint,
                           std::uint32_t blend);

private:
    struct Offset
    {
        std::int32_t x;
        std::int32_t y;
    };
    struct Layer
    {
        std::unique_ptr<Picture> picture;
        Rect area;
    };
    std::uint32_t* PixelRow(std::int32_t desktopY);
    std::int32_t TargetX(std::int32_t desktopX) const { return desktopX - targetX; }

    Picture* target;
    std::int32_t targetX = 0;
    std::int32_t targetY = 0;
    std::vector<ClipRegion> clips;
    std::vector<Offset> offsets;
    std::vector<Layer> layers;
    std::vector<Picture*> targets;
    Colour current;
};

} // namespace Skein::Drawing
