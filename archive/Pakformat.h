// Constants of the PAK archive format.
#pragma once

#include <cstdint>

#include "support/Inflatebound.h"

namespace twVX9 {

constexpr char kPakMagic[] = "VPAK";  // 4 characters, compared case-sensitively
constexpr int kPakVersion = 1;
constexpr int kPakHeaderSize = 10;     // magic, version, compression, entry count
constexpr int kPakMinRecordSize = 14;  // path length, offset, size, checksum; no path bytes
constexpr uint8_t kCompressionStored = 0;
constexpr uint8_t kCompressionChunked = 1;

// A chunk's zlib stream yields 1 to 32768 bytes.
constexpr int kChunkMaxOutput = 32768;
// Bound of a compressed 32768-byte block as archives were written (zlib's compressBound of
// 32768): the largest stored chunk length a reader accepts, and its input buffer size.
constexpr int kChunkInputBound = 36172;

// With the 4-byte length and the zlib framing of each chunk, no chunked entry inflates to more
// than deflate's best ratio times the bytes that remain after its offset.
using twDeflate::kMaxInflateRatio;

}  // namespace twVX9
