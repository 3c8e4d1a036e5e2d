#include "images/Bitmap.h"

#include <cstring>
#include <new>
#include <utility>

Bitmap::Bitmap(const Bitmap& other) {
    *this = other;
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this == &other) return *this;
    if (!SetSizeToFill(other.width, other.height, other.format)) throw std::bad_alloc();
    if (!other.pixels.empty()) std::memcpy(pixels.data(), other.pixels.data(), pixels.size());
    return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept {
    *this = std::move(other);
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this == &other) return *this;
    width = std::exchange(other.width, 0);
    height = std::exchange(other.height, 0);
    format = other.format;
    pixels = std::move(other.pixels);
    return *this;
}

bool Bitmap::SetSize(int newWidth, int newHeight, PixelFormat newFormat,
                     twMemory::BufferPool* pool) {
    return Resize(newWidth, newHeight, newFormat, pool, true);
}

bool Bitmap::SetSizeToFill(int newWidth, int newHeight, PixelFormat newFormat,
                           twMemory::BufferPool* pool) {
    return Resize(newWidth, newHeight, newFormat, pool, false);
}

bool Bitmap::Resize(int newWidth, int newHeight, PixelFormat newFormat, twMemory::BufferPool* pool,
                    bool zeroed) {
    width = height = 0;
    format = newFormat;
    pixels.Reset();
    if (newWidth < 0 || newHeight < 0) return false;
    const size_t bpp = newFormat == PixelFormat::pf32bit ? 4 : 3;
    // A byte more per row, so that a PNG writer can make its rows where the pixels are.
    const size_t bytes =
        static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * bpp + newHeight;
    // Fresh pages are zero already: only a block the pool kept is cleared.
    if (!(zeroed ? pixels.AllocateZeroed(bytes, nullptr, pool)
                 : pixels.Allocate(bytes, nullptr, pool)))
        return false;
    width = newWidth;
    height = newHeight;
    return true;
}

twMemory::LargeBuffer Bitmap::TakePixels() {
    width = height = 0;
    return std::move(pixels);
}
