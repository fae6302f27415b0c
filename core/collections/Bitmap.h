#pragma once
// A two-dimensional block of equally sized elements (non-copyable), rows one after the
// other with a stride of width × element size bytes. TypeBitmap<T> views the elements
// as T; the GUI draws into TypeBitmap<unsigned int> images of 32-bit pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Korvane::Collections
{

class Bitmap
{
public:
    // Negative sizes are taken as 0.
    Bitmap(std::int32_t width, std::int32_t height, std::int32_t elementSize);
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    std::int32_t Width() const { return width; }
    std::int32_t Height() const { return height; }
    std::int32_t ElementSize() const { return elementSize; }
    std::int32_t Stride() const { return stride; }
    std::size_t SizeInBytes() const { return bytes.size(); }
    std::uint8_t* Data() { return bytes.data(); }
    const std::uint8_t* Data() const { return bytes.data(); }
    std::uint8_t* Row(std::int32_t y)
    {
        return bytes.data() + std::size_t(y) * std::size_t(stride);
    }
    const std::uint8_t* Row(std::int32_t y) const
    {
        return bytes.data() + std::size_t(y) * std::size_t(stride);
    }

private:
    std::int32_t elementSize;
    std::int32_t width;
    std::int32_t height;
    std::int32_t stride;
    std::vector<std::uint8_t> bytes;
};

template <typename T> class TypeBitmap : public Bitmap
{
public:
    TypeBitmap(std::int32_t width, std::int32_t height)
        : Bitmap(width, height, std::int32_t(sizeof(T)))
    {
    }
    T* Row(std::int32_t y) { return reinterpret_cast<T*>(Bitmap::Row(y)); }
    const T* Row(std::int32_t y) const { return reinterpret_cast<const T*>(Bitmap::Row(y)); }
    T& At(std::int32_t x, std::int32_t y) { return Row(y)[x]; }
    const T& At(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }
};

} // namespace Korvane::Collections
