#include "images/Bitmaphelpers.h"

#include <gtest/gtest.h>
#include <lodepng.h>
#include <spng.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/Imagefixtures.h"

using namespace fixtures;

namespace {

// The second decoder: libspng to 8-bit RGBA with tRNS applied.
bool SpngDecode(const std::vector<uint8_t>& png, std::vector<uint8_t>& rgba, uint32_t& w,
                uint32_t& h) {
    spng_ctx* ctx = spng_ctx_new(0);
    bool ok = ctx && spng_set_png_buffer(ctx, png.data(), png.size()) == 0;
    spng_ihdr ihdr{};
    size_t size = 0;
    ok = ok && spng_get_ihdr(ctx, &ihdr) == 0 &&
         spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        rgba.resize(size);
        ok = spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
        w = ihdr.width;
        h = ihdr.height;
    }
    spng_ctx_free(ctx);
    return ok;
}

struct PngCase {
    LodePNGColorType type;
    unsigned depth;
    bool interlaced;
    bool transparency;
};

std::string Name(const PngCase& c) {
    static const char* types[] = {"grey", "?", "rgb", "palette", "greyalpha", "?", "rgba"};
    return std::string(types[c.type]) + std::to_string(c.depth) + (c.interlaced ? "_adam7" : "") +
           (c.transparency ? "_trns" : "");
}

// Keeps the test list readable: a case prints as its name, not as raw bytes.
void PrintTo(const PngCase& c, std::ostream* os) {
    *os << Name(c);
}

const PngCase kPngCases[] = {
    {LCT_GREY, 1, false, false},        {LCT_GREY, 2, false, false},
    {LCT_GREY, 4, false, false},        {LCT_GREY, 8, false, false},
    {LCT_GREY, 16, false, false},       {LCT_GREY, 8, false, true},
    {LCT_GREY, 4, true, false},         {LCT_RGB, 8, false, false},
    {LCT_RGB, 16, false, false},        {LCT_RGB, 8, false, true},
    {LCT_RGB, 8, true, false},          {LCT_PALETTE, 1, false, false},
    {LCT_PALETTE, 2, false, false},     {LCT_PALETTE, 4, false, false},
    {LCT_PALETTE, 8, false, false},     {LCT_PALETTE, 8, false, true},
    {LCT_PALETTE, 2, true, true},       {LCT_GREY_ALPHA, 8, false, false},
    {LCT_GREY_ALPHA, 16, false, false}, {LCT_RGBA, 8, false, false},
    {LCT_RGBA, 16, false, false},       {LCT_RGBA, 16, true, false},
};

class PngDecode : public testing::TestWithParam<PngCase> {};

TEST_P(PngDecode, MatchesTheSecondDecoderInBgra) {
    const PngCase& c = GetParam();
    const int w = 37, h = 23;  // odd sizes: partial bytes at row ends, short Adam7 passes
    const std::vector<uint8_t> png =
        MakePng(w, h, Pattern::Shapes, c.type, c.depth, c.interlaced, c.transparency);
    ASSERT_FALSE(png.empty());
    std::vector<uint8_t> reference;
    uint32_t rw = 0, rh = 0;
    ASSERT_TRUE(SpngDecode(png, reference, rw, rh));
    ASSERT_EQ(rw, uint32_t{w});

    auto bitmap = DecodePngToBitmap(png);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->Width(), w);
    ASSERT_EQ(bitmap->Height(), h);
    EXPECT_EQ(bitmap->Format(), PixelFormat::pf32bit);
    bool anyTransparent = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = bitmap->ScanLine(y) + x * 4;
            const uint8_t* r = &reference[(y * w + x) * 4];
            ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}),
                      (std::array<int, 4>{r[2], r[1], r[0], r[3]}))
                << x << "," << y;
            anyTransparent |= p[3] != 255;
        }
    const bool hasAlpha = c.transparency || c.type == LCT_GREY_ALPHA || c.type == LCT_RGBA;
    EXPECT_EQ(anyTransparent, hasAlpha) << "opaque exactly where the PNG has no transparency";
}

INSTANTIATE_TEST_SUITE_P(EveryColourTypeAndDepth, PngDecode, testing::ValuesIn(kPngCases),
                         [](const testing::TestParamInfo<PngCase>& item) {
                             return Name(item.param);
                         });

// A real PNG whose IHDR then says width x height (the CRC made right again).
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height, LodePNGColorType type = LCT_RGBA,
                                 unsigned depth = 8) {
    std::vector<uint8_t> png = MakePng(8, 8, Pattern::Checker, type, depth);
    uint8_t* ihdr = png.data() + 8;  // length, "IHDR", 13 bytes of data, CRC
    for (int i = 0; i < 4; ++i) {
        ihdr[8 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        ihdr[12 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    lodepng_chunk_generate_crc(ihdr);
    return png;
}

TEST(DecodePngToBitmap, RefusesWhatIsNoGoodPng) {
    std::vector<uint8_t> damaged = MakePng(64, 64, Pattern::Noise, LCT_RGB, 8);
    for (size_t i = damaged.size() / 2; i < damaged.size(); i += 5) damaged[i] ^= 0x55;
    std::vector<uint8_t> cut = MakePng(64, 64, Pattern::Noise);
    cut.resize(cut.size() - 20);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"signature only", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}},
        {"damaged data", damaged},
        {"cut short", cut},
        {"width 16385", PngClaiming(16385, 1)},
        {"height 16385", PngClaiming(1, 16385)},
        {"just over 256 MiB of RGBA", PngClaiming(8192, 8193)},
        // Legal size, but 8 bytes of image data cannot inflate to the 16 MB it announces.
        {"more pixels than the data can hold", PngClaiming(2048, 2048)},
    };
    for (const Case& c : cases) EXPECT_FALSE(DecodePngToBitmap(c.bytes)) << c.name;
    EXPECT_TRUE(DecodePngToBitmap(PngClaiming(8, 8))) << "the patched header itself is sound";
}

TEST(DecodePngToBitmap, CompressedTextLargerThanThePixelsDecodes) {
    // zTXt and iTXt go through the same inflate step as the image data, with their own limit.
    lodepng::State state;
    state.encoder.text_compression = 1;
    std::string text(20000, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
    lodepng_add_text(&state.info_png, "Comment", text.c_str());
    lodepng_add_itext(&state.info_png, "Title", "en", "Title", text.c_str());
    std::vector<uint8_t> png;
    ASSERT_EQ(lodepng::encode(png, MakeRgba(2, 2, Pattern::Checker), 2, 2, state), 0u);
    auto bitmap = DecodePngToBitmap(png);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), 2);
}

Bitmap Numbered(int w, int h, PixelFormat format = PixelFormat::pf32bit) {
    Bitmap b;
    b.SetSize(w, h, format);
    // Each pixel holds its column and row: bytes x, y, x ^ y, 255 - x.
    if (format == PixelFormat::pf32bit)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = b.ScanLine(y) + x * 4;
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x ^ y);
                p[3] = static_cast<uint8_t>(255 - x);
            }
    return b;
}

// Source column and row that destination pixel (x, y) came from.
std::pair<int, int> SourceOf(const Bitmap& b, int x, int y) {
    const uint8_t* p = b.ScanLine(y) + x * 4;
    EXPECT_EQ(p[2], p[0] ^ p[1]);
    EXPECT_EQ(p[3], 255 - p[0]);
    return {p[0], p[1]};
}

TEST(ScaleBitmap, NearestNeighbourStretchesToExactlyTheSize) {
    struct Case {
        int sw, sh, dw, dh;
        int (*column)(int x);
        int (*row)(int y);
    };
    const Case cases[] = {
        {256, 128, 128, 128, [](int x) { return 2 * x; }, [](int y) { return y; }},
        {64, 64, 128, 128, [](int x) { return x / 2; }, [](int y) { return y / 2; }},
        {3, 1, 128, 128, [](int x) { return x <= 42   ? 0
                                            : x <= 85 ? 1
                                                      : 2; },
         [](int) { return 0; }},
        {256, 64, 16, 16, [](int x) { return 16 * x; }, [](int y) { return 4 * y; }},
        {5, 5, 5, 5, [](int x) { return x; }, [](int y) { return y; }},
    };
    for (const Case& c : cases) {
        const Bitmap src = Numbered(c.sw, c.sh);
        Bitmap dst;
        ASSERT_TRUE(ScaleBitmap(src, dst, c.dw, c.dh));
        ASSERT_EQ(dst.Width(), c.dw);
        ASSERT_EQ(dst.Height(), c.dh);
        EXPECT_EQ(dst.Format(), PixelFormat::pf32bit);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                ASSERT_EQ(SourceOf(dst, x, y), std::make_pair(c.column(x), c.row(y)))
                    << c.sw << "x" << c.sh << " -> " << x << "," << y;
    }
}

TEST(ScaleBitmap, RefusesOtherFormatsAndLeavesTheDestinationAlone) {
    Bitmap dst;
    EXPECT_FALSE(ScaleBitmap(Numbered(8, 8, PixelFormat::pf24bit), dst, 4, 4));
    EXPECT_TRUE(dst.Empty());

    Bitmap kept = Numbered(3, 3);
    EXPECT_TRUE(ScaleBitmap(Numbered(8, 8), kept, 0, 5));
    EXPECT_TRUE(ScaleBitmap(Numbered(8, 8), kept, 5, -1));
    EXPECT_EQ(kept.Width(), 3);
    EXPECT_EQ(SourceOf(kept, 2, 2), std::make_pair(2, 2));
}

TEST(ScaleBitmap, EmptySourceAndScalingInPlace) {
    Bitmap empty, dst;
    ASSERT_TRUE(ScaleBitmap(empty, dst, 16, 16));
    ASSERT_EQ(dst.Width(), 16);
    for (int i = 0; i < 16 * 16 * 4; ++i) ASSERT_EQ(dst.Bits()[i], 0);

    Bitmap self = Numbered(64, 32);
    ASSERT_TRUE(ScaleBitmap(self, self, 16, 16));
    EXPECT_EQ(self.Width(), 16);
    EXPECT_EQ(SourceOf(self, 15, 15), std::make_pair(60, 30));
}

TEST(Clamp, BoundsOnBothSides) {
    EXPECT_EQ(Clamp(-1, 0, 10), 0);
    EXPECT_EQ(Clamp(11, 0, 10), 10);
    EXPECT_EQ(Clamp(5, 0, 10), 5);
    EXPECT_EQ(Clamp(0, 0, 0), 0);
    EXPECT_EQ(Clamp(3, 5, 1), 5) << "low is checked first";
}

}  // namespace

namespace {

Bitmap WithAlpha(int width, int height, std::vector<std::pair<int, uint8_t>> alphas) {
    Bitmap b;
    EXPECT_TRUE(b.SetSize(width, height));
    for (int i = 0; i < width * height; ++i) b.Bits()[i * 4 + 1] = static_cast<uint8_t>(i);
    for (const auto& a : alphas) b.Bits()[a.first * 4 + 3] = a.second;
    return b;
}

}  // namespace

TEST(PicturesWithoutAlpha, AllZeroAlphaBecomesOpaqueAnyOtherAlphaIsKept) {
    struct Case {
        const char* name;
        Bitmap bitmap;
        bool noAlpha;
    } cases[] = {
        {"all zero", WithAlpha(300, 5, {}), true},
        {"one pixel", WithAlpha(1, 1, {}), true},
        {"last pixel of many has alpha 1", WithAlpha(300, 5, {{1499, 1}}), false},
        {"first pixel has alpha 255", WithAlpha(300, 5, {{0, 255}}), false},
        {"a pixel past the first run", WithAlpha(1000, 1, {{600, 3}}), false},
        {"empty", Bitmap(), false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(HasNoAlpha(c.bitmap), c.noAlpha) << c.name;
        const Bitmap before = c.bitmap;
        EXPECT_EQ(MakeOpaqueWithoutAlpha(c.bitmap), c.noAlpha) << c.name;
        for (int i = 0; i < c.bitmap.Width() * c.bitmap.Height(); ++i) {
            const uint8_t* p = c.bitmap.Bits() + i * 4;
            const uint8_t* q = before.Bits() + i * 4;
            ASSERT_EQ(p[3], c.noAlpha ? 255 : q[3]) << c.name << " pixel " << i;
            ASSERT_EQ(0, std::memcmp(p, q, 3)) << c.name << " colour of pixel " << i;
        }
    }
    Bitmap rgb;
    ASSERT_TRUE(rgb.SetSize(4, 4, PixelFormat::pf24bit));
    EXPECT_FALSE(HasNoAlpha(rgb));
    EXPECT_FALSE(MakeOpaqueWithoutAlpha(rgb));
}
