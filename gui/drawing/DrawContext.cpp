/*
 * Carries out one drawing pass. Each drawing call moves its rectangle by the top offset,
 * intersects it with each rectangle of the top clip region, and writes into the current target
 * through FillPixel or BlendPixel. The clip and offset stacks start with one entry each from the
 * constructor. BeginLayer and EndLayer pair up: they swap the target for a fresh picture and back,
 * and keep targetX/targetY at that picture's desktop origin so that PixelRow and TargetX turn
 * desktop coordinates into picture indices. Strokes and text are reduced to coverage images drawn
 * through DrawCoverage.
 */
#include "gui/drawing/DrawContext.h"

#include "platform/text/Glyph.h"
#include "platform/text/SizedFont.h"

#include <algorithm>
#include <cmath>

namespace Skein::Drawing
{

DrawContext::DrawContext(Picture& target, ClipRegion region) : target(&target)
{
    // Clip rectangles are cut to the picture so that row and column indexing stays inside it.
    // Rectangles wholly outside are dropped, so the first region may be empty.
    Rect whole{0, 0, target.Width(), target.Height()};
    ClipRegion cut;
    for (const Rect& rect : region)
    {
        Rect inside = rect.Intersect(whole);
        if (!inside.Empty())
            cut.push_back(inside);
    }
    clips.push_back(std::move(cut));
    offsets.push_back({0, 0});
}

DrawContext::~DrawContext() = default;

bool DrawContext::PushClip(const Rect& area)
{
    ClipRegion cut;
    for (const Rect& rect : clips.back())
    {
        Rect inside = rect.Intersect(area);
        if (!inside.Empty())
            cut.push_back(inside);
    }
    // Nothing is pushed here, so only a true result may be followed by PopClip.
    if (cut.empty())
        return false;
    clips.push_back(std::move(cut));
    return true;
}

void DrawContext::PopClip()
{
    // The constructor's region is never popped, so extra pops leave the base clip in place.
    if (clips.size() > 1)
        clips.pop_back();
}

std::uint32_t* DrawContext::PixelRow(std::int32_t desktopY)
{
    // targetY is the desktop row of the current target's top edge: 0 for the desktop picture, or
    // the layer's area.y inside a layer.
    return target->Row(desktopY - targetY);
}

void DrawContext::BeginLayer()
{
    // Bounds start empty and Union ignores empty sides, so this gives the bounding box of the clip
    // rectangles, or all zero for an empty region.
    Rect bounds;
    for (const Rect& rect : clips.back())
        bounds = bounds.Union(rect);
    auto picture = std::make_unique<Picture>(bounds.width, bounds.height);
    std::uint32_t* pixels = reinterpret_cast<std::uint32_t*>(picture->Data());
    // The filler's top byte is 0, so fills and blends onto it take the drawn colour bytes whole
    // (weight 255) instead of mixing in the filler.
    std::fill(pixels, pixels + std::size_t(bounds.width) * std::size_t(bounds.height), 0x00FF00FFu);
    // The previous target is stacked for EndLayer to restore. From here on, desktop coordinates
    // index the layer's picture.
    targets.push_back(target);
    target = picture.get();
    targetX = bounds.x;
    targetY = bounds.y;
    layers.push_back({std::move(picture), bounds});
}

void DrawContext::EndLayer(std::uint8_t opacity)
{
    Layer layer = std::move(layers.back());
    layers.pop_back();
    target = targets.back();
    targets.pop_back();
    // The origin goes back to the enclosing layer's area, or to the desktop's (0, 0) when no layer
    // is left.
    if (layers.empty())
    {
        targetX = 0;
        targetY = 0;
    }
    else
    {
        targetX = layers.back().area.x;
        targetY = layers.back().area.y;
    }
    // The layer is drawn pixel for pixel at its place: no stretching.
    for (const Rect& rect : clips.back())
    {
        // The layer is composited only where the current clip covers it. Each layer pixel is a
        // white-tinted source at blend `opacity`, so layer pixels with top byte 0 leave the target
        // untouched.
        Rect inside = rect.Intersect(layer.area);
        for (std::int32_t y = inside.y; y < inside.Bottom(); ++y)
        {
            const std::uint32_t* source =
                layer.picture->Row(y - layer.area.y) + (inside.x - layer.area.x);
            std::uint32_t* row = PixelRow(y) + TargetX(inside.x);
            for (std::int32_t x = 0; x < inside.width; ++x)
                BlendPixel(row[x], source[x], 0xFFFFFFFFu, opacity);
        }
    }
}

void DrawContext::FillPixel(std::uint32_t& target, std::uint32_t colour, std::uint32_t blend)
{
    // Blend 0 leaves the pixel alone; 255 or more replaces it outright, top byte included.
    if (blend == 0)
        return;
    if (blend >= 255)
    {
        target = colour;
        return;
    }
    std::uint32_t below = target;
    // Example: colour 0xFF0000FF at blend 128 over 0x00FF00FF. The target's top byte is 0, so the
    // colour bytes land whole; the top byte becomes 255*128/255 = 128, giving 0x800000FF.
    std::uint32_t weight = (below >> 24) != 0 ? blend : 255;
    std::uint32_t result = ((colour >> 24) * blend / 255 + (below >> 24) * (255 - blend) / 255)
                           << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        std::uint32_t mixed = ((colour >> shift) & 0xFF) * weight / 255 +
                              ((below >> shift) & 0xFF) * (255 - weight) / 255;
        result |= mixed << shift;
    }
    target = result;
}

void DrawContext::BlendPixel(std::uint32_t& target, std::uint32_t source, std::uint32_t tint,
                             std::uint32_t blend)
{
    std::uint32_t sourceTop = source >> 24;
    // The effective weight scales the source's own opacity by the blend. A source top byte of 0x80
    // at blend 255 gives 128; a source top byte of 0 returns before anything is written.
    std::uint32_t weight = blend * sourceTop / 255;
    if (weight == 0)
        return;
    // The tint multiplies every channel of the source, top byte included; a white tint skips this
    // work.
    if (tint != 0xFFFFFFFFu)
    {
        std::uint32_t tinted = ((sourceTop * (tint >> 24) / 255) << 24);
        for (int shift = 0; shift < 24; shift += 8)
            tinted |= (((source >> shift) & 0xFF) * ((tint >> shift) & 0xFF) / 255) << shift;
        source = tinted;
    }
    std::uint32_t below = target;
    // At full weight the source, tinted if a tint was given, replaces the pixel.
    if (weight >= 255)
    {
        target = source;
        return;
    }
    std::uint32_t colourWeight = (below >> 24) != 0 ? weight : 255;
    // Example: source 0x80FFFFFF at blend 255 over 0xFF000000 gives weight 128, top 128 +
    // 255*127/255 = 255 and each colour byte 255*128/255 = 128, so the result is 0xFF808080. The
    // top byte is clamped to 255.
    std::uint32_t top = (source >> 24) * blend / 255 + (below >> 24) * (255 - weight) / 255;
    std::uint32_t result = std::min<std::uint32_t>(top, 255) << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        std::uint32_t mixed = ((source >> shift) & 0xFF) * colourWeight / 255 +
                              ((below >> shift) & 0xFF) * (255 - colourWeight) / 255;
        result |= mixed << shift;
    }
    target = result;
}

void DrawContext::Fill(const Rect& area)
{
    if (current.blend == 0 || area.Empty())
        return;
    Rect placed = area.Moved(OffsetX(), OffsetY());
    for (const Rect& rect : clips.back())
    {
        Rect inside = rect.Intersect(placed);
        for (std::int32_t y = inside.y; y < inside.Bottom(); ++y)
        {
            std::uint32_t* row = PixelRow(y) + TargetX(inside.x);
            // A full blend writes the colour directly, the same result FillPixel gives at 255,
            // without work per pixel.
            if (current.blend == 255)
                std::fill(row, row + inside.width, current.value);
            else
                for (std::int32_t x = 0; x < inside.width; ++x)
                    FillPixel(row[x], current.value, current.blend);
        }
    }
}

void DrawContext::DrawImage(const Picture& image, const Rect& area, std::uint32_t tint)
{
    if (current.blend == 0 || area.Empty() || image.Width() <= 0 || image.Height() <= 0)
        return;
    Rect placed = area.Moved(OffsetX(), OffsetY());
    for (const Rect& rect : clips.back())
    {
        Rect inside = rect.Intersect(placed);
        for (std::int32_t y = inside.y; y < inside.Bottom(); ++y)
        {
            // Scaling is nearest-neighbour: offset * image size / area size, rounded down. A
            // 10-pixel-wide image over a 20-pixel area repeats each column twice.
            std::int64_t sourceY = std::int64_t(y - placed.y) * image.Height() / placed.height;
            const std::uint32_t* source = image.Row(std::int32_t(sourceY));
            std::uint32_t* row = PixelRow(y) + TargetX(inside.x);
            for (std::int32_t x = 0; x < inside.width; ++x)
            {
                std::int64_t sourceX =
                    std::int64_t(inside.x + x - placed.x) * image.Width() / placed.width;
                BlendPixel(row[x], source[sourceX], tint, current.blend);
            }
        }
    }
}

void DrawContext::DrawCoverage(const std::uint8_t* buffer, std::int32_t width, std::int32_t rows,
                               std::int32_t pitch, std::int32_t x, std::int32_t y)
{
    if (current.blend == 0 || !buffer || width <= 0 || rows <= 0)
        return;
    Rect placed = Rect{x, y, width, rows}.Moved(OffsetX(), OffsetY());
    for (const Rect& rect : clips.back())
    {
        Rect inside = rect.Intersect(placed);
        for (std::int32_t row = inside.y; row < inside.Bottom(); ++row)
        {
            const std::uint8_t* coverage =
                buffer + std::ptrdiff_t(row - placed.y) * pitch + (inside.x - placed.x);
            std::uint32_t* pixels = PixelRow(row) + TargetX(inside.x);
            for (std::int32_t column = 0; column < inside.width; ++column)
                FillPixel(pixels[column], current.value,
                          std::uint32_t(current.blend) * coverage[column] / 256);
        }
    }
}

void DrawContext::DrawStrokes(const std::vector<Stroke>& strokes, float thickness)
{
    if (current.blend == 0 || strokes.empty() || !(thickness > 0))
        return;
    // The coverage of every pixel of the strokes' bounds, from its centre's distance to
    // the nearest stroke: whole within half the thickness, none a pixel further out.
    float reach = thickness / 2 + 1;
    float left = strokes.front().x0, top = strokes.front().y0, right = left, bottom = top;
    for (const Stroke& stroke : strokes)
    {
        left = std::min({left, stroke.x0, stroke.x1});
        right = std::max({right, stroke.x0, stroke.x1});
        top = std::min({top, stroke.y0, stroke.y1});
        bottom = std::max({bottom, stroke.y0, stroke.y1});
    }
    // The coverage buffer spans the strokes' bounding box grown by `reach` on each side and
    // rounded outward to whole pixels.
    std::int32_t x = std::int32_t(std::floor(left - reach)),
                 y = std::int32_t(std::floor(top - reach));
    std::int32_t width = std::int32_t(std::ceil(right + reach)) - x;
    std::int32_t rows = std::int32_t(std::ceil(bottom + reach)) - y;
    std::vector<std::uint8_t> coverage(std::size_t(width) * std::size_t(rows), 0);
    for (std::int32_t row = 0; row < rows; ++row)
        for (std::int32_t column = 0; column < width; ++column)
        {
            float px = float(x + column) + 0.5f, py = float(y + row) + 0.5f;
            float nearest = reach;
            for (const Stroke& stroke : strokes)
            {
                float dx = stroke.x1 - stroke.x0, dy = stroke.y1 - stroke.y0;
                float length = dx * dx + dy * dy;
                // Projects the pixel centre onto the segment and clamps it to the ends, giving the
                // distance to the segment's nearest point. A zero-length stroke measures to its
                // start point, which draws a dot.
                float along =
                    length > 0 ? ((px - stroke.x0) * dx + (py - stroke.y0) * dy) / length : 0;
                along = std::clamp(along, 0.0f, 1.0f);
                nearest = std::min(
                    nearest, std::hypot(px - stroke.x0 - along * dx, py - stroke.y0 - along * dy));
            }
            // Coverage falls off linearly. For thickness 2, a centre 1.25 away gets 2/2 + 0.5 -
            // 1.25 = 0.25, which is stored as 64.
            float covered = std::clamp(thickness / 2 + 0.5f - nearest, 0.0f, 1.0f);
            coverage[std::size_t(row) * std::size_t(width) + std::size_t(column)] =
                std::uint8_t(std::lround(covered * 255));
        }
    // The pitch equals the width because the buffer is tightly packed.
    DrawCoverage(coverage.data(), width, rows, width, x, y);
}

float DrawContext::DrawText(Korvane::Text::SizedFont& font, std::u16string_view text, float x,
                            float baseline)
{
    float pen = x;
    char32_t previous = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
    {
        char32_t code = text[at];
        // A high surrogate followed by a low one is joined into one code point, e.g. 0xD83D 0xDE00
        // gives 0x1F600. A lone surrogate is passed on as its own code.
        if (code >= 0xD800 && code < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] < 0xE000)
        {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[at + 1] - 0xDC00);
            ++at;
        }
        if (previous)
            pen += font.GetKerning(previous, code).x;
        Korvane::Text::Glyph* glyph = font.GetGlyph(code, true);
        const Korvane::Text::GlyphBitmap& bitmap = glyph->Render();
        // The pen and baseline are rounded to whole pixels, and the bitmap's left and top bearings
        // place the glyph, with top measured upward from the baseline.
        DrawCoverage(bitmap.buffer, std::int32_t(bitmap.width), std::int32_t(bitmap.rows),
                     bitmap.pitch, std::int32_t(std::lround(pen)) + bitmap.left,
                     std::int32_t(std::lround(baseline)) - bitmap.top);
        pen += glyph->GetAdvanceX();
        previous = code;
    }
    // The returned advance is unrounded and includes kerning.
    return pen - x;
}

} // namespace Skein::Drawing
