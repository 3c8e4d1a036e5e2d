// The part of the DDS file format that the texture reader uses, and the reader's limits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace twImageFiles {
namespace dds {

constexpr char kMagic[4] = {'D', 'D', 'S', ' '};

// File offsets: the 4-byte magic, then the 124-byte DDS_HEADER, then (when the pixel
// format's FourCC is "DX10") the 20-byte DDS_HEADER_DXT10.
constexpr size_t kHeaderSize = 124;
constexpr size_t kDx10HeaderSize = 20;
constexpr size_t kDataOffset = 4 + kHeaderSize;                    // 128
constexpr size_t kDx10DataOffset = kDataOffset + kDx10HeaderSize;  // 148

constexpr size_t kOffHeight = 12;
constexpr size_t kOffWidth = 16;
constexpr size_t kOffDepth = 24;
constexpr size_t kOffMipMapCount = 28;
constexpr size_t kOffFourCC = 84;
constexpr size_t kOffRgbBitCount = 88;
constexpr size_t kOffRBitMask = 92;
constexpr size_t kOffGBitMask = 96;
constexpr size_t kOffBBitMask = 100;
constexpr size_t kOffABitMask = 104;
constexpr size_t kOffCaps2 = 112;
constexpr size_t kOffDxgiFormat = 128;
constexpr size_t kOffMiscFlag = 136;
constexpr size_t kOffArraySize = 140;

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}
constexpr uint32_t kFourCCNone = 0;  // uncompressed, described by bit count and masks
constexpr uint32_t kFourCCDxt1 = MakeFourCC('D', 'X', 'T', '1');
constexpr uint32_t kFourCCDxt3 = MakeFourCC('D', 'X', 'T', '3');
constexpr uint32_t kFourCCDxt5 = MakeFourCC('D', 'X', 'T', '5');
constexpr uint32_t kFourCCDx10 = MakeFourCC('D', 'X', '1', '0');
// The common four-character codes of the one- and two-channel block formats.
constexpr uint32_t kFourCCAti1 = MakeFourCC('A', 'T', 'I', '1');
constexpr uint32_t kFourCCBc4u = MakeFourCC('B', 'C', '4', 'U');
constexpr uint32_t kFourCCBc4s = MakeFourCC('B', 'C', '4', 'S');
constexpr uint32_t kFourCCAti2 = MakeFourCC('A', 'T', 'I', '2');
constexpr uint32_t kFourCCBc5u = MakeFourCC('B', 'C', '5', 'U');
constexpr uint32_t kFourCCBc5s = MakeFourCC('B', 'C', '5', 'S');

// dwCaps2: the six cube-face bits (and DDSCAPS2_CUBEMAP 0x200 beside them).
constexpr uint32_t kCaps2CubeFaces = 0xFC00;
// DDS_HEADER_DXT10 miscFlag: the texture is a cube map.
constexpr uint32_t kMiscTextureCube = 0x4;

// DXGI codes the reader accepts.
constexpr uint32_t kDxgiR8G8B8A8Unorm = 28;
constexpr uint32_t kDxgiBc1Unorm = 71;
constexpr uint32_t kDxgiBc1UnormSrgb = 72;
constexpr uint32_t kDxgiBc2Unorm = 74;
constexpr uint32_t kDxgiBc2UnormSrgb = 75;
constexpr uint32_t kDxgiBc3Unorm = 77;
constexpr uint32_t kDxgiBc3UnormSrgb = 78;
constexpr uint32_t kDxgiBc4Typeless = 79;
constexpr uint32_t kDxgiBc4Unorm = 80;
constexpr uint32_t kDxgiBc4Snorm = 81;
constexpr uint32_t kDxgiBc5Typeless = 82;
constexpr uint32_t kDxgiBc5Unorm = 83;
constexpr uint32_t kDxgiBc5Snorm = 84;
constexpr uint32_t kDxgiBc6hTypeless = 94;
constexpr uint32_t kDxgiBc6hUf16 = 95;
constexpr uint32_t kDxgiBc6hSf16 = 96;
constexpr uint32_t kDxgiBc7Typeless = 97;
constexpr uint32_t kDxgiBc7Unorm = 98;
constexpr uint32_t kDxgiBc7UnormSrgb = 99;

constexpr int kCubeFaceCount = 6;

// Limits against hostile headers, checked before anything is allocated.
constexpr uint32_t kMaxDimension = 16384;           // width, height
constexpr uint32_t kMaxDepthOrArraySize = 2048;     // depth, DX10 arraySize
constexpr uint64_t kMaxLevel0Bytes = 256ull << 20;  // level 0 as RGBA pixels

}  // namespace dds
}  // namespace twImageFiles
