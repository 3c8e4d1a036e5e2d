/*
 * Encodes bitmaps as PNG and checks the result by decoding it with LodePNG and comparing the
 * pixels. Noise makes the pictures, DecodeAsBgra brings the decoded bytes into the bitmap's
 * channel order, and PixelsOf supplies the expected bytes. The tests cover the three ways of
 * writing: into a vector, through a sink callback, and to a file. The sink and file forms are
 * handed a bitmap of their own, so pixels needed for comparison must be copied or kept beforehand.
 */
#include "images/Pngwriter.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/Tempdir.h"

namespace {

// A picture of noise, so that every byte of every pixel counts.
Bitmap Noise(int width, int height, unsigned seed) {
    Bitmap picture;
    // A failed expectation in this helper marks the test as failed but does not stop it.
    EXPECT_TRUE(picture.SetSize(width, height));
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x) picture.ScanLine(y)[x] = static_cast<uint8_t>(random());
    return picture;
}

// What an independent decoder (LodePNG's own inflate, CRCs checked) reads back, turned into
// the bitmap's blue, green, red, alpha order.
std::vector<uint8_t> DecodeAsBgra(const std::vector<uint8_t>& png, unsigned* width,
                                  unsigned* height) {
    std::vector<uint8_t> rgba;
    EXPECT_EQ(lodepng::decode(rgba, *width, *height, png), 0u);
    // The decoder delivers red first, so bytes 0 and 2 of each pixel are swapped; green and alpha
    // stay in place.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

std::vector<uint8_t> PixelsOf(const Bitmap& picture) {
    // This copies whole strides, so comparing it with decoded pixels relies on rows without
    // padding. The cast makes the multiplication run in size_t.
    return {picture.Bits(), picture.Bits() + size_t(picture.Stride()) * picture.Height()};
}

TEST(PngWriter, WhatIsWrittenDecodesToThePicture) {
    struct Size {
        int width, height;
    };
    // One pixel, one row, one column, odd sizes, and rows wider than a filter step.
    for (const Size size : {Size{1, 1}, Size{1, 9}, Size{9, 1}, Size{7, 5}, Size{300, 3}}) {
        for (const PngEffort effort : {PngEffort::Fast, PngEffort::Small}) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
            // The seed comes from the size alone, for example 7 * 7 + 5 = 54 for 7 x 5, so both
            // efforts encode the same picture.
            const Bitmap picture = Noise(size.width, size.height, 7u * size.width + size.height);
            std::vector<uint8_t> png;
            ASSERT_EQ(EncodePng(picture, effort, &png), PngWriteFailure::None);
            unsigned width = 0, height = 0;
            EXPECT_EQ(DecodeAsBgra(png, &width, &height), PixelsOf(picture));
            EXPECT_EQ(width, unsigned(size.width));
            EXPECT_EQ(height, unsigned(size.height));
        }
    }
}

TEST(PngWriter, TheConsumingFormWritesThePicturePieceByPiece) {
    Bitmap picture = Noise(64, 48, 1);
    // The pixels are taken before the move, because the bitmap is empty after WritePng.
    const std::vector<uint8_t> expected = PixelsOf(picture);
    std::vector<uint8_t> png;
    int pieces = 0;
    ASSERT_EQ(WritePng(std::move(picture), PngEffort::Fast,
                       [&](const uint8_t* data, size_t size) {
                           png.insert(png.end(), data, data + size);
                           ++pieces;
                           return true;
                       }),
              PngWriteFailure::None);
    EXPECT_TRUE(picture.Empty());
    EXPECT_GT(pieces, 3);  // signature, then chunks in pieces: nothing gathered first
    unsigned width = 0, height = 0;
    EXPECT_EQ(DecodeAsBgra(png, &width, &height), expected);
}

TEST(PngWriter, FailuresAreSaid) {
    std::vector<uint8_t> png;
    EXPECT_EQ(EncodePng(Bitmap(), PngEffort::Fast, &png), PngWriteFailure::NoPicture);
    Bitmap rgb;
    // A bitmap that has a size but holds 24-bit pixels is refused with the same code as an empty
    // one.
    ASSERT_TRUE(rgb.SetSize(2, 2, PixelFormat::pf24bit));
    EXPECT_EQ(EncodePng(rgb, PngEffort::Fast, &png), PngWriteFailure::NoPicture);

    // A sink that refuses stops the writing at once.
    int calls = 0;
    // The sink accepts calls 1 and 2 and refuses the third. A count still at 3 afterwards shows
    // that nothing more was offered after the refusal.
    EXPECT_EQ(WritePng(Noise(4, 4, 2), PngEffort::Fast,
                       [&](const uint8_t*, size_t) { return ++calls < 3; }),
              PngWriteFailure::Output);
    EXPECT_EQ(calls, 3);
}

TEST(PngWriter, TheFileFormReplacesWholeOrLeavesNothing) {
    TempDir dir;
    const Bitmap picture = Noise(16, 16, 3);
    std::string why;
    // A copy is handed over, since the original is needed for the comparison and for the second
    // call.
    ASSERT_EQ(WritePngFile(Bitmap(picture), PngEffort::Small, dir.File("out.png"), nullptr, &why),
              PngWriteFailure::None)
        << why;
    std::ifstream in(dir.File("out.png"), std::ios::binary);
    const std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), {}};
    unsigned width = 0, height = 0;
    EXPECT_EQ(DecodeAsBgra(png, &width, &height), PixelsOf(picture));

    // The parent folders do not exist: the call has to report an output failure with a reason in
    // why, not create them.
    EXPECT_EQ(WritePngFile(Bitmap(picture), PngEffort::Small, dir.File("no/such/folder/out.png"),
                           nullptr, &why),
              PngWriteFailure::Output);
    EXPECT_FALSE(why.empty());
}

}  // namespace
