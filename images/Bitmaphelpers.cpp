#include "images/Bitmaphelpers.h"

#include <lodepng.h>

#include <cstring>
#include <new>

namespace {

// Largest PNG the previews accept: each side and the decoded RGBA size.
constexpr unsigned kMaxPngDimension = 16384;
constexpr uint64_t kMaxPngRgbaBytes = 256ull << 20;
// Deflate cannot expand more than 1032 to 1 (a 258-byte match in two bits), so a header
// announcing more pixel bytes than that from the data at hand cannot be a good PNG.
constexpr uint64_t kMaxInflateRatio = 1032;

// n pixels from red-first RGBA to blue, green, red, alpha.
void CopySwappingRedBlue(const uint8_t* in, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i, in += 4, out += 4) {
        uint32_t v;
        std::memcpy(&v, in, 4);
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(out, &v, 4);
    }
}

}  // namespace

std::unique_ptr<Bitmap> DecodePngToBitmap(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;

    // Look at the header first so that LodePNG never allocates for a picture we refuse.
    unsigned width = 0, height = 0;
    lodepng::State header;
    if (lodepng_inspect(&width, &height, &header, bytes.data(), bytes.size()) != 0) return nullptr;
    const uint64_t pixels = uint64_t{width} * height;
    if (width > kMaxPngDimension || height > kMaxPngDimension || pixels * 4 > kMaxPngRgbaBytes)
        return nullptr;
    const uint64_t bitsPerPixel = lodepng_get_bpp(&header.info_png.color);
    const uint64_t rawBytesAtLeast = (pixels * bitsPerPixel + 7) / 8;
    if (rawBytesAtLeast > uint64_t{bytes.size()} * kMaxInflateRatio) return nullptr;

    std::vector<unsigned char> rgba;
    try {
        if (lodepng::decode(rgba, width, height, bytes, LCT_RGBA, 8) != 0) return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (rgba.size() != pixels * 4) return nullptr;

    auto bitmap = std::make_unique<Bitmap>();
    if (!bitmap->SetSize(static_cast<int>(width), static_cast<int>(height), PixelFormat::pf32bit))
        return nullptr;
    // Bitmap rows are packed top to bottom, like LodePNG's buffer.
    CopySwappingRedBlue(rgba.data(), bitmap->Bits(), pixels);
    return bitmap;
}

bool ScaleBitmap(const Bitmap& src, Bitmap& dst, int width, int height) {
    if (src.Format() != PixelFormat::pf32bit) return false;
    if (width < 1 || height < 1) return true;
    if (&src == &dst) {
        const Bitmap copy = src;
        return ScaleBitmap(copy, dst, width, height);
    }
    if (!dst.SetSize(width, height, PixelFormat::pf32bit)) return false;
    // An empty source has no pixel to take: the destination stays transparent black.
    if (src.Empty()) return true;

    const double scaleX = static_cast<double>(width) / src.Width();
    const double scaleY = static_cast<double>(height) / src.Height();
    std::vector<int> columnOffset(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columnOffset[x] = Clamp(static_cast<int>(x / scaleX), 0, src.Width() - 1) * 4;

    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src.ScanLine(Clamp(static_cast<int>(y / scaleY), 0, src.Height() - 1));
        uint8_t* out = dst.ScanLine(y);
        for (int x = 0; x < width; ++x) std::memcpy(out + x * 4, in + columnOffset[x], 4);
    }
    return true;
}

int Clamp(int value, int low, int high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}
