// BC4, BC5, BC6H and BC7 block decoding into 8-bit RGBA pixels, red first, shown as the
// reference decoder of the tests (Pillow's DDS reader) shows them:
//   BC4     the channel as grey, opaque;
//   BC5     red and green, blue 0, opaque;
//   signed  BC4/BC5 endpoints v (-128..127) become 127 + floor((v + 1) / 2) (63..191) and
//           the block is then decoded as an unsigned one;
//   BC6H    each half-float channel v as floor(clamp(v, 0, 1) * 255), opaque;
//   BC7     as stored, alpha included.
// No function here allocates, fails or reads more than its block; callers validate sizes first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "images/Texturekind.h"

// One block into 16 pixels, four rows of four, rows `pitch` bytes apart (16 for a 64-byte
// scratch block). BC4 blocks are 8 bytes, the others 16.
void DecodeBc4Block(uint8_t* dst, size_t pitch, const uint8_t* src, bool isSigned);
void DecodeBc5Block(uint8_t* dst, size_t pitch, const uint8_t* src, bool isSigned);
void DecodeBc6hBlock(uint8_t* dst, size_t pitch, const uint8_t* src, bool isSigned);
void DecodeBc7Block(uint8_t* dst, size_t pitch, const uint8_t* src);

// As DecompressBlocks (images/Decompressdxt.h) for the kinds Bc4 to Bc7: dst holds
// width * height * depth * 4 bytes, src ceil(width/4) * ceil(height/4) * depth blocks.
// Any other kind leaves dst as it is.
void DecompressBcBlocks(uint8_t* dst, const uint8_t* src, int width, int height, int depth,
                        TextureKind kind);

// A half float (its 16 bits) as 8 bits: negative -> 0, 1 and above -> 255, between them
// floor(v * 255).
uint8_t HalfToUnorm8(uint16_t half);
