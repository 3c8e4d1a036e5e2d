/*
 * Checks the DXT texture decoders against pixel values worked out by hand, then checks whole
 * pictures against a simple block-by-block reference. The first tests feed single hand-packed
 * blocks to the colour and alpha decoders and read pixels back as R, G, B, A. The later ones run
 * whole pictures through DecompressBlocks and compare them with blocks decoded one at a time by
 * the portable routine and cropped to the picture. Buffers are often pre-filled with a marker
 * byte, so a byte that is skipped or wrongly written shows up.
 */
#include "images/Decompressdxt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;

// Widening the bytes to int makes a failed comparison print numbers instead of characters. The
// index counts pixels, not bytes, and nothing checks it against the buffer size.
Pixel At(const uint8_t* block, int index) {
    const uint8_t* p = block + index * 4;
    return {p[0], p[1], p[2], p[3]};
}

// An 8-byte colour block: two 5:6:5 colours and one index byte per row.
std::array<uint8_t, 8> ColourBlock(uint16_t c0, uint16_t c1, std::array<uint8_t, 4> rows) {
    // Colours are stored low byte first, so 0xF800 becomes 00 F8. Within a row byte the lowest two
    // bits belong to column 0.
    return {static_cast<uint8_t>(c0),
            static_cast<uint8_t>(c0 >> 8),
            static_cast<uint8_t>(c1),
            static_cast<uint8_t>(c1 >> 8),
            rows[0],
            rows[1],
            rows[2],
            rows[3]};
}

// Row byte with indices 0, 1, 2, 3 in columns 0 to 3.
constexpr uint8_t kIndices0123 = 0 | (1 << 2) | (2 << 4) | (3 << 6);

// Each channel is shifted up and its top bits fill the gap. In 0x8410 red is 16, giving 16 * 8 +
// 16 / 4 = 132, and green is 32, giving 32 * 4 + 32 / 16 = 130.
TEST(DecodeColor565, ExpandsByBitReplication) {
    struct Case {
        uint16_t value;
        Pixel rgba;
    };
    const Case cases[] = {
        {0x0000, {0, 0, 0, 255}},   {0xFFFF, {255, 255, 255, 255}}, {0xF800, {255, 0, 0, 255}},
        {0x07E0, {0, 255, 0, 255}}, {0x001F, {0, 0, 255, 255}},     {0x0800, {8, 0, 0, 255}},
        {0x0020, {0, 4, 0, 255}},   {0x8410, {132, 130, 132, 255}},
    };
    for (const Case& c : cases) {
        const uint8_t src[2] = {static_cast<uint8_t>(c.value), static_cast<uint8_t>(c.value >> 8)};
        uint8_t dst[4] = {};
        // The return value is the packed colour itself, not a status.
        EXPECT_EQ(DecodeColor565(src, dst), c.value);
        EXPECT_EQ(At(dst, 0), c.rgba) << std::hex << c.value;
    }
}

// 0xF800 is greater than 0x001F, so the block is in four-colour mode whatever the flag says. Index
// 2 is two thirds of the first colour plus one third of the second: red 510 / 3 = 170, blue 255 /
// 3 = 85. Index 3 swaps the weights.
TEST(DecodeColorBlock, FourColourModeInterpolatesThirds) {
    const auto block = ColourBlock(0xF800, 0x001F, {kIndices0123, 0, 0, 0xFF});
    for (bool allowTransparent : {false, true}) {
        uint8_t dst[64];
        DecodeColorBlock(dst, block.data(), allowTransparent);
        EXPECT_EQ(At(dst, 0), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(At(dst, 1), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(At(dst, 2), (Pixel{170, 0, 85, 255}));
        EXPECT_EQ(At(dst, 3), (Pixel{85, 0, 170, 255}));
        EXPECT_EQ(At(dst, 4), (Pixel{255, 0, 0, 255}));    // row 1, index 0
        EXPECT_EQ(At(dst, 15), (Pixel{85, 0, 170, 255}));  // row 3, index 3
    }
}

TEST(DecodeColorBlock, EqualColoursUseThreeColourModeOnlyWhenAllowed) {
    const uint16_t colour = 0x8410;  // (132, 130, 132)
    // Row 2 is 0xFF, index 3 in each column, and row 3 is 0xAA, index 2 in each column. That
    // separates the transparent entry from the averaged one, which equals the colour itself here.
    const auto block = ColourBlock(colour, colour, {kIndices0123, kIndices0123, 0xFF, 0xAA});
    uint8_t dst[64];
    DecodeColorBlock(dst, block.data(), true);
    EXPECT_EQ(At(dst, 2), (Pixel{132, 130, 132, 255}));
    EXPECT_EQ(At(dst, 3), (Pixel{0, 0, 0, 0}));
    for (int i = 8; i < 12; ++i) EXPECT_EQ(At(dst, i), (Pixel{0, 0, 0, 0}));
    for (int i = 12; i < 16; ++i) EXPECT_EQ(At(dst, i), (Pixel{132, 130, 132, 255}));

    // The same buffer is reused: pixel 3 was transparent after the first call, so it must now be
    // rewritten as an opaque colour.
    DecodeColorBlock(dst, block.data(), false);
    EXPECT_EQ(At(dst, 3), (Pixel{132, 130, 132, 255}));
}

TEST(DecodeColorBlock, ThreeColourModeAveragesWhenFirstIsSmaller) {
    const auto block = ColourBlock(0x001F, 0xF800, {kIndices0123, 0, 0, 0});
    uint8_t dst[64];
    DecodeColorBlock(dst, block.data(), true);
    // The average is (255 + 0) / 2, cut down to 127 rather than rounded up.
    EXPECT_EQ(At(dst, 2), (Pixel{127, 0, 127, 255}));
    EXPECT_EQ(At(dst, 3), (Pixel{0, 0, 0, 0}));
}

TEST(DecodeExplicitAlphaBlock, NibblesTimesSeventeenLowNibbleFirst) {
    // Byte 0x12 covers two pixels: the low nibble comes first as 2 * 17 = 34, then the high one as
    // 1 * 17 = 17.
    const uint8_t alpha[8] = {0xF0, 0x08, 0x00, 0xFF, 0x12, 0x34, 0x56, 0x78};
    uint8_t dst[64];
    // The marker shows that the alpha decoder leaves the three colour bytes of each pixel alone.
    std::memset(dst, 0xAB, sizeof dst);
    DecodeExplicitAlphaBlock(dst, alpha);
    const int expected[16] = {0, 255, 136, 0, 0, 0, 255, 255, 34, 17, 68, 51, 102, 85, 136, 119};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(dst[i * 4 + 3], expected[i]) << "pixel " << i;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(dst[i * 4 + c], 0xAB) << "colour byte written";
    }
}

// Interpolated alpha block whose pixel k has index k % 8.
std::array<uint8_t, 8> AlphaBlock(uint8_t a0, uint8_t a1) {
    uint64_t bits = 0;
    // The cast has to come before the shift, because the last index moves up by 45 bits, more than
    // an int holds. Indices may straddle bytes: pixel 2 takes bits 6 to 8.
    for (int k = 0; k < 16; ++k) bits |= static_cast<uint64_t>(k % 8) << (3 * k);
    std::array<uint8_t, 8> block = {a0, a1};
    for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
    return block;
}

// With a0 > a1 the six middle entries step by sevenths and are cut down: for 200 and 10, index 2
// is (6 * 200 + 10) / 7 = 172. Otherwise four entries step by fifths and indices 6 and 7 are fixed
// at 0 and 255; equal endpoints take this second path.
TEST(DecodeInterpolatedAlphaBlock, BothPaletteModes) {
    struct Case {
        uint8_t a0, a1;
        std::array<int, 8> palette;
    };
    const Case cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {200, 10, {200, 10, 172, 145, 118, 91, 64, 37}},
    };
    for (const Case& c : cases) {
        const auto block = AlphaBlock(c.a0, c.a1);
        uint8_t dst[64];
        std::memset(dst, 0xAB, sizeof dst);
        DecodeInterpolatedAlphaBlock(dst, block.data());
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(dst[k * 4 + 3], c.palette[k % 8])
                << int(c.a0) << "/" << int(c.a1) << " pixel " << k;
            EXPECT_EQ(dst[k * 4], 0xAB);
        }
    }
}

TEST(DecompressBlocks, Dxt3AndDxt5AlwaysUseFourColourMode) {
    // colour 0 < colour 1 would be three-colour mode in DXT1.
    const auto colour = ColourBlock(0x001F, 0xF800, {kIndices0123, 0, 0, 0});
    // Alpha fills the first 8 bytes and colour the last 8. Zero initialisation matters for dxt5,
    // whose index bytes are not set later.
    std::array<uint8_t, 16> dxt3{}, dxt5{};
    std::memset(dxt3.data(), 0x88, 8);  // alpha 136 everywhere
    dxt5[0] = dxt5[1] = 77;             // a0 == a1, indices 0: alpha 77
    std::memcpy(dxt3.data() + 8, colour.data(), 8);
    std::memcpy(dxt5.data() + 8, colour.data(), 8);

    uint8_t dst[64];
    DecompressBlocks(dst, dxt3.data(), 4, 4, 1, TextureKind::Dxt3);
    EXPECT_EQ(At(dst, 2), (Pixel{85, 0, 170, 136}));
    EXPECT_EQ(At(dst, 3), (Pixel{170, 0, 85, 136}));
    DecompressBlocks(dst, dxt5.data(), 4, 4, 1, TextureKind::Dxt5);
    EXPECT_EQ(At(dst, 2), (Pixel{85, 0, 170, 77}));
    EXPECT_EQ(At(dst, 3), (Pixel{170, 0, 85, 77}));
    // The same colour block read as DXT1 makes index 3 transparent, which proves that the kind,
    // not the data, made the difference above.
    DecompressBlocks(dst, colour.data(), 4, 4, 1, TextureKind::Dxt1);
    EXPECT_EQ(At(dst, 3), (Pixel{0, 0, 0, 0}));
}

// One 4 x 4 block alone, by the portable code.
void DecodeOneBlock(uint8_t* dst, const uint8_t* src, TextureKind kind) {
    DecompressBlocksPortable(dst, src, 4, 4, 1, kind);
}

// The plain rule: decode each block into scratch and copy the pixels inside the picture.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& src, int w, int h, int d,
                               TextureKind kind) {
    const size_t blockSize = kind == TextureKind::Dxt1 ? 8 : 16;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * d * 4);
    const uint8_t* s = src.data();
    // Blocks follow one another row by row within a slice, and slices are never joined into one
    // block. The source advances by a full block even where the picture covers only part of it.
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; y += 4)
            for (int x = 0; x < w; x += 4, s += blockSize) {
                uint8_t block[64];
                DecodeOneBlock(block, s, kind);
                // Without the bounds test, columns past the right edge would land in the next row.
                // At width 6 the second block starts at x = 4 and only its columns 0 and 1 are
                // kept.
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        if (x + c < w && y + r < h)
                            std::memcpy(
                                &out[((static_cast<size_t>(z) * h + y + r) * w + x + c) * 4],
                                block + (r * 4 + c) * 4, 4);
            }
    return out;
}

TEST(DecompressBlocks, SixByFiveKeepsOnlyPixelsInsideThePicture) {
    // Four DXT1 blocks of different colours; column c of row r has index (r + c) % 4.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::vector<uint8_t> src(4 * 8);
    for (int b = 0; b < 4; ++b) {
        const uint16_t c = colours[b];
        uint8_t rows[4];
        for (int r = 0; r < 4; ++r) {
            rows[r] = 0;
            for (int col = 0; col < 4; ++col)
                rows[r] |= static_cast<uint8_t>(((r + col) % 4) << (2 * col));
        }
        // A second colour of 0 is below all four first colours, so each block is in four-colour
        // mode and its four indices give four different pixels.
        const auto block = ColourBlock(c, 0x0000, {rows[0], rows[1], rows[2], rows[3]});
        std::memcpy(&src[b * 8], block.data(), 8);
    }
    // The 16 extra bytes are a guard that must keep the marker value.
    std::vector<uint8_t> dst(6 * 5 * 4 + 16, 0xEE);
    DecompressBlocks(dst.data(), src.data(), 6, 5, 1, TextureKind::Dxt1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            uint8_t block[64];
            // Two blocks make a row of blocks. Pixel (5, 4) is in block 1 * 2 + 1 = 3, at row 0,
            // column 1 of it.
            DecodeOneBlock(block, src.data() + ((y / 4) * 2 + x / 4) * 8, TextureKind::Dxt1);
            EXPECT_EQ(At(dst.data(), y * 6 + x), At(block, (y % 4) * 4 + x % 4)) << x << "," << y;
        }
    for (size_t i = 6 * 5 * 4; i < dst.size(); ++i)
        EXPECT_EQ(dst[i], 0xEE) << "wrote past the picture";
}

TEST(DecompressBlocks, MatchesBlockByBlockDecodingForEverySizeAndKind) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const int sizes[][3] = {{1, 1, 1},  {4, 4, 1},  {6, 5, 1}, {13, 7, 1}, {16, 16, 1},
                            {33, 9, 1}, {8, 12, 3}, {5, 4, 2}, {64, 3, 1}};
    for (TextureKind kind : {TextureKind::Dxt1, TextureKind::Dxt3, TextureKind::Dxt5}) {
        const size_t blockSize = kind == TextureKind::Dxt1 ? 8 : 16;
        for (const auto& s : sizes) {
            const int w = s[0], h = s[1], d = s[2];
            // Partial blocks count as whole ones: 13 x 7 needs 4 * 2 = 8 blocks per slice.
            std::vector<uint8_t> src(static_cast<size_t>((w + 3) / 4) * ((h + 3) / 4) * d *
                                     blockSize);
            for (auto& b : src) b = static_cast<uint8_t>(random());
            const std::vector<uint8_t> expected = Reference(src, w, h, d, kind);
            std::vector<uint8_t> dst(static_cast<size_t>(w) * h * d * 4, 0xEE);
            DecompressBlocks(dst.data(), src.data(), w, h, d, kind);
            EXPECT_EQ(dst, expected)
                << "kind " << static_cast<int>(kind) << " " << w << "x" << h << "x" << d;
            // Refilling keeps a correct result of the first decoder from hiding pixels the
            // portable one fails to write.
            std::fill(dst.begin(), dst.end(), 0xEE);
            DecompressBlocksPortable(dst.data(), src.data(), w, h, d, kind);
            EXPECT_EQ(dst, expected)
                << "portable, kind " << static_cast<int>(kind) << " " << w << "x" << h << "x" << d;
        }
    }
}

}  // namespace
