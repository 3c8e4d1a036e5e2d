// The program's bitmap: rows by index (row 0 on top), 4 bytes per pixel in the order
// blue, green, red, alpha for pf32bit, which in memory is a 32-bit ARGB image on a
// little-endian machine. Other pixel formats exist only so that callers can refuse them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/Largebuffer.h"

enum class PixelFormat { pf24bit, pf32bit };

class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    // The source is left empty.
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    // Sets the size and format; pixels start as zero. The pixels' memory comes from pool when
    // one is given. False (and an empty bitmap) when a dimension is negative or the pixels
    // cannot be allocated.
    bool SetSize(int width, int height, PixelFormat format = PixelFormat::pf32bit,
                 twMemory::BufferPool* pool = nullptr);
    // The same for a caller that writes every pixel itself: pixels are unspecified (a block
    // the pool kept is not cleared first).
    bool SetSizeToFill(int width, int height, PixelFormat format = PixelFormat::pf32bit,
                       twMemory::BufferPool* pool = nullptr);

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
    // Takes the pixels out, for a writer that puts a byte before each row where the rows are:
    // the buffer holds Stride() * Height() bytes of pixels and then room for Height() more.
    // The bitmap is left empty.
    twMemory::LargeBuffer TakePixels();

  private:
    bool Resize(int width, int height, PixelFormat format, twMemory::BufferPool* pool, bool zeroed);

    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::pf32bit;
    twMemory::LargeBuffer pixels;
};
