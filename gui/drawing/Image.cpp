/*
 * The release that drops the count from 1 to 0 hands the image to its releaser, or deletes it
 * itself when no releaser was given.
 */
#include "gui/drawing/Image.h"

namespace Skein::Drawing
{

Image::Image(std::u16string name, std::unique_ptr<Picture> picture, Releaser releaser, void* owner)
    : name(std::move(name)), picture(std::move(picture)), releaser(releaser), owner(owner)
{
}

Image::~Image() = default;

void Image::Release()
{
    if (references.fetch_sub(1) != 1)
        return;
    if (releaser)
        releaser(owner, this);
    else
        delete this;
}

} // namespace Skein::Drawing
