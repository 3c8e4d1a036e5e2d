/*
 * Checks how TImageList turns bitmaps into images: their alpha, pixel ownership, size and indices.
 * Filled builds one-colour bitmaps, AddBitmap hands them to the list, and Image gives them back
 * for reading as Qt pixels. Bitmaps store blue first while qRgba takes red first, so the same
 * colour is written in opposite orders on the two sides.
 */
#include "ui/Imagelist.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

#include "images/Bitmap.h"

namespace {

Bitmap Filled(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    Bitmap bitmap;
    bitmap.SetSize(w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Four bytes per pixel, so x = 3 fills bytes 12 to 15 of the row.
            row[4 * x] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = a;
        }
    }
    return bitmap;
}

TEST(ImageListTest, BitmapWithoutAnyAlphaShowsOpaque) {
    TImageList list(16, 16);
    list.AddBitmap(Filled(16, 16, 0x30, 0x20, 0x10, 0));     // no alpha at all
    list.AddBitmap(Filled(16, 16, 0x30, 0x20, 0x10, 0x80));  // real alpha
    EXPECT_EQ(list.Image(0).toImage().pixel(3, 3), qRgba(0x10, 0x20, 0x30, 0xFF));
    EXPECT_EQ(qAlpha(list.Image(1).toImage().pixel(3, 3)), 0x80);
}

// Issue: the list's image viewed the bitmap's pixels, which the caller frees or reuses.
TEST(ImageListTest, TheListKeepsItsOwnCopyOfTheBitmap) {
    TImageList list(16, 16);
    Bitmap bitmap = Filled(16, 16, 0x30, 0x20, 0x10, 0xFF);
    list.AddBitmap(bitmap);
    // 64 bytes is a full row of 16 pixels; an image still sharing them would read back 0x55.
    for (int y = 0; y < 16; ++y) std::fill_n(bitmap.ScanLine(y), 64, uint8_t{0x55});
    EXPECT_EQ(list.Image(0).toImage().pixel(3, 3), qRgba(0x10, 0x20, 0x30, 0xFF));
}

TEST(ImageListTest, ImagesTakeTheListSizeAndDeleteClosesTheGap) {
    TImageList list(128, 128);
    list.AddBitmap(Filled(256, 64, 0, 0, 0xFF, 0));
    list.AddBitmap(Filled(8, 8, 0xFF, 0, 0, 0));
    list.AddBitmap(Bitmap());  // nothing to show: a blank image keeps the indices in step
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Image(0).size(), QSize(128, 128));
    EXPECT_EQ(list.Image(2).size(), QSize(128, 128));
    list.Delete(0);
    // Two images remain, so index 7 is out of range and must leave the count at 2.
    list.Delete(7);
    ASSERT_EQ(list.Count(), 2);
    // The blue bitmap has moved from index 1 to 0.
    EXPECT_EQ(list.Image(0).toImage().pixel(0, 0), qRgb(0, 0, 0xFF));
    // An index past the end gives a null image, unlike the blank entry, which has the full list
    // size.
    EXPECT_TRUE(list.Image(5).isNull());
}

}  // namespace
