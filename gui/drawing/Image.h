#pragma once
// A named picture from the desktop's image cache, counted: the cache hands an image out
// with its count raised, and every holder (an image slot of a background or border, a
// widget's image) calls Release once when it lets go. The last release takes the image
// out of the cache and frees it. Images are used on the desktop's update thread; the
// count itself is safe to touch from any thread.

#include "gui/drawing/Picture.h"

#include <atomic>
#include <memory>
#include <string>

namespace Skein::Drawing
{

class Image
{
public:
    // Called with the image when its count drops to 0; the owner deletes it.
    using Releaser = void (*)(void* owner, Image* image);

    Image(std::u16string name, std::unique_ptr<Picture> picture, Releaser releaser = nullptr,
          void* owner = nullptr);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    void AddReference() { references.fetch_add(1); }
    void Release();
    std::int32_t GetReferenceCount() const { return references.load(); }

    const std::u16string& GetName() const { return name; }
    const Picture& GetPicture() const { return *picture; }
    std::int32_t Width() const { return picture->Width(); }
    std::int32_t Height() const { return picture->Height(); }

private:
    std::u16string name;
    std::unique_ptr<Picture> picture;
    Releaser releaser;
    void* owner;
    std::atomic<std::int32_t> references{1};
};

} // namespace Skein::Drawing
