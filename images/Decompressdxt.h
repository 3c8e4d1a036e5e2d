// S3TC block decoding (DXT1/BC1, DXT3/BC2, DXT5/BC3) into 8-bit RGBA pixels, red first.
// No function here allocates or fails; callers validate sizes first.
#pragma once

#include <cstdint>

#include "images/Texturekind.h"

// Expands one 5:6:5 colour to RGBA (alpha 255) and returns the 16-bit value.
uint16_t DecodeColor565(const uint8_t* src, uint8_t* dst);
// 16 pixels (64 bytes) from an 8-byte colour block.
void DecodeColorBlock(uint8_t* dst, const uint8_t* src, bool allowTransparent);
// Only the alpha bytes of the 16 pixels.
void DecodeExplicitAlphaBlock(uint8_t* dst, const uint8_t* src);
void DecodeInterpolatedAlphaBlock(uint8_t* dst, const uint8_t* src);
// dst holds width * height * depth * 4 bytes; src ceil(width/4) * ceil(height/4) * depth blocks.
// The BC4 to BC7 kinds are handed to DecompressBcBlocks (images/Decompressbc.h).
void DecompressBlocks(uint8_t* dst, const uint8_t* src, int width, int height, int depth,
                      TextureKind kind);
// The same with portable code only; DecompressBlocks uses SSSE3 where the processor has it.
void DecompressBlocksPortable(uint8_t* dst, const uint8_t* src, int width, int height, int depth,
                              TextureKind kind);
