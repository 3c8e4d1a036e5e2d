#include "images/Decompressbc.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// Pillow's decoder is the reference for whole pictures (tests/images/reference); these cases
// are worked by hand from the format descriptions.

namespace {

using Pixel = std::array<int, 4>;

Pixel At(const uint8_t* block, int index) {
    const uint8_t* p = block + index * 4;
    return {p[0], p[1], p[2], p[3]};
}

// 16 bytes from (value, bit count) fields, the first in the lowest bits.
std::array<uint8_t, 16> Pack(std::initializer_list<std::pair<uint32_t, int>> fields) {
    std::array<uint8_t, 16> out{};
    int pos = 0;
    for (const auto& f : fields)
        for (int b = 0; b < f.second; ++b, ++pos)
            if ((f.first >> b) & 1) out[pos / 8] |= static_cast<uint8_t>(1 << (pos % 8));
    return out;
}

TEST(HalfToUnorm8, ClampsAndFloorsValueTimes255) {
    struct Case {
        uint16_t half;
        int value;
    } cases[] = {
        {0x0000, 0},   {0x8000, 0},   {0xBC00, 0},    // zero, minus zero, -1
        {0x0001, 0},   {0x03FF, 0},                   // subnormals
        {0x3C00, 255}, {0x7BFF, 255}, {0x7C00, 255},  // 1, the largest, infinity
        {0x3800, 127},                                // 0.5 * 255 = 127.5
        {0x3A2F, 197},                                // 0.77295 * 255 = 197.1
        {0x3BFF, 254},                                // 0.99951 * 255 = 254.9
        {0x1C00, 0},                                  // 2^-8 * 255 < 1
        {0x1C10, 1},                                  // (1 + 16/1024) 2^-8 * 255 = 1.01
    };
    for (const Case& c : cases) EXPECT_EQ(HalfToUnorm8(c.half), c.value) << std::hex << c.half;
}

// Signed endpoints -128..127 show as 63..191: 127 + floor((v + 1) / 2).
TEST(DecodeBc4Block, SignedEndpointsAreMappedAndThenDecodedAsUnsigned) {
    struct Case {
        uint8_t a0, a1;
        bool isSigned;
        std::array<int, 8> palette;
    } cases[] = {
        {255, 0, false, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, false, {0, 255, 51, 102, 153, 204, 0, 255}},
        {0x7F, 0x80, true, {191, 63, 172, 154, 136, 117, 99, 81}},   // 127, -128
        {0x80, 0x7F, true, {63, 191, 88, 114, 139, 165, 0, 255}},    // -128, 127
        {0xFF, 0x00, true, {127, 127, 127, 127, 127, 127, 0, 255}},  // -1 and 0 both 127
        {0x02, 0x01, true, {128, 128, 128, 128, 128, 128, 0, 255}},  // 2 and 1 both 128
    };
    for (const auto& c : cases) {
        // Pixels 0 to 7 take indices 0 to 7.
        uint64_t indices = 0;
        for (int i = 0; i < 8; ++i) indices |= static_cast<uint64_t>(i) << (3 * i);
        uint8_t src[8] = {c.a0, c.a1};
        for (int i = 0; i < 6; ++i) src[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
        uint8_t dst[64];
        DecodeBc4Block(dst, 16, src, c.isSigned);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(At(dst, i), (Pixel{c.palette[i], c.palette[i], c.palette[i], 255}))
                << int(c.a0) << " " << int(c.a1) << " index " << i;
        uint8_t two[16];
        std::copy(src, src + 8, two);
        std::copy(src, src + 8, two + 8);
        DecodeBc5Block(dst, 16, two, c.isSigned);
        EXPECT_EQ(At(dst, 3), (Pixel{c.palette[3], c.palette[3], 0, 255}));
    }
}

TEST(DecodeBc7Block, ModesWorkedByHand) {
    uint8_t dst[64];
    // Mode 6: RGBA 7 bits + a P-bit per endpoint, 4-bit indices (3 for pixel 0).
    // Endpoint 0 = (10, 20, 30, 127) << 1 | 0, endpoint 1 = (100, 110, 120, 127) << 1 | 1.
    // Pixel 1 index 15 -> endpoint 1; pixel 2 index 8 (weight 34):
    //   red (30 * 20 + 34 * 201 + 32) >> 6 = 7466 >> 6 = 116, green 8746 >> 6 = 136,
    //   blue 10026 >> 6 = 156, alpha (30 * 254 + 34 * 255 + 32) >> 6 = 16322 >> 6 = 255.
    const auto mode6 = Pack({{1u << 6, 7},
                             {10, 7},
                             {100, 7},
                             {20, 7},
                             {110, 7},
                             {30, 7},
                             {120, 7},
                             {127, 7},
                             {127, 7},
                             {0, 1},
                             {1, 1},
                             {0, 3},
                             {15, 4},
                             {8, 4}});
    DecodeBc7Block(dst, 16, mode6.data());
    EXPECT_EQ(At(dst, 0), (Pixel{20, 40, 60, 254}));
    EXPECT_EQ(At(dst, 1), (Pixel{201, 221, 241, 255}));
    EXPECT_EQ(At(dst, 2), (Pixel{116, 136, 156, 255}));
    EXPECT_EQ(At(dst, 3), (Pixel{20, 40, 60, 254}));  // index 0

    // Mode 5: 7-bit colour and 8-bit alpha, rotation 1 swaps red and alpha. Colour endpoints
    // 0x7F and 0 expand by replication to 255 and 0; alpha endpoints 0x40 and 0x40.
    const auto mode5 = Pack({{1u << 5, 6},
                             {1, 2},  // rotation
                             {0x7F, 7},
                             {0, 7},
                             {0x7F, 7},
                             {0, 7},
                             {0x7F, 7},
                             {0, 7},
                             {0x40, 8},
                             {0x40, 8}});
    DecodeBc7Block(dst, 16, mode5.data());
    // Colour index 0 -> (255, 255, 255), alpha 0x40; then red and alpha swap.
    EXPECT_EQ(At(dst, 0), (Pixel{0x40, 255, 255, 255}));

    // Mode 8 does not exist (first byte 0): opaque black, as the reference decoder shows it.
    const std::array<uint8_t, 16> none{};
    DecodeBc7Block(dst, 16, none.data());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(At(dst, i), (Pixel{0, 0, 0, 255}));
}

TEST(DecodeBc6hBlock, RawEndpointsAndReservedModes) {
    uint8_t dst[64];
    // Mode 3 (bits 00011): 10-bit endpoints as they are. Red 480 unquantizes to
    // ((480 << 15) + 0x4000) >> 9 = 30752, times 31/64 is half 0x3A2F = 0.773 -> 197.
    // Green 0 -> 0; blue 1023 -> 0xFFFF -> half 0x7BFF -> 255.
    const auto mode3 = Pack({{3, 5}, {480, 10}, {0, 10}, {1023, 10}, {0, 10}, {0, 10}, {0, 10}});
    for (bool isSigned : {false, true}) {
        DecodeBc6hBlock(dst, 16, mode3.data(), isSigned);
        if (!isSigned) {
            EXPECT_EQ(At(dst, 0), (Pixel{197, 0, 255, 255}));
        } else {
            // Signed: 480 is positive, ((480 << 15) + 0x4000) >> 9 = 30752, times 31/32 is
            // half 0x745E (> 1) -> 255; 1023 is -1 -> negative -> 0.
            EXPECT_EQ(At(dst, 0), (Pixel{255, 0, 0, 255}));
        }
    }
    for (uint8_t reserved : {19, 23, 27, 31}) {
        std::array<uint8_t, 16> block{};
        block.fill(0xA5);
        block[0] = static_cast<uint8_t>((0xA0 & ~31) | reserved);
        DecodeBc6hBlock(dst, 16, block.data(), false);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(At(dst, i), (Pixel{0, 0, 0, 255}));
    }
}

// Whole pictures: edge blocks keep only the pixels inside, and nothing past the last block
// is read (the source is a heap block of exactly the blocks' size for ASan).
TEST(DecompressBcBlocks, OddSizesWriteOnlyThePicture) {
    for (TextureKind kind :
         {TextureKind::Bc4, TextureKind::Bc5s, TextureKind::Bc6h, TextureKind::Bc7}) {
        const int w = 6, h = 5;
        const size_t blocks = 2 * 2, bytes = blocks * TextureBlockBytes(kind);
        std::unique_ptr<uint8_t[]> src(new uint8_t[bytes]);
        for (size_t i = 0; i < bytes; ++i) src[i] = static_cast<uint8_t>(i * 37 + 11);
        std::vector<uint8_t> dst(w * h * 4 + 16, 0xEE);
        DecompressBcBlocks(dst.data(), src.get(), w, h, 1, kind);
        for (size_t i = w * h * 4; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xEE) << i;
        // Pixel (5, 4) is pixel (1, 0) of the last block.
        uint8_t scratch[64];
        const uint8_t* last = src.get() + 3 * TextureBlockBytes(kind);
        if (kind == TextureKind::Bc4) DecodeBc4Block(scratch, 16, last, false);
        if (kind == TextureKind::Bc5s) DecodeBc5Block(scratch, 16, last, true);
        if (kind == TextureKind::Bc6h) DecodeBc6hBlock(scratch, 16, last, false);
        if (kind == TextureKind::Bc7) DecodeBc7Block(scratch, 16, last);
        EXPECT_EQ(At(dst.data(), 4 * w + 5), At(scratch, 1)) << TextureKindName(kind);
    }
}

}  // namespace
