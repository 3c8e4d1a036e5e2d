#include "images/Bitmaphelpers.h"

#include <libdeflate.h>
#include <lodepng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "support/Bytes.h"
#include "support/Inflate.h"
#include "support/Inflatebound.h"

namespace {

// Largest PNG the previews accept: each side and the decoded RGBA size.
constexpr unsigned kMaxPngDimension = 16384;
constexpr uint64_t kMaxPngRgbaBytes = 256ull << 20;
// A header announcing more pixel bytes than deflate can make of the data at hand cannot be a
// good PNG.
constexpr uint64_t kMaxInflateRatio = twDeflate::kMaxInflateRatio;

// Copies n 4-byte pixels with bytes 0 and 2 swapped: red-first RGBA to blue, green, red,
// alpha.
void CopySwappingRedBlue(const uint8_t* from, uint8_t* to, size_t n) {
    for (size_t i = 0; i < n; ++i, from += 4, to += 4) {
        uint32_t v;
        std::memcpy(&v, from, 4);
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(to, &v, 4);
    }
}

// Bytes of filtered scanlines (a filter byte per row) that the header announces, counting the
// seven Adam7 passes of an interlaced picture.
uint64_t ScanlineBytes(uint64_t width, uint64_t height, uint64_t bitsPerPixel, bool interlaced) {
    auto bytes = [&](uint64_t w, uint64_t h) {
        return w == 0 || h == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8);
    };
    if (!interlaced) return bytes(width, height);
    static const uint64_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const uint64_t dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int i = 0; i < 7; ++i)
        total += bytes((width + dx[i] - 1 - x0[i]) / dx[i], (height + dy[i] - 1 - y0[i]) / dy[i]);
    return total;
}

// Checks the CRC of every chunk up to IEND, as LodePNG would, but with libdeflate's much
// faster CRC. False on a mismatch; true when all match or the chunk list is cut short (LodePNG
// then refuses the data itself).
bool ChunkCrcsMatch(const uint8_t* png, size_t size) {
    constexpr size_t kSignature = 8, kChunkOverhead = 12;  // length, type, ..., CRC
    auto be32 = [&](size_t at) { return twBytes::LoadBE32(png + at); };
    if (size < kSignature) return true;
    size_t pos = kSignature;
    while (size - pos >= kChunkOverhead) {
        const uint32_t length = be32(pos);
        if (length > size - pos - kChunkOverhead) return true;
        const uint32_t crc = static_cast<uint32_t>(
            libdeflate_crc32(0, png + pos + 4, static_cast<size_t>(length) + 4));
        if (crc != be32(pos + 8 + length)) return false;
        if (std::memcmp(png + pos + 4, "IEND", 4) == 0) return true;
        pos += kChunkOverhead + length;
    }
    return true;
}

struct InflateContext {
    uint64_t scanlineBytes;
};

// LodePNG's zlib step done by libdeflate, which is several times faster. The image data
// inflates into a buffer of exactly the size the header announces; other compressed chunks
// (an ICC profile, say) grow theirs up to LodePNG's limit for them.
unsigned InflateWithLibdeflate(unsigned char** out, size_t* outSize, const unsigned char* in,
                               size_t inSize, const LodePNGDecompressSettings* settings) {
    libdeflate_decompressor* decompressor = twDeflate::ThreadDecompressor();
    if (!decompressor) return 1;
    const auto* context = static_cast<const InflateContext*>(settings->custom_context);
    const bool imageData = settings->max_output_size == 0;
    const uint64_t limit = imageData ? context->scanlineBytes : settings->max_output_size;
    uint64_t capacity = imageData ? limit : std::min<uint64_t>(limit, 65536);
    for (;;) {
        // One spare byte, so that data inflating past the limit is told from data that fits.
        auto* buffer = static_cast<unsigned char*>(std::malloc(capacity + 1));
        if (!buffer) return 1;
        size_t produced = 0;
        const libdeflate_result result =
            libdeflate_zlib_decompress(decompressor, in, inSize, buffer, capacity + 1, &produced);
        if (result == LIBDEFLATE_SUCCESS && produced <= capacity) {
            *out = buffer;
            *outSize = produced;
            return 0;
        }
        std::free(buffer);
        const bool tooSmall = result == LIBDEFLATE_INSUFFICIENT_SPACE ||
                              (result == LIBDEFLATE_SUCCESS && produced > capacity);
        if (!tooSmall || capacity >= limit) return 1;
        capacity = std::min(limit, capacity * 2);
    }
}

}  // namespace

std::unique_ptr<Bitmap> DecodePngToBitmap(const uint8_t* data, size_t size,
                                          twMemory::BufferPool* pool) {
    if (size == 0) return nullptr;

    // Look at the header first so that LodePNG never allocates for a picture we refuse.
    unsigned width = 0, height = 0;
    lodepng::State header;
    if (lodepng_inspect(&width, &height, &header, data, size) != 0) return nullptr;
    const uint64_t pixels = uint64_t{width} * height;
    if (width > kMaxPngDimension || height > kMaxPngDimension || pixels * 4 > kMaxPngRgbaBytes)
        return nullptr;
    const uint64_t bitsPerPixel = lodepng_get_bpp(&header.info_png.color);
    const uint64_t rawBytesAtLeast = (pixels * bitsPerPixel + 7) / 8;
    if (rawBytesAtLeast > uint64_t{size} * kMaxInflateRatio) return nullptr;

    if (!ChunkCrcsMatch(data, size)) return nullptr;

    InflateContext context{
        ScanlineBytes(width, height, bitsPerPixel, header.info_png.interlace_method != 0)};
    lodepng::State state;
    state.info_raw.colortype = LCT_RGBA;
    state.info_raw.bitdepth = 8;
    state.decoder.zlibsettings.custom_zlib = InflateWithLibdeflate;
    state.decoder.zlibsettings.custom_context = &context;
    state.decoder.ignore_crc = 1;  // checked above
    // LodePNG's own block (malloc's), copied once into the bitmap's pixels.
    unsigned char* decoded = nullptr;
    const unsigned failed = lodepng_decode(&decoded, &width, &height, &state, data, size);
    const std::unique_ptr<unsigned char, decltype(&std::free)> rgba(decoded, &std::free);
    if (failed != 0 || !rgba) return nullptr;
    // LodePNG's rows are packed top to bottom like the bitmap's: the pixels become blue, green,
    // red, alpha on the way.
    auto bitmap = std::make_unique<Bitmap>();
    if (!bitmap->SetSizeToFill(static_cast<int>(width), static_cast<int>(height),
                               PixelFormat::pf32bit, pool))
        return nullptr;
    CopySwappingRedBlue(rgba.get(), bitmap->Bits(), size_t{width} * height);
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

bool MakeThumbnailBitmap(const Bitmap& src, Bitmap& dst, int box) {
    if (src.Format() != PixelFormat::pf32bit || box < 1) return false;
    if (&src == &dst) {
        const Bitmap copy = src;
        return MakeThumbnailBitmap(copy, dst, box);
    }
    if (!dst.SetSize(box, box, PixelFormat::pf32bit)) return false;
    if (src.Empty()) return true;
    const int64_t sw = src.Width();
    const int64_t sh = src.Height();
    // The fitted size: the longer side fills the box.
    int64_t tw = box;
    int64_t th = box;
    if (sw >= sh) {
        th = std::max<int64_t>(1, (sh * box + sw / 2) / sw);
    } else {
        tw = std::max<int64_t>(1, (sw * box + sh / 2) / sh);
    }
    const int64_t left = (box - tw) / 2;
    const int64_t top = (box - th) / 2;
    // Each thumbnail pixel covers source columns [x0, x1) and rows [y0, y1) (one of each when
    // enlarging). At most kSamples x kSamples of them, evenly spread, are averaged: a picture
    // shrunk 16 times costs a sixteenth of its pixels, and still shows no stair-steps.
    constexpr int64_t kSamples = 4;
    std::vector<int64_t> columnStart(static_cast<size_t>(tw) + 1);
    for (int64_t x = 0; x <= tw; ++x) columnStart[static_cast<size_t>(x)] = x * sw / tw;
    for (int64_t y = 0; y < th; ++y) {
        const int64_t y0 = y * sh / th;
        const int64_t y1 = std::max(y0 + 1, (y + 1) * sh / th);
        const int64_t stepY = std::max<int64_t>(1, (y1 - y0) / kSamples);
        uint8_t* out = dst.ScanLine(static_cast<int>(top + y)) + left * 4;
        for (int64_t x = 0; x < tw; ++x, out += 4) {
            const int64_t x0 = columnStart[static_cast<size_t>(x)];
            const int64_t x1 = std::max(x0 + 1, columnStart[static_cast<size_t>(x) + 1]);
            const int64_t stepX = std::max<int64_t>(1, (x1 - x0) / kSamples);
            // Colours weighted by alpha, so that transparent pixels lend no colour.
            uint64_t b = 0, g = 0, r = 0, a = 0, n = 0;
            for (int64_t sy = y0; sy < y1; sy += stepY) {
                const uint8_t* row = src.ScanLine(static_cast<int>(sy));
                for (int64_t sx = x0; sx < x1; sx += stepX) {
                    const uint8_t* in = row + sx * 4;
                    b += static_cast<uint64_t>(in[0]) * in[3];
                    g += static_cast<uint64_t>(in[1]) * in[3];
                    r += static_cast<uint64_t>(in[2]) * in[3];
                    a += in[3];
                    ++n;
                }
            }
            if (a == 0) continue;  // wholly transparent: stays transparent black
            out[0] = static_cast<uint8_t>((b + a / 2) / a);
            out[1] = static_cast<uint8_t>((g + a / 2) / a);
            out[2] = static_cast<uint8_t>((r + a / 2) / a);
            out[3] = static_cast<uint8_t>((a + n / 2) / n);
        }
    }
    return true;
}

int Clamp(int value, int low, int high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

bool HasNoAlpha(const Bitmap& bitmap) {
    if (bitmap.Empty() || bitmap.Format() != PixelFormat::pf32bit) return false;
    const size_t bytes = static_cast<size_t>(bitmap.Stride()) * bitmap.Height();
    const uint8_t* bits = bitmap.Bits();
    // OR the alpha bytes of a row of pixels together, so that the common case (alpha in the
    // first pixels) stops early and an all-zero picture is one pass without a branch per pixel.
    constexpr size_t kRun = 256 * 4;
    for (size_t start = 0; start < bytes; start += kRun) {
        const size_t end = std::min(bytes, start + kRun);
        uint8_t any = 0;
        for (size_t i = start + 3; i < end; i += 4) any |= bits[i];
        if (any) return false;
    }
    return true;
}

bool MakeOpaqueWithoutAlpha(Bitmap& bitmap) {
    if (!HasNoAlpha(bitmap)) return false;
    const size_t bytes = static_cast<size_t>(bitmap.Stride()) * bitmap.Height();
    uint8_t* bits = bitmap.Bits();
    for (size_t i = 3; i < bytes; i += 4) bits[i] = 255;
    return true;
}
