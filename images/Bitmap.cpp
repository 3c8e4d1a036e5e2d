#include "images/Bitmap.h"

#include <new>
#include <utility>

bool Bitmap::SetSize(int newWidth, int newHeight, PixelFormat newFormat) {
    width = height = 0;
    format = newFormat;
    pixels.clear();
    if (newWidth < 0 || newHeight < 0) return false;
    const size_t bpp = newFormat == PixelFormat::pf32bit ? 4 : 3;
    try {
        pixels.assign(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * bpp, 0);
    } catch (const std::bad_alloc&) {
        pixels.clear();
        return false;
    }
    width = newWidth;
    height = newHeight;
    return true;
}

bool Bitmap::Adopt(int newWidth, int newHeight, std::vector<uint8_t>&& pixels32) {
    if (newWidth < 0 || newHeight < 0 ||
        pixels32.size() != static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * 4)
        return false;
    pixels = std::move(pixels32);
    width = newWidth;
    height = newHeight;
    format = PixelFormat::pf32bit;
    return true;
}
