// PNG decoding to a bitmap (writing: images/Pngwriter.h), nearest-neighbour scaling, Clamp, and the
// rule for pictures without alpha.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "images/Bitmap.h"

// A new 32-bit bitmap of the PNG held in data (its pixels from pool when one is given), or
// null when it cannot be decoded or is larger than the program accepts.
std::unique_ptr<Bitmap> DecodePngToBitmap(const uint8_t* data, size_t size,
                                          twMemory::BufferPool* pool = nullptr);
inline std::unique_ptr<Bitmap> DecodePngToBitmap(const std::vector<uint8_t>& bytes) {
    return DecodePngToBitmap(bytes.data(), bytes.size());
}
// Stretches src into dst at width x height. False only when src is not 32-bit.
bool ScaleBitmap(const Bitmap& src, Bitmap& dst, int width, int height);
int Clamp(int value, int low, int high);
// A thumbnail of src in dst: box x box pixels, transparent, with src fitted inside and centred,
// its aspect ratio kept (each side at least 1 pixel). Shrinking averages the pixels each
// thumbnail pixel covers (at most 4 x 4 of them, evenly spread), weighted by their alpha (so
// transparent pixels lend no colour); enlarging repeats pixels. False when src is not 32-bit
// or box is below 1.
bool MakeThumbnailBitmap(const Bitmap& src, Bitmap& dst, int box);

// The one rule for pictures without alpha: a decoded 32-bit picture whose alpha is 0 in
// every pixel (24-bit RGB and 5:6:5 textures, DXT1 with only colours missing) carries no
// alpha and is shown opaque. False for an empty or non-32-bit bitmap.
bool HasNoAlpha(const Bitmap& bitmap);
// Sets every alpha byte to 255 when HasNoAlpha; returns whether it did.
bool MakeOpaqueWithoutAlpha(Bitmap& bitmap);
