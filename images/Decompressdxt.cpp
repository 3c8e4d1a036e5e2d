#include "images/Decompressdxt.h"

#include <cstring>
#include <type_traits>

#include "images/Blockwalk.h"
#include "images/Decompressbc.h"
#include "support/Bytes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TOVREL_DXT_SSSE3 1
#endif

// Pixels are handled as 32-bit words (PackRgba, images/Blockwalk.h).
//
// The public per-block functions write the 64-byte scratch layout (pixel 4r + c at byte
// 16r + 4c). DecompressBlocks uses the same inner code but with the destination's own row
// pitch, so whole interior blocks land straight in the picture and only the blocks on the
// right and bottom edges go through a scratch block.

namespace {

using twBytes::LoadLE16;
using twBytes::LoadLE32;
using twBytes::LoadLE64;

inline void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Exact integer division for the small ranges used here, by one multiply and one shift:
// x / 3 for x <= 765, x / 5 for x <= 1275, x / 7 for x <= 1785 (checked for every x).
inline uint32_t Div3(uint32_t x) {
    return (x * 683) >> 11;
}
inline uint32_t Div5(uint32_t x) {
    return (x * 1639) >> 13;
}
inline uint32_t Div7(uint32_t x) {
    return (x * 2341) >> 14;
}

// 5:6:5 to 8:8:8 by bit replication: the top bits of the field are repeated below it, so
// 0 stays 0 and the largest field value becomes 255.
//   red   = R5 << 3 | R5 >> 2      (R5 = 1  -> 8)
//   green = G6 << 2 | G6 >> 4      (G6 = 1  -> 4)
//   blue  = B5 << 3 | B5 >> 2
struct Rgb {
    uint32_t r, g, b;
};

inline Rgb Expand565(uint32_t v) {
    const uint32_t r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
    return {(r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)};
}

// The four palette entries of a colour block.
//   four-colour mode:  e2 = (2 c0 + c1) / 3,  e3 = (c0 + 2 c1) / 3, all opaque
//   three-colour mode: e2 = (c0 + c1) / 2,    e3 = transparent black (0, 0, 0, 0)
// per channel on the expanded 8-bit values, divisions dropping the remainder. Three-colour
// mode is used when it is allowed (DXT1 only) and raw0 <= raw1.
inline void ColourPalette(const uint8_t* src, bool allowTransparent, uint32_t pal[4]) {
    const uint16_t raw0 = LoadLE16(src), raw1 = LoadLE16(src + 2);
    const Rgb c0 = Expand565(raw0), c1 = Expand565(raw1);
    pal[0] = PackRgba(c0.r, c0.g, c0.b, 255);
    pal[1] = PackRgba(c1.r, c1.g, c1.b, 255);
    const uint32_t third2 =
        PackRgba(Div3(2 * c0.r + c1.r), Div3(2 * c0.g + c1.g), Div3(2 * c0.b + c1.b), 255);
    const uint32_t third3 =
        PackRgba(Div3(c0.r + 2 * c1.r), Div3(c0.g + 2 * c1.g), Div3(c0.b + 2 * c1.b), 255);
    if (!allowTransparent) {
        pal[2] = third2;
        pal[3] = third3;
        return;
    }
    // Selected without a branch, as the mode changes from block to block.
    const bool three = raw0 <= raw1;
    const uint32_t half = PackRgba((c0.r + c1.r) / 2, (c0.g + c1.g) / 2, (c0.b + c1.b) / 2, 255);
    pal[2] = three ? half : third2;
    pal[3] = three ? 0 : third3;
}

// The eight alpha values of an interpolated (DXT5) alpha block, already in the alpha byte.
//   a0 > a1:  e(i+1) = ((7 - i) a0 + i a1) / 7 for i = 1..6
//   a0 <= a1: e(i+1) = ((5 - i) a0 + i a1) / 5 for i = 1..4, e6 = 0, e7 = 255
// e.g. a0 = 255, a1 = 0 gives 218, 182, 145, 109, 72, 36.
inline void AlphaPalette(const uint8_t* src, uint32_t pal[8]) {
    const uint32_t a0 = src[0], a1 = src[1];
    // Both palettes are computed and one is selected, which is cheaper than a branch that
    // mispredicts on mixed blocks.
    const bool eight = a0 > a1;
    uint32_t sevenths[8], fifths[8];
    for (uint32_t i = 1; i <= 6; ++i) sevenths[i + 1] = Div7((7 - i) * a0 + i * a1);
    for (uint32_t i = 1; i <= 4; ++i) fifths[i + 1] = Div5((5 - i) * a0 + i * a1);
    fifths[6] = 0;
    fifths[7] = 255;
    pal[0] = a0 << 24;
    pal[1] = a1 << 24;
    for (int i = 2; i < 8; ++i) pal[i] = (eight ? sevenths[i] : fifths[i]) << 24;
}

// The 16 3-bit indices of an interpolated alpha block: two 24-bit little-endian groups,
// pixel k at bits 3k..3k+2 of the 48-bit number they form together.
inline uint64_t AlphaIndices(const uint8_t* src) {
    return LoadLE64(src) >> 16;
}

enum class AlphaMode { Palette, Explicit, Interpolated };

// Decodes one block into four rows of four pixels, rows `pitch` bytes apart. Which palette
// entry each pixel takes is a table look-up, so there is no branch per pixel.
template <AlphaMode Mode, bool AllowTransparent>
inline void DecodeBlockRows(const uint8_t* block, uint8_t* dst, size_t pitch) {
    const uint8_t* colour = Mode == AlphaMode::Palette ? block : block + 8;
    uint32_t pal[4];
    ColourPalette(colour, AllowTransparent, pal);
    uint32_t indices = LoadLE32(colour + 4);

    if (Mode == AlphaMode::Palette) {
        for (int r = 0; r < 4; ++r, indices >>= 8, dst += pitch) {
            uint32_t row[4] = {pal[indices & 3], pal[(indices >> 2) & 3], pal[(indices >> 4) & 3],
                               pal[(indices >> 6) & 3]};
            std::memcpy(dst, row, 16);
        }
    } else if (Mode == AlphaMode::Explicit) {
        // 4-bit alpha n becomes n * 17 (0x8 -> 136, 0xF -> 255); colours are opaque here,
        // so the alpha byte is replaced by masking.
        for (int i = 0; i < 4; ++i) pal[i] &= 0x00FFFFFFu;
        uint64_t alpha = LoadLE64(block);
        for (int r = 0; r < 4; ++r, indices >>= 8, alpha >>= 16, dst += pitch) {
            uint32_t row[4];
            for (int c = 0; c < 4; ++c) {
                const uint32_t a = static_cast<uint32_t>((alpha >> (4 * c)) & 15) * 17;
                row[c] = pal[(indices >> (2 * c)) & 3] | (a << 24);
            }
            std::memcpy(dst, row, 16);
        }
    } else {
        for (int i = 0; i < 4; ++i) pal[i] &= 0x00FFFFFFu;
        uint32_t apal[8];
        AlphaPalette(block, apal);
        uint64_t alpha = AlphaIndices(block);
        for (int r = 0; r < 4; ++r, indices >>= 8, alpha >>= 12, dst += pitch) {
            uint32_t row[4];
            for (int c = 0; c < 4; ++c)
                row[c] = pal[(indices >> (2 * c)) & 3] | apal[(alpha >> (3 * c)) & 7];
            std::memcpy(dst, row, 16);
        }
    }
}

// The kinds DecompressBlocks can be asked for. Rgba8 is never meant to come here; it is
// decoded as its block layout rules say (a four-colour block at offset 0, opaque).
template <TextureKind Kind>
struct KindTraits {
    static constexpr AlphaMode mode = AlphaMode::Palette;
    static constexpr bool transparent = false;
    static constexpr size_t blockSize = 8;
};
template <>
struct KindTraits<TextureKind::Dxt1> {
    static constexpr AlphaMode mode = AlphaMode::Palette;
    static constexpr bool transparent = true;
    static constexpr size_t blockSize = 8;
};
template <>
struct KindTraits<TextureKind::Dxt3> {
    static constexpr AlphaMode mode = AlphaMode::Explicit;
    static constexpr bool transparent = false;
    static constexpr size_t blockSize = 16;
};
template <>
struct KindTraits<TextureKind::Dxt5> {
    static constexpr AlphaMode mode = AlphaMode::Interpolated;
    static constexpr bool transparent = false;
    static constexpr size_t blockSize = 16;
};

template <TextureKind Kind>
void DecompressKind(uint8_t* dst, const uint8_t* src, int width, int height, int depth) {
    using T = KindTraits<Kind>;
    WalkBlocks<T::blockSize>(dst, src, width, height, depth,
                             [](uint8_t* out, size_t pitch, const uint8_t* block) {
                                 DecodeBlockRows<T::mode, T::transparent>(block, out, pitch);
                             });
}

#ifdef TOVREL_DXT_SSSE3
// The same decoding with SSSE3 byte shuffles, chosen at run time when the processor has them
// (every x86-64 processor of the last fifteen years). A colour row is one shuffle of the
// 16-byte palette: for a row byte of four 2-bit indices, kColourControl picks bytes
// 4i .. 4i + 3 for each pixel. Alpha values are spread to bytes 3, 7, 11 and 15 of a row and
// ORed in.
struct ColourControls {
    alignas(16) uint8_t rows[256][16];
    constexpr ColourControls() : rows() {
        for (int b = 0; b < 256; ++b)
            for (int j = 0; j < 16; ++j)
                rows[b][j] = static_cast<uint8_t>(4 * ((b >> (2 * (j / 4))) & 3) + j % 4);
    }
};
constexpr ColourControls kColourControl;

// Spreads four 2-, 3- or 4-bit fields (field c at bits width * c) to bytes 0..3.
template <int Bits>
inline uint32_t SpreadFields(uint32_t v) {
    constexpr uint32_t m = (1u << Bits) - 1;
    return (v & m) | ((v << (8 - Bits)) & (m << 8)) | ((v << (16 - 2 * Bits)) & (m << 16)) |
           ((v << (24 - 3 * Bits)) & (m << 24));
}

template <AlphaMode Mode, bool AllowTransparent>
__attribute__((target("ssse3"))) inline void DecodeBlockRowsSsse3(const uint8_t* block,
                                                                  uint8_t* dst, size_t pitch) {
    const uint8_t* colour = Mode == AlphaMode::Palette ? block : block + 8;
    uint32_t pal[4];
    ColourPalette(colour, AllowTransparent, pal);
    if (Mode != AlphaMode::Palette)
        for (int i = 0; i < 4; ++i) pal[i] &= 0x00FFFFFFu;
    // Built in registers: a 16-byte load of values just stored as 4-byte words would stall.
    const __m128i palette = _mm_setr_epi32(static_cast<int>(pal[0]), static_cast<int>(pal[1]),
                                           static_cast<int>(pal[2]), static_cast<int>(pal[3]));
    const uint32_t indices = LoadLE32(colour + 4);
    // Bytes 0..3 to the alpha bytes of four pixels; 0x80 makes a zero byte.
    const __m128i toAlpha = _mm_setr_epi8(-128, -128, -128, 0, -128, -128, -128, 1, -128, -128,
                                          -128, 2, -128, -128, -128, 3);

    if (Mode == AlphaMode::Palette) {
        for (int r = 0; r < 4; ++r) {
            const __m128i control = _mm_load_si128(
                reinterpret_cast<const __m128i*>(kColourControl.rows[(indices >> (8 * r)) & 0xFF]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + r * pitch),
                             _mm_shuffle_epi8(palette, control));
        }
    } else if (Mode == AlphaMode::Explicit) {
        uint64_t alpha = LoadLE64(block);
        for (int r = 0; r < 4; ++r) {
            const __m128i control = _mm_load_si128(
                reinterpret_cast<const __m128i*>(kColourControl.rows[(indices >> (8 * r)) & 0xFF]));
            // n * 17 per byte: n <= 15, so no byte carries into the next.
            const uint32_t a =
                SpreadFields<4>(static_cast<uint32_t>(alpha >> (16 * r)) & 0xFFFF) * 17;
            const __m128i alphaBytes =
                _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), toAlpha);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + r * pitch),
                             _mm_or_si128(_mm_shuffle_epi8(palette, control), alphaBytes));
        }
    } else {
        uint32_t apal[8];
        AlphaPalette(block, apal);
        uint64_t alphaValues = 0;
        for (int i = 7; i >= 0; --i) alphaValues = (alphaValues << 8) | (apal[i] >> 24);
        const __m128i alphaPalette = _mm_set_epi64x(0, static_cast<long long>(alphaValues));
        // Index bytes at the alpha positions, 0x80 (a zero byte) elsewhere.
        const __m128i otherBytes = _mm_setr_epi8(-128, -128, -128, 0, -128, -128, -128, 0, -128,
                                                 -128, -128, 0, -128, -128, -128, 0);
        const uint64_t alpha = AlphaIndices(block);
        for (int r = 0; r < 4; ++r) {
            const __m128i control = _mm_load_si128(
                reinterpret_cast<const __m128i*>(kColourControl.rows[(indices >> (8 * r)) & 0xFF]));
            const uint32_t rowIndices =
                SpreadFields<3>(static_cast<uint32_t>(alpha >> (12 * r)) & 0xFFF);
            const __m128i alphaControl = _mm_or_si128(
                _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(rowIndices)), toAlpha),
                otherBytes);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + r * pitch),
                             _mm_or_si128(_mm_shuffle_epi8(palette, control),
                                          _mm_shuffle_epi8(alphaPalette, alphaControl)));
        }
    }
}

template <TextureKind Kind>
__attribute__((target("ssse3"))) void DecompressKindSsse3(uint8_t* dst, const uint8_t* src,
                                                          int width, int height, int depth) {
    using T = KindTraits<Kind>;
    WalkBlocks<T::blockSize>(
        dst, src, width, height, depth,
        [](uint8_t * out, size_t pitch, const uint8_t* block) __attribute__((target("ssse3"))) {
            DecodeBlockRowsSsse3<T::mode, T::transparent>(block, out, pitch);
        });
}

bool HaveSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

template <TextureKind Kind>
void Decompress(uint8_t* dst, const uint8_t* src, int width, int height, int depth) {
#ifdef TOVREL_DXT_SSSE3
    if (HaveSsse3()) {
        DecompressKindSsse3<Kind>(dst, src, width, height, depth);
        return;
    }
#endif
    DecompressKind<Kind>(dst, src, width, height, depth);
}

}  // namespace

uint16_t DecodeColor565(const uint8_t* src, uint8_t* dst) {
    const uint16_t v = LoadLE16(src);
    const Rgb c = Expand565(v);
    Store32(dst, PackRgba(c.r, c.g, c.b, 255));
    return v;
}

void DecodeColorBlock(uint8_t* dst, const uint8_t* src, bool allowTransparent) {
    if (allowTransparent)
        DecodeBlockRows<AlphaMode::Palette, true>(src, dst, 16);
    else
        DecodeBlockRows<AlphaMode::Palette, false>(src, dst, 16);
}

void DecodeExplicitAlphaBlock(uint8_t* dst, const uint8_t* src) {
    // Byte i: pixel 2i in the low nibble, pixel 2i + 1 in the high nibble.
    for (int i = 0; i < 8; ++i) {
        dst[(2 * i) * 4 + 3] = static_cast<uint8_t>((src[i] & 15) * 17);
        dst[(2 * i + 1) * 4 + 3] = static_cast<uint8_t>((src[i] >> 4) * 17);
    }
}

void DecodeInterpolatedAlphaBlock(uint8_t* dst, const uint8_t* src) {
    uint32_t pal[8];
    AlphaPalette(src, pal);
    uint64_t bits = AlphaIndices(src);
    for (int k = 0; k < 16; ++k, bits >>= 3)
        dst[k * 4 + 3] = static_cast<uint8_t>(pal[bits & 7] >> 24);
}

namespace {

// Both entry points: the kind's walk, with the processor's fastest code or the portable one.
template <bool Portable>
void DecompressAnyKind(uint8_t* dst, const uint8_t* src, int width, int height, int depth,
                       TextureKind kind) {
    if (width <= 0 || height <= 0 || depth <= 0) return;
    if (TextureBlockBytes(kind) != 0 && kind >= TextureKind::Bc4) {
        DecompressBcBlocks(dst, src, width, height, depth, kind);
        return;
    }
    const auto run = [&](auto kindConstant) {
        constexpr TextureKind K = decltype(kindConstant)::value;
        if constexpr (Portable) {
            DecompressKind<K>(dst, src, width, height, depth);
        } else {
            Decompress<K>(dst, src, width, height, depth);
        }
    };
    switch (kind) {
        case TextureKind::Dxt1:
            run(std::integral_constant<TextureKind, TextureKind::Dxt1>());
            break;
        case TextureKind::Dxt3:
            run(std::integral_constant<TextureKind, TextureKind::Dxt3>());
            break;
        case TextureKind::Dxt5:
            run(std::integral_constant<TextureKind, TextureKind::Dxt5>());
            break;
        default:
            run(std::integral_constant<TextureKind, TextureKind::Rgba8>());
            break;
    }
}

}  // namespace

void DecompressBlocks(uint8_t* dst, const uint8_t* src, int width, int height, int depth,
                      TextureKind kind) {
    DecompressAnyKind<false>(dst, src, width, height, depth, kind);
}

void DecompressBlocksPortable(uint8_t* dst, const uint8_t* src, int width, int height, int depth,
                              TextureKind kind) {
    DecompressAnyKind<true>(dst, src, width, height, depth, kind);
}
