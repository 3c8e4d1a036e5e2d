#include "images/Ddsimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/Imagefixtures.h"

using namespace fixtures;
using twImageFiles::DDSImage;

namespace {

bool Load(DDSImage& image, const std::vector<uint8_t>& file) {
    // A heap copy of exactly the file's size, so that a read past it is caught by ASan.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size()]);
    std::memcpy(exact.get(), file.data(), file.size());
    return image.LoadFromMemory(exact.get(), file.size());
}

int ChainLength(const DDSImage& image) {
    int n = 0;
    for (const DDSImage* i = &image; i; i = i->GetNext()) ++n;
    return n;
}

struct ParseCase {
    const char* name;
    DdsSpec spec;
    TextureKind kind;
    int channels;
    int images;
    uint32_t dataSize;  // per image, as kept (masked pixels become 4 bytes)
    bool cube, array, srgb;
    int mipCount;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

DdsSpec Cube(DdsSpec s, uint32_t caps2) {
    s.caps2 = caps2;
    return s;
}
DdsSpec Dx10Cube(DdsSpec s, uint32_t arraySize) {
    s.miscFlag = 4;
    s.arraySize = arraySize;
    return s;
}
DdsSpec Mips(DdsSpec s, uint32_t mips) {
    s.mipMapCount = mips;
    return s;
}
DdsSpec Deep(DdsSpec s, uint32_t depth) {
    s.depth = depth;
    return s;
}

DdsSpec FourCcSpec(const char (&code)[5], uint32_t width, uint32_t height) {
    DdsSpec s = DxtSpec(TextureKind::Dxt1, width, height);
    s.fourCC = FourCC(code);
    return s;
}

const ParseCase kParseCases[] = {
    {"dxt1 64x64, 7 levels", DxtSpec(TextureKind::Dxt1, 64, 64, 7), TextureKind::Dxt1, 3, 1,
     2048 + 512 + 128 + 32 + 8 + 8 + 8, false, false, false, 7},
    {"dxt3 16x8", DxtSpec(TextureKind::Dxt3, 16, 8), TextureKind::Dxt3, 4, 1, 8 * 16, false, false,
     false, 1},
    {"dxt5 10x6 odd size", DxtSpec(TextureKind::Dxt5, 10, 6), TextureKind::Dxt5, 4, 1, 6 * 16,
     false, false, false, 1},
    {"mip count 0 counts as 1", Mips(DxtSpec(TextureKind::Dxt1, 8, 8), 0), TextureKind::Dxt1, 3, 1,
     32, false, false, false, 1},
    {"dxt5 cube 0xFE00", Cube(DxtSpec(TextureKind::Dxt5, 8, 8), 0xFE00), TextureKind::Dxt5, 4, 6,
     64, true, false, false, 1},
    {"one face bit is a cube", Cube(DxtSpec(TextureKind::Dxt1, 8, 8), 0x0400), TextureKind::Dxt1, 3,
     6, 32, true, false, false, 1},
    {"rgb565", MaskedSpec(16, 0xF800, 0x07E0, 0x001F, 0, 8, 8), TextureKind::Rgba8, 4, 1, 256,
     false, false, false, 1},
    {"rgb888 with 2 levels", MaskedSpec(24, 0xFF0000, 0xFF00, 0xFF, 0, 8, 8, 2), TextureKind::Rgba8,
     4, 1, (64 + 16) * 4, false, false, false, 2},
    {"argb8888", MaskedSpec(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 8, 8), TextureKind::Rgba8, 4, 1,
     256, false, false, false, 1},
    {"volume dxt1 depth 3", Deep(DxtSpec(TextureKind::Dxt1, 8, 8, 2), 3), TextureKind::Dxt1, 3, 1,
     3 * 32 + 1 * 8, false, false, false, 2},
    {"dx10 28", Dx10Spec(28, 8, 8), TextureKind::Rgba8, 4, 1, 256, false, false, false, 1},
    {"dx10 71", Dx10Spec(71, 8, 8), TextureKind::Dxt1, 3, 1, 32, false, false, false, 1},
    {"dx10 72 srgb", Dx10Spec(72, 8, 8), TextureKind::Dxt1, 3, 1, 32, false, false, true, 1},
    {"dx10 74", Dx10Spec(74, 8, 8), TextureKind::Dxt3, 4, 1, 64, false, false, false, 1},
    {"dx10 75 srgb", Dx10Spec(75, 8, 8), TextureKind::Dxt3, 4, 1, 64, false, false, true, 1},
    {"dx10 77", Dx10Spec(77, 8, 8), TextureKind::Dxt5, 4, 1, 64, false, false, false, 1},
    {"dx10 78 srgb", Dx10Spec(78, 8, 8), TextureKind::Dxt5, 4, 1, 64, false, false, true, 1},
    {"dx10 array of 3", Dx10Spec(71, 8, 8, 3), TextureKind::Dxt1, 3, 3, 32, false, true, false, 1},
    {"dx10 array of 1 is no array", Dx10Spec(71, 8, 8, 1), TextureKind::Dxt1, 3, 1, 32, false,
     false, false, 1},
    {"ATI1 is BC4", FourCcSpec("ATI1", 8, 8), TextureKind::Bc4, 1, 1, 32, false, false, false, 1},
    {"BC4U", FourCcSpec("BC4U", 8, 8), TextureKind::Bc4, 1, 1, 32, false, false, false, 1},
    {"BC4S", FourCcSpec("BC4S", 8, 8), TextureKind::Bc4s, 1, 1, 32, false, false, false, 1},
    {"ATI2 is BC5", FourCcSpec("ATI2", 8, 8), TextureKind::Bc5, 2, 1, 64, false, false, false, 1},
    {"BC5U", FourCcSpec("BC5U", 8, 8), TextureKind::Bc5, 2, 1, 64, false, false, false, 1},
    {"BC5S", FourCcSpec("BC5S", 8, 8), TextureKind::Bc5s, 2, 1, 64, false, false, false, 1},
    {"dx10 80 bc4", Dx10Spec(80, 8, 8), TextureKind::Bc4, 1, 1, 32, false, false, false, 1},
    {"dx10 81 bc4 signed", Dx10Spec(81, 8, 8), TextureKind::Bc4s, 1, 1, 32, false, false, false, 1},
    {"dx10 83 bc5", Dx10Spec(83, 8, 8), TextureKind::Bc5, 2, 1, 64, false, false, false, 1},
    {"dx10 84 bc5 signed", Dx10Spec(84, 8, 8), TextureKind::Bc5s, 2, 1, 64, false, false, false, 1},
    {"dx10 95 bc6h", Dx10Spec(95, 8, 8), TextureKind::Bc6h, 3, 1, 64, false, false, false, 1},
    {"dx10 96 bc6h signed", Dx10Spec(96, 8, 8), TextureKind::Bc6hs, 3, 1, 64, false, false, false,
     1},
    {"dx10 98 bc7, 2 levels", Mips(Dx10Spec(98, 8, 8), 2), TextureKind::Bc7, 4, 1, 64 + 16, false,
     false, false, 2},
    {"dx10 99 bc7 srgb", Dx10Spec(99, 8, 8), TextureKind::Bc7, 4, 1, 64, false, false, true, 1},
    {"dx10 bc7 array of 2", Dx10Spec(98, 8, 8, 2), TextureKind::Bc7, 4, 2, 64, false, true, false,
     1},
    {"dx10 cube ignores arraySize", Dx10Cube(Dx10Spec(77, 8, 8), 3), TextureKind::Dxt5, 4, 6, 64,
     true, false, false, 1},
};

class DdsParse : public testing::TestWithParam<ParseCase> {};

TEST_P(DdsParse, ReadsHeaderAndCopiesEveryImage) {
    const ParseCase& c = GetParam();
    const std::vector<uint8_t> file = MakeDds(c.spec);
    DDSImage image;
    ASSERT_TRUE(Load(image, file)) << twFailures::FailureText(image.GetLastFailure());
    EXPECT_EQ(image.GetKind(), c.kind);
    EXPECT_EQ(image.GetChannels(), c.channels);
    EXPECT_EQ(image.GetWidth(), c.spec.width);
    EXPECT_EQ(image.GetHeight(), c.spec.height);
    EXPECT_EQ(image.GetDepth(), c.spec.depth);
    EXPECT_EQ(image.GetMipCount(), c.mipCount);
    EXPECT_EQ(image.IsSrgb(), c.srgb);
    ASSERT_EQ(ChainLength(image), c.images);

    // Each image holds its own slice of the file, in order, with the header values copied.
    const size_t start = c.spec.dx10 ? 148 : 128;
    const uint64_t stored = DdsImageSize(c.spec);
    int index = 0;
    for (const DDSImage* i = &image; i; i = i->GetNext(), ++index) {
        EXPECT_EQ(i->GetDataSize(), c.dataSize) << "image " << index;
        EXPECT_EQ(i->IsCubeMap(), c.cube);
        EXPECT_EQ(i->IsArray(), c.array);
        EXPECT_EQ(i->GetKind(), c.kind);
        EXPECT_EQ(i->GetWidth(), c.spec.width);
        EXPECT_EQ(i->GetMipCount(), c.mipCount);
        if (index > 0) {
            EXPECT_FALSE(i->IsSrgb()) << "sRGB is kept on the first image only";
        }
        if (c.kind != TextureKind::Rgba8) {
            ASSERT_EQ(i->GetDataSize(), stored);
            EXPECT_EQ(0, std::memcmp(i->GetData(), file.data() + start + index * stored, stored))
                << "image " << index;
        }
    }
    EXPECT_EQ(file.size(), start + stored * c.images) << "the fixture wrote what the reader read";
}

INSTANTIATE_TEST_SUITE_P(Cases, DdsParse, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& item) {
                             std::string name = item.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The layout alone, from the header: level sizes and where each level starts in an image.
TEST(DdsLayout, LevelSizesAndOffsetsFollowTheHeader) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        TextureKind kind;
        uint32_t images;
        size_t dataOffset;
        std::vector<uint64_t> levels;  // stored bytes of each level, in order
        uint64_t kept;
    };
    DdsSpec volume = DxtSpec(TextureKind::Dxt5, 8, 4, 4);
    volume.depth = 5;
    DdsSpec cube = DxtSpec(TextureKind::Dxt1, 8, 8, 2);
    cube.caps2 = 0xFE00;
    std::vector<uint8_t> zeroWidth = MakeDdsHeader(DxtSpec(TextureKind::Dxt1, 0, 8, 2));
    zeroWidth.resize(zeroWidth.size() + 8, 0);
    const Case cases[] = {
        {"dxt1 64x64, 7 levels",
         MakeDds(DxtSpec(TextureKind::Dxt1, 64, 64, 7)),
         TextureKind::Dxt1,
         1,
         128,
         {2048, 512, 128, 32, 8, 8, 8},
         2744},
        {"dxt5 10x6, 3 levels",
         MakeDds(DxtSpec(TextureKind::Dxt5, 10, 6, 3)),
         TextureKind::Dxt5,
         1,
         128,
         {6 * 16, 2 * 16, 16},
         144},
        // Level k of a volume has max(depth >> k, 1) slices.
        {"dxt5 volume 8x4x5, 4 levels",
         MakeDds(volume),
         TextureKind::Dxt5,
         1,
         128,
         {5 * 2 * 16, 2 * 16, 16, 16},
         224},
        {"rgb565 8x8, 2 levels",
         MakeDds(MaskedSpec(16, 0xF800, 0x07E0, 0x001F, 0, 8, 8, 2)),
         TextureKind::Rgba8,
         1,
         128,
         {128, 32},
         320},
        {"rgb888 7x3, 3 levels",
         MakeDds(MaskedSpec(24, 0xFF0000, 0xFF00, 0xFF, 0, 7, 3, 3)),
         TextureKind::Rgba8,
         1,
         128,
         {63, 9, 3},
         100},
        {"dxt1 cube, 2 levels", MakeDds(cube), TextureKind::Dxt1, 6, 128, {32, 8}, 40},
        {"dx10 array of 3", MakeDds(Dx10Spec(77, 8, 8, 3)), TextureKind::Dxt5, 3, 148, {64}, 64},
        // Level 0 of a texture 0 pixels wide holds no block; later levels hold one.
        {"width 0", zeroWidth, TextureKind::Dxt1, 1, 128, {0, 8}, 8},
    };
    for (const Case& c : cases) {
        twImageFiles::DdsLayout layout;
        twFailures::Failure error;
        ASSERT_TRUE(twImageFiles::ParseDdsLayout(c.file.data(), c.file.size(), &layout, &error))
            << c.name << ": " << twFailures::FailureText(error);
        EXPECT_EQ(layout.kind, c.kind) << c.name;
        EXPECT_EQ(layout.imageCount, c.images) << c.name;
        EXPECT_EQ(layout.dataOffset, c.dataOffset) << c.name;
        ASSERT_EQ(layout.mipCount, static_cast<int>(c.levels.size())) << c.name;
        uint64_t offset = 0;
        for (size_t k = 0; k < c.levels.size(); ++k) {
            EXPECT_EQ(layout.LevelBytes(static_cast<int>(k)), c.levels[k]) << c.name << " " << k;
            EXPECT_EQ(layout.LevelOffset(static_cast<int>(k)), offset) << c.name << " " << k;
            offset += c.levels[k];
        }
        EXPECT_EQ(layout.imageBytes, offset) << c.name;
        EXPECT_EQ(layout.LevelBytes(layout.mipCount), 0u) << c.name;
        EXPECT_EQ(layout.keptBytes, c.kept) << c.name;
        EXPECT_EQ(c.file.size(), c.dataOffset + offset * c.images) << c.name;
    }
}

// Past level 15 every level is one block: the sum needs no loop over the count.
TEST(DdsLayout, HugeMipCountsAreSummedWithoutALoopOverThem) {
    std::vector<uint8_t> file = MakeDdsHeader(DxtSpec(TextureKind::Dxt1, 16384, 4));
    SetU32(file, 28, 0x7FFFFFFF);
    twImageFiles::DdsLayout layout;
    twFailures::Failure error;
    EXPECT_FALSE(twImageFiles::ParseDdsLayout(file.data(), file.size(), &layout, &error));
    EXPECT_EQ(twFailures::FailureText(error),
              "DDS data is shorter than the image data its header announces");

    file = MakeDdsHeader(DxtSpec(TextureKind::Dxt1, 4, 4));
    SetU32(file, 28, 1000);
    file.resize(128 + 1000 * 8, 0);
    ASSERT_TRUE(twImageFiles::ParseDdsLayout(file.data(), file.size(), &layout, &error))
        << twFailures::FailureText(error);
    EXPECT_EQ(layout.mipCount, 1000);
    EXPECT_EQ(layout.LevelBytes(999), 8u);
    EXPECT_EQ(layout.LevelOffset(999), 999u * 8);
    EXPECT_EQ(layout.imageBytes, 8000u);
}

// Bitmap pixel (x, y) as blue, green, red, alpha.
std::array<int, 4> Bgra(const Bitmap& b, int x, int y) {
    const uint8_t* p = b.ScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(DdsToBitmap, BlockTexturesShowLevelZeroOfTheFirstImageInBgra) {
    for (TextureKind kind : {TextureKind::Dxt1, TextureKind::Dxt3, TextureKind::Dxt5}) {
        DdsSpec spec = DxtSpec(kind, 18, 10, 3);
        spec.caps2 = 0xFE00;
        spec.pattern = Pattern::Shapes;
        const std::vector<uint8_t> file = MakeDds(spec);
        DDSImage image;
        ASSERT_TRUE(Load(image, file));
        auto bitmap = image.ToBitmap();
        ASSERT_TRUE(bitmap) << twFailures::FailureText(image.GetLastFailure());
        ASSERT_EQ(bitmap->Width(), 18);
        ASSERT_EQ(bitmap->Height(), 10);
        EXPECT_EQ(bitmap->Format(), PixelFormat::pf32bit);

        std::vector<uint8_t> rgba(18 * 10 * 4);
        DecompressBlocks(rgba.data(), file.data() + 128, 18, 10, 1, kind);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 18; ++x) {
                const uint8_t* p = &rgba[(y * 18 + x) * 4];
                ASSERT_EQ(Bgra(*bitmap, x, y), (std::array<int, 4>{p[2], p[1], p[0], p[3]}))
                    << x << "," << y;
            }
    }
}

// The encoders of the fixtures (BC4 and BC5 of the red and green channels, BC7 in mode 6)
// come back close to the picture, through the DDS reader, in blue, green, red, alpha.
TEST(DdsToBitmap, BcTexturesShowLevelZeroInBgra) {
    const int w = 18, h = 10;
    for (TextureKind kind : {TextureKind::Bc4, TextureKind::Bc5, TextureKind::Bc5s,
                             TextureKind::Bc6h, TextureKind::Bc7}) {
        DdsSpec spec = BcSpec(kind, w, h, 3);
        spec.pattern = Pattern::Shapes;
        const std::vector<uint8_t> file = MakeDds(spec);
        DDSImage image;
        ASSERT_TRUE(Load(image, file)) << TextureKindName(kind);
        auto bitmap = image.ToBitmap();
        ASSERT_TRUE(bitmap) << twFailures::FailureText(image.GetLastFailure());
        std::vector<uint8_t> rgba(w * h * 4);
        DecompressBlocks(rgba.data(), file.data() + 148, w, h, 1, kind);
        // BC4 and BC5 blocks of the fixtures encode the red and green channels.
        const std::vector<uint8_t> source = MakeRgba(w, h, Pattern::Shapes);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgba[(y * w + x) * 4];
                ASSERT_EQ(Bgra(*bitmap, x, y), (std::array<int, 4>{p[2], p[1], p[0], p[3]}))
                    << TextureKindName(kind) << " " << x << "," << y;
                const uint8_t* q = &source[(y * w + x) * 4];
                if (kind == TextureKind::Bc4)
                    worst = std::max({worst, std::abs(p[0] - q[0]), std::abs(p[2] - q[0])});
                if (kind == TextureKind::Bc5)
                    worst = std::max({worst, std::abs(p[0] - q[0]), std::abs(p[1] - q[1]),
                                      int{p[2]}, 255 - p[3]});
            }
        EXPECT_LE(worst, 16) << TextureKindName(kind);
    }
}

// Each channel is scaled to 0..255 by repeating its bits: full is 255, not 248 or 128.
TEST(DdsToBitmap, MaskedPixelsScaleEachChannelToTheFullRange) {
    struct Case {
        const char* name;
        int bits;
        uint32_t masks[4];
        uint32_t pixel;
        std::array<int, 4> rgba;
    };
    const Case cases[] = {
        {"32-bit keeps channels",
         32,
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         0x80123456,
         {0x12, 0x34, 0x56, 0x80}},
        {"32-bit without alpha mask",
         32,
         {0xFF0000, 0xFF00, 0xFF, 0},
         0x80123456,
         {0x12, 0x34, 0x56, 0}},
        {"565 white", 16, {0xF800, 0x07E0, 0x001F, 0}, 0xFFFF, {255, 255, 255, 0}},
        {"565 steps", 16, {0xF800, 0x07E0, 0x001F, 0}, (1 << 11) | (1 << 5) | 1, {8, 4, 8, 0}},
        {"565 middle",
         16,
         {0xF800, 0x07E0, 0x001F, 0},
         (16 << 11) | (32 << 5) | 16,
         {132, 130, 132, 0}},
        {"1555 opaque white", 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0xFFFF, {255, 255, 255, 255}},
        {"1555 alpha clear", 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0x7FFF, {255, 255, 255, 0}},
        {"x555 white", 16, {0x7C00, 0x03E0, 0x001F, 0}, 0xFFFF, {255, 255, 255, 0}},
        {"4444", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x1234, {0x22, 0x33, 0x44, 0x11}},
        {"4444 opaque white", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0xFFFF, {255, 255, 255, 255}},
        {"2-10-10-10 keeps the top 8 bits",
         32,
         {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
         (1u << 30) | (0x200u << 20) | (0x100u << 10) | 0x3FF,
         {0x80, 0x40, 0xFF, 85}},
        {"24-bit bgr", 24, {0xFF0000, 0xFF00, 0xFF, 0}, 0xA1B2C3, {0xA1, 0xB2, 0xC3, 0}},
        {"24-bit rgb order", 24, {0xFF, 0xFF00, 0xFF0000, 0}, 0xA1B2C3, {0xC3, 0xB2, 0xA1, 0}},
    };
    for (const Case& c : cases) {
        DdsSpec spec = MaskedSpec(c.bits, c.masks[0], c.masks[1], c.masks[2], c.masks[3], 8, 8);
        std::vector<uint8_t> file = MakeDdsHeader(spec);
        for (int i = 0; i < 64; ++i)
            for (int b = 0; b < c.bits / 8; ++b)
                file.push_back(static_cast<uint8_t>(c.pixel >> (8 * b)));
        DDSImage image;
        ASSERT_TRUE(Load(image, file)) << c.name;
        auto bitmap = image.ToBitmap();
        ASSERT_TRUE(bitmap) << c.name;
        const auto& e = c.rgba;
        EXPECT_EQ(Bgra(*bitmap, 7, 7), (std::array<int, 4>{e[2], e[1], e[0], e[3]})) << c.name;
        EXPECT_EQ(image.GetDataSize(), 64u * 4) << c.name;
    }
}

TEST(DdsToBitmap, RefusesTexturesSmallerThanEightAndEmptyObjects) {
    DDSImage image;
    EXPECT_FALSE(image.ToBitmap());
    EXPECT_EQ(twFailures::FailureText(image.GetLastFailure()), "No texture loaded");

    for (auto size : {std::pair<uint32_t, uint32_t>{6, 6}, {8, 7}, {7, 8}}) {
        DDSImage small;
        ASSERT_TRUE(Load(small, MakeDds(DxtSpec(TextureKind::Dxt1, size.first, size.second))));
        EXPECT_FALSE(small.ToBitmap());
        EXPECT_EQ(twFailures::FailureText(small.GetLastFailure()), "No texture loaded");
    }
}

// A valid 8x8 DXT1 file with one header field changed.
std::vector<uint8_t> Dxt1With(size_t offset, uint32_t value) {
    std::vector<uint8_t> file = MakeDds(DxtSpec(TextureKind::Dxt1, 8, 8));
    SetU32(file, offset, value);
    return file;
}
std::vector<uint8_t> Cut(std::vector<uint8_t> file, size_t size) {
    file.resize(size);
    return file;
}

TEST(DdsLoad, RefusesWithTheReasonAndWithoutReadingPastTheData) {
    const std::string tooShort = "DDS data is shorter than the image data its header announces";
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::string error;
    };
    const Case cases[] = {
        {"magic DDS followed by a tab", Dxt1With(0, FourCC("DDS\t")), "Not a valid DDS file"},
        {"three bytes", {'D', 'D', 'S'}, "Not a valid DDS file"},
        {"png data", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, "Not a valid DDS file"},
        {"header cut at 127 bytes", Cut(MakeDds(DxtSpec(TextureKind::Dxt1, 8, 8)), 127),
         "DDS data is shorter than its header"},
        {"magic alone", {'D', 'D', 'S', ' '}, "DDS data is shorter than its header"},
        {"dx10 header cut at 147 bytes", Cut(MakeDds(Dx10Spec(71, 8, 8)), 147),
         "DDS data is shorter than its DX10 header"},
        {"DXT2", Dxt1With(84, FourCC("DXT2")), "Unrecognized DDS image format"},
        {"DXT4", Dxt1With(84, FourCC("DXT4")), "Unrecognized DDS image format"},
        {"ETC1", Dxt1With(84, FourCC("ETC1")), "Unrecognized DDS image format"},
        {"dxgi 70", MakeDds(Dx10Spec(70, 8, 8)), "Unrecognized DDS DXGI image format"},
        {"dxgi 73", MakeDds(Dx10Spec(73, 8, 8)), "Unrecognized DDS DXGI image format"},
        {"dxgi 29, sRGB of 28", MakeDds(Dx10Spec(29, 8, 8)), "Unrecognized DDS DXGI image format"},
        {"dxgi 134, ASTC 4x4", MakeDds(Dx10Spec(134, 8, 8)), "Unrecognized DDS DXGI image format"},
        {"8 bits per pixel", MakeDds(MaskedSpec(8, 0xE0, 0x1C, 0x03, 0, 8, 8)),
         "Unsupported DDS pixel byte size"},
        {"dxgi 28 with bit count 0",
         [] {
             DdsSpec s = Dx10Spec(28, 8, 8);
             s.rgbBitCount = 0;
             return MakeDds(s);
         }(),
         "Unsupported DDS pixel byte size"},
        {"image data one byte short", Cut(MakeDds(DxtSpec(TextureKind::Dxt1, 8, 8)), 128 + 31),
         tooShort},
        {"last level missing", Cut(MakeDds(DxtSpec(TextureKind::Dxt1, 16, 16, 5)), 128 + 128 + 32),
         tooShort},
        {"fifth cube face cut",
         Cut(MakeDds(Cube(DxtSpec(TextureKind::Dxt5, 8, 8), 0xFE00)), 128 + 5 * 64), tooShort},
        {"array element missing", Cut(MakeDds(Dx10Spec(71, 8, 8, 3)), 148 + 2 * 32), tooShort},
        {"masked data short",
         Cut(MakeDds(MaskedSpec(24, 0xFF, 0xFF00, 0xFF0000, 0, 8, 8)), 128 + 191), tooShort},
        {"width 16385", Dxt1With(16, 16385), "DDS texture is too large (16385 by 8)"},
        {"height 16385", Dxt1With(12, 16385), "DDS texture is too large (8 by 16385)"},
        {"width 0xFFFFFFFF", Dxt1With(16, 0xFFFFFFFF),
         "DDS texture is too large (4294967295 by 8)"},
        {"level 0 above 256 MiB",
         [] {
             std::vector<uint8_t> f = Dxt1With(16, 16384);
             SetU32(f, 12, 4097);
             return f;
         }(),
         "DDS texture is too large (16384 by 4097)"},
        {"depth 2049", Dxt1With(24, 2049), "DDS texture is too deep (2049 slices)"},
        {"array of 2049", MakeDds(Dx10Spec(71, 8, 8, 2049)),
         "DDS texture array is too large (2049 elements)"},
        // 32 bytes of blocks, but the header announces a million levels of at least 8 bytes.
        {"mip count a million", Dxt1With(28, 1000000), tooShort},
        {"mip count 0xFFFFFFFF", Dxt1With(28, 0xFFFFFFFF),
         "DDS mipmap count is out of range (4294967295)"},
        // The largest accepted sizes multiplied: 2^47 bytes, computed without overflow.
        {"largest sizes multiplied",
         [] {
             DdsSpec s = Dx10Spec(77, 8192, 8192, 2048);
             s.depth = 2048;
             s.mipMapCount = 0x7FFFFFFF;
             return MakeDdsHeader(s);
         }(),
         tooShort},
        {"8192 square masked, header only",
         MakeDdsHeader(MaskedSpec(16, 0xF800, 0x7E0, 0x1F, 0, 8192, 8192)), tooShort},
    };
    for (const Case& c : cases) {
        DDSImage image;
        EXPECT_FALSE(Load(image, c.file)) << c.name;
        EXPECT_EQ(twFailures::FailureText(image.GetLastFailure()), c.error) << c.name;
        EXPECT_EQ(image.GetNext(), nullptr) << c.name;
        EXPECT_EQ(image.GetData(), nullptr) << c.name;
    }
    DDSImage image;
    EXPECT_FALSE(image.LoadFromMemory(nullptr, 100));
    EXPECT_EQ(twFailures::FailureText(image.GetLastFailure()), "No data to decode");
    const uint8_t byte = 'D';
    EXPECT_FALSE(image.LoadFromMemory(&byte, 0));
    EXPECT_EQ(twFailures::FailureText(image.GetLastFailure()), "No data to decode");
}

// A hand-made header whose image size does not fit 32 bits: 4096 x 4096 DXT1 with 2048
// slices is 2^34 bytes of blocks, which 32-bit arithmetic wraps to 0 and would accept with
// no data behind the header.
TEST(DdsLoad, SizesThatWrapThirtyTwoBitsAreNotTakenForNothing) {
    std::vector<uint8_t> file;
    PutU32(file, FourCC("DDS "));  // magic
    PutU32(file, 124);             // dwSize
    PutU32(file, 0x81007);         // dwFlags: caps, height, width, pixel format, depth
    PutU32(file, 4096);            // dwHeight
    PutU32(file, 4096);            // dwWidth: 4096 x 4096 x 4 = 64 MiB at level 0, allowed
    PutU32(file, 0);               // dwPitchOrLinearSize
    PutU32(file, 2048);            // dwDepth: the largest allowed
    PutU32(file, 1);               // dwMipMapCount
    file.resize(76, 0);            // dwReserved1[11]
    PutU32(file, 32);              // ddspf.dwSize
    PutU32(file, 0x4);             // ddspf.dwFlags: FourCC
    PutU32(file, FourCC("DXT1"));  // ddspf.dwFourCC
    file.resize(128, 0);           // bit count, masks, caps, caps2..4, reserved
    // 1024 x 1024 blocks x 2048 slices x 8 bytes = 2^34 bytes announced; 64 bytes follow.
    file.resize(128 + 64, 0xAB);
    DDSImage image;
    EXPECT_FALSE(Load(image, file));
    EXPECT_EQ(twFailures::FailureText(image.GetLastFailure()),
              "DDS data is shorter than the image data its header announces");
}

TEST(DdsLoad, ASuccessKeepsTheEarlierErrorAndReplacesTheEarlierChain) {
    DDSImage image;
    EXPECT_FALSE(Load(image, Dxt1With(84, FourCC("DXT2"))));
    DdsSpec cube = DxtSpec(TextureKind::Dxt1, 8, 8);
    cube.caps2 = 0xFE00;
    ASSERT_TRUE(Load(image, MakeDds(cube)));
    EXPECT_EQ(twFailures::FailureText(image.GetLastFailure()), "Unrecognized DDS image format");
    EXPECT_EQ(ChainLength(image), 6);
    ASSERT_TRUE(Load(image, MakeDds(DxtSpec(TextureKind::Dxt5, 16, 16))));
    EXPECT_EQ(ChainLength(image), 1);
    EXPECT_FALSE(image.IsCubeMap());
    EXPECT_EQ(image.GetKind(), TextureKind::Dxt5);
}

TEST(DdsLoad, LongestArrayChainLoadsAndIsReleased) {
    DdsSpec spec = Dx10Spec(71, 4, 4, 2048);
    DDSImage image;
    ASSERT_TRUE(Load(image, MakeDds(spec))) << twFailures::FailureText(image.GetLastFailure());
    EXPECT_EQ(ChainLength(image), 2048);
}

// The format is named whether it is decoded or refused (the refusal texts stay the reader's).
TEST(DescribeDdsFormat, NamesDecodedAndRefusedFormats) {
    struct Case {
        std::vector<uint8_t> file;
        std::string name;
    } cases[] = {
        {MakeDds(DxtSpec(TextureKind::Dxt5, 8, 8)), "DXT5"},
        {MakeDds(Dx10Spec(98, 8, 8)), "BC7"},
        {MakeDds(FourCcSpec("BC5S", 8, 8)), "BC5 signed"},
        {MakeDds(Dx10Spec(96, 8, 8)), "BC6H signed"},
        {MakeDds(MaskedSpec(24, 0xFF0000, 0xFF00, 0xFF, 0, 8, 8)), "24-bit RGB"},
        {MakeDds(MaskedSpec(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 8, 8)), "32-bit RGBA"},
        {MakeDds(MaskedSpec(8, 0xE0, 0x1C, 0x03, 0, 8, 8)), "8-bit masked pixels"},
        {MakeDds(Dx10Spec(134, 8, 8)), "ASTC 4x4"},
        {MakeDds(Dx10Spec(151, 8, 8)), "ASTC 6x6"},
        {MakeDds(Dx10Spec(2, 8, 8)), "DXGI format 2 (R32G32B32A32_FLOAT)"},
        {MakeDds(Dx10Spec(130, 8, 8)), "DXGI format 130"},
        {MakeDds(FourCcSpec("ETC1", 8, 8)), "FourCC 'ETC1'"},
        {Dxt1With(84, 113), "D3D format 113"},
        {{'D', 'D', 'S', ' '}, ""},
        {Cut(MakeDds(Dx10Spec(98, 8, 8)), 140), ""},
    };
    for (const Case& c : cases) {
        const twPictures::PictureFormat format =
            twImageFiles::DescribeDdsFormat(c.file.data(), c.file.size());
        EXPECT_EQ(format.kind == twPictures::PictureFormat::Kind::None
                      ? ""
                      : twPictures::PictureFormatText(format),
                  c.name)
            << c.name;
    }
}

}  // namespace
