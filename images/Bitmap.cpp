#include "images/Bitmap.h"

#include <new>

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
