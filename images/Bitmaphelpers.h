// PNG decoding to a bitmap, nearest-neighbour scaling, and Clamp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "images/Bitmap.h"

// A new 32-bit bitmap of the PNG held in bytes, or null when it cannot be decoded or is
// larger than the program accepts.
std::unique_ptr<Bitmap> DecodePngToBitmap(const std::vector<uint8_t>& bytes);
// Stretches src into dst at width x height. False only when src is not 32-bit.
bool ScaleBitmap(const Bitmap& src, Bitmap& dst, int width, int height);
int Clamp(int value, int low, int high);
