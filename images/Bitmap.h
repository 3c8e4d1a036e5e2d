// The program's bitmap: rows by index (row 0 on top), 4 bytes per pixel in the order
// blue, green, red, alpha for pf32bit, which in memory is a 32-bit ARGB image on a
// little-endian machine. Other pixel formats exist only so that callers can refuse them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class PixelFormat { pf24bit, pf32bit };

class Bitmap {
  public:
    Bitmap() = default;
    // Sets the size and format; pixels start as zero. False (and an empty bitmap) when a
    // dimension is negative or the pixels cannot be allocated.
    bool SetSize(int width, int height, PixelFormat format = PixelFormat::pf32bit);
    // Takes over width * height 32-bit pixels (blue, green, red, alpha, rows top to bottom)
    // without copying them. False, leaving the bitmap as it was, when the size does not match.
    bool Adopt(int width, int height, std::vector<uint8_t>&& pixels32);

    int Width() const { return width; }
    int Height() const { return height; }
    PixelFormat Format() const { return format; }
    bool Empty() const { return width == 0 || height == 0; }
    int BytesPerPixel() const { return format == PixelFormat::pf32bit ? 4 : 3; }
    // Bytes per row: width * BytesPerPixel(), no padding.
    int Stride() const { return width * BytesPerPixel(); }

    uint8_t* ScanLine(int row) { return pixels.data() + static_cast<size_t>(row) * Stride(); }
    const uint8_t* ScanLine(int row) const {
        return pixels.data() + static_cast<size_t>(row) * Stride();
    }
    uint8_t* Bits() { return pixels.data(); }
    const uint8_t* Bits() const { return pixels.data(); }

  private:
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::pf32bit;
    std::vector<uint8_t> pixels;
};
