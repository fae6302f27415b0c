#pragma once
// Texture recipes: procedural images painted layer by layer and written as PNG, Targa,
// JPEG or TIFF (with FreeImage), plus an optional ".info" side file. Coordinates run
// 0..1 across the image (u to the right, v downwards); colours are #RRGGBB or
// #AARRGGBB.
//
//   texture size=512,512 format=tga
//   variant Day
//   variant Night
//   plaster colour=#d8c6a4 seed=3
//   Day: glow centre=0.5,0.2 radius=0.7 colour=#fff0d0 amount=0.4 mode=add
//   Night: gradient from=#4a4456 to=#2a2430 mode=multiply
//   info sizebonus=0 mipmaps=6
//
// Each variant is written as the recipe's name followed by the variant's name; lines
// tagged with a variant apply to it alone. Layers blend by mode= (mix, multiply, add,
// screen, alpha) with amount= (0..1), limited to within=u0,v0,u1,v1 when given. Layers: fill,
// noise, plaster, wood, tiles, weave, stripes, gradient, glow, vignette, rect, ring, ticks, text,
// and the shapes line (points=), polygon (points=, "outline"), ellipse (radius=rx,ry,
// "filled"), arc (from=, to= in degrees clockwise from the top) and blur (radius=).
// Wood grain runs along v unless grain=u. Shapes (rect, ring, line, polygon, ellipse,
// arc) may be drawn into one cell of an atlas: cell=column,row grid=N, their
// coordinates then running 0..1 across the cell.

#include "Canvas.h"

#include <string>
#include <vector>

namespace NfContent
{

class Recipe;

class TextureRecipe
{
public:
    struct Output
    {
        std::string name; // file name without folder
        Canvas canvas;
    };

    // Paints every variant of the recipe (one output when it declares none).
    static std::vector<Output> Paint(const Recipe& recipe, const std::string& name,
                                     const std::string& fontFolder);
    // The format's extension ("png", "tga", "jpg", "tif").
    static std::string Format(const Recipe& recipe);
    // The ".info" side file's text, empty when the recipe has no "info" statement.
    static std::string Info(const Recipe& recipe);
    // Writes the canvas in the format of `path`'s extension; throws RecipeError.
    static void Save(const Canvas& canvas, const std::string& path);
};

} // namespace NfContent
