#include "images/Ddsimage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "images/Ddsformat.h"
#include "support/Bytes.h"

namespace twImageFiles {

using namespace dds;
using twFailures::DecodeCode;
using twFailures::Failure;
using twPictures::PictureFormat;
using twPictures::PictureInfo;

namespace {

uint32_t ReadU32(const uint8_t* p) {
    return twBytes::LoadLE32(p);
}

// v >> k that stays defined for every k (a level deeper than 31 has size 0 before max(.., 1)).
uint64_t Shr(uint32_t v, uint64_t k) {
    return k >= 32 ? 0 : v >> k;
}
uint64_t AtLeast1(uint64_t v) {
    return v < 1 ? 1 : v;
}

// How one channel is taken from a masked pixel and scaled to 0..255: the bits under the mask,
// moved down to bit 0, then widened by repeating them from the top (a 5-bit 31 gives 255, a
// 1-bit 1 gives 255, a 4-bit 8 gives 136) or, for channels wider than 8 bits, their top 8 bits.
struct ChannelScale {
    uint32_t mask = 0;
    int shift = 0;
    int narrow = 0;           // bits dropped from a channel wider than 8 bits
    bool byTable = false;     // a channel of 1 to 8 bits reads its value from `table`
    uint8_t table[256] = {};  // the widened value of each channel value
};

ChannelScale MakeChannelScale(uint32_t mask) {
    ChannelScale s;
    s.mask = mask;
    if (mask == 0) return s;
    while (((mask >> s.shift) & 1) == 0) ++s.shift;
    int width = 0;
    while (width < 32 - s.shift && (mask >> s.shift) >> width) ++width;
    if (width > 8) {
        s.narrow = width - 8;
        return s;
    }
    s.byTable = true;
    for (uint32_t v = 0; v < (1u << width); ++v) {
        uint32_t wide = 0;
        int bits = 0;
        while (bits < 8) {
            wide = (wide << width) | v;
            bits += width;
        }
        s.table[v] = static_cast<uint8_t>(wide >> (bits - 8));
    }
    return s;
}

inline uint8_t Channel(uint32_t pixel, const ChannelScale& s) {
    const uint32_t value = (pixel & s.mask) >> s.shift;
    return s.byTable ? s.table[value & 0xFF] : static_cast<uint8_t>(value >> s.narrow);
}

// Masked 16-, 24- or 32-bit pixels (n of them, bpp bytes each) to RGBA, red first.
void ConvertMaskedPixels(const uint8_t* in, uint8_t* out, size_t n, int bpp,
                         const ChannelScale scales[4]) {
    for (size_t i = 0; i < n; ++i, in += bpp, out += 4) {
        uint32_t pixel = in[0] | (static_cast<uint32_t>(in[1]) << 8);
        if (bpp >= 3) pixel |= static_cast<uint32_t>(in[2]) << 16;
        if (bpp == 4) pixel |= static_cast<uint32_t>(in[3]) << 24;
        for (int c = 0; c < 4; ++c) out[c] = Channel(pixel, scales[c]);
    }
}

}  // namespace

DDSImage::~DDSImage() {
    // Unlink the chain one image at a time so that a long chain does not recurse.
    std::unique_ptr<DDSImage> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

uint64_t DdsLayout::LevelBytes(int level) const {
    if (level < 0 || level >= mipCount) return 0;
    return levelBytes[level < kDistinctLevels ? level : kDistinctLevels - 1];
}

uint64_t DdsLayout::LevelOffset(int level) const {
    if (level <= 0) return 0;
    if (level > mipCount) level = mipCount;
    uint64_t offset = 0;
    const int distinct = level < kDistinctLevels ? level : kDistinctLevels;
    for (int k = 0; k < distinct; ++k) offset += levelBytes[k];
    // Levels past the distinct ones repeat the last size; at most 2^31 of at most 16 bytes.
    return offset + uint64_t(level - distinct) * levelBytes[kDistinctLevels - 1];
}

namespace {

// The kind and channel count of a block format, from its DXGI code or its four-character code;
// false when neither names one the reader decodes.
bool BlockKindOf(uint32_t dxgi, uint32_t fourCC, TextureKind* kind) {
    switch (dxgi) {
        case kDxgiBc4Typeless:
        case kDxgiBc4Unorm:
            *kind = TextureKind::Bc4;
            return true;
        case kDxgiBc4Snorm:
            *kind = TextureKind::Bc4s;
            return true;
        case kDxgiBc5Typeless:
        case kDxgiBc5Unorm:
            *kind = TextureKind::Bc5;
            return true;
        case kDxgiBc5Snorm:
            *kind = TextureKind::Bc5s;
            return true;
        case kDxgiBc6hTypeless:
        case kDxgiBc6hUf16:
            *kind = TextureKind::Bc6h;
            return true;
        case kDxgiBc6hSf16:
            *kind = TextureKind::Bc6hs;
            return true;
        case kDxgiBc7Typeless:
        case kDxgiBc7Unorm:
        case kDxgiBc7UnormSrgb:
            *kind = TextureKind::Bc7;
            return true;
        default:
            break;
    }
    switch (fourCC) {
        case kFourCCAti1:
        case kFourCCBc4u:
            *kind = TextureKind::Bc4;
            return true;
        case kFourCCBc4s:
            *kind = TextureKind::Bc4s;
            return true;
        case kFourCCAti2:
        case kFourCCBc5u:
            *kind = TextureKind::Bc5;
            return true;
        case kFourCCBc5s:
            *kind = TextureKind::Bc5s;
            return true;
        default:
            return false;
    }
}

int ChannelsOf(TextureKind kind) {
    switch (kind) {
        case TextureKind::Dxt1:
        case TextureKind::Bc6h:
        case TextureKind::Bc6hs:
            return 3;
        case TextureKind::Bc4:
        case TextureKind::Bc4s:
            return 1;
        case TextureKind::Bc5:
        case TextureKind::Bc5s:
            return 2;
        default:
            return 4;
    }
}

// The format part of the header: kind, channels and sRGB flag, or the refusal's text.
bool ParseFormat(const uint8_t* bytes, bool hasDx10, DdsLayout* layout, Failure* error) {
    uint32_t effectiveFourCC = ReadU32(bytes + kOffFourCC);
    if (hasDx10) {
        const uint32_t dxgi = ReadU32(bytes + kOffDxgiFormat);
        // Only the block formats come with their sRGB twins. The sRGB twin of code 28
        // (code 29) is refused: the pixel layout of code 28 is taken from the legacy masks,
        // and nothing says a writer fills them the same way for code 29.
        switch (dxgi) {
            case kDxgiR8G8B8A8Unorm:
                effectiveFourCC = kFourCCNone;
                break;
            case kDxgiBc1UnormSrgb:
                layout->isSrgb = true;
                [[fallthrough]];
            case kDxgiBc1Unorm:
                effectiveFourCC = kFourCCDxt1;
                break;
            case kDxgiBc2UnormSrgb:
                layout->isSrgb = true;
                [[fallthrough]];
            case kDxgiBc2Unorm:
                effectiveFourCC = kFourCCDxt3;
                break;
            case kDxgiBc3UnormSrgb:
                layout->isSrgb = true;
                [[fallthrough]];
            case kDxgiBc3Unorm:
                effectiveFourCC = kFourCCDxt5;
                break;
            default:
                if (!BlockKindOf(dxgi, 0, &layout->kind)) {
                    *error = Failure(DecodeCode::UnknownDxgi);
                    return false;
                }
                layout->isSrgb = dxgi == kDxgiBc7UnormSrgb;
                layout->channels = ChannelsOf(layout->kind);
                return true;
        }
    }

    switch (effectiveFourCC) {
        case kFourCCDxt1:
            layout->kind = TextureKind::Dxt1;
            break;
        case kFourCCDxt3:
            layout->kind = TextureKind::Dxt3;
            break;
        case kFourCCDxt5:
            layout->kind = TextureKind::Dxt5;
            break;
        case kFourCCNone: {
            const uint32_t bitCount = ReadU32(bytes + kOffRgbBitCount);
            if (bitCount != 32 && bitCount != 24 && bitCount != 16) {
                *error = Failure(DecodeCode::PixelSize);
                return false;
            }
            layout->kind = TextureKind::Rgba8;
            layout->bytesPerPixel = static_cast<int>(bitCount / 8);
            layout->masks[0] = ReadU32(bytes + kOffRBitMask);
            layout->masks[1] = ReadU32(bytes + kOffGBitMask);
            layout->masks[2] = ReadU32(bytes + kOffBBitMask);
            layout->masks[3] = ReadU32(bytes + kOffABitMask);
            break;
        }
        default:
            if (!BlockKindOf(0, effectiveFourCC, &layout->kind)) {
                *error = Failure(DecodeCode::UnknownFormat);
                return false;
            }
            break;
    }
    layout->channels = ChannelsOf(layout->kind);
    return true;
}

// Stored bytes of level k of one image of the layout's kind and sizes.
uint64_t LevelSize(const DdsLayout& layout, uint64_t k) {
    const uint64_t w = Shr(layout.width, k), h = Shr(layout.height, k);
    const uint64_t d = k == 0 ? AtLeast1(layout.depth) : AtLeast1(Shr(layout.depth, k));
    if (layout.kind == TextureKind::Rgba8) {
        const uint64_t bpp = static_cast<uint64_t>(layout.bytesPerPixel);
        return k == 0 ? bpp * w * h * d : bpp * AtLeast1(w) * AtLeast1(h) * d;
    }
    const uint64_t blockSize = TextureBlockBytes(layout.kind);
    const uint64_t bw = k == 0 ? (w + 3) / 4 : (AtLeast1(w) + 3) / 4;
    const uint64_t bh = k == 0 ? (h + 3) / 4 : (AtLeast1(h) + 3) / 4;
    return bw * bh * d * blockSize;
}

}  // namespace

bool ParseDdsLayout(const uint8_t* bytes, size_t size, DdsLayout* out, Failure* error) {
    if (!bytes || size == 0) {
        *error = Failure(DecodeCode::NoData);
        return false;
    }
    if (size < 4 || std::memcmp(bytes, kMagic, 4) != 0) {
        *error = Failure(DecodeCode::NotDds);
        return false;
    }
    if (size < kDataOffset) {
        *error = Failure(DecodeCode::ShortHeader);
        return false;
    }

    DdsLayout layout;
    const bool hasDx10 = ReadU32(bytes + kOffFourCC) == kFourCCDx10;
    layout.dataOffset = kDataOffset;
    uint32_t miscFlag = 0, arraySize = 1;
    if (hasDx10) {
        if (size < kDx10DataOffset) {
            *error = Failure(DecodeCode::ShortDx10);
            return false;
        }
        layout.dataOffset = kDx10DataOffset;
        miscFlag = ReadU32(bytes + kOffMiscFlag);
        arraySize = ReadU32(bytes + kOffArraySize);
    }
    if (!ParseFormat(bytes, hasDx10, &layout, error)) return false;

    layout.height = ReadU32(bytes + kOffHeight);
    layout.width = ReadU32(bytes + kOffWidth);
    layout.depth = ReadU32(bytes + kOffDepth);
    const uint32_t mipRaw = ReadU32(bytes + kOffMipMapCount);
    const uint64_t mips = mipRaw == 0 ? 1 : mipRaw;

    if (layout.width > kMaxDimension || layout.height > kMaxDimension ||
        uint64_t{layout.width} * layout.height * 4 > kMaxLevel0Bytes) {
        *error = Failure(DecodeCode::TooWide).Sizes(layout.width, layout.height);
        return false;
    }
    if (layout.depth > kMaxDepthOrArraySize) {
        *error = Failure(DecodeCode::TooDeep).Sizes(layout.depth);
        return false;
    }
    if (hasDx10 && arraySize > kMaxDepthOrArraySize) {
        *error = Failure(DecodeCode::ArrayTooLarge).Sizes(arraySize);
        return false;
    }
    if (mips > INT_MAX) {
        *error = Failure(DecodeCode::MipCount).Sizes(static_cast<int64_t>(mips));
        return false;
    }
    layout.mipCount = static_cast<int>(mips);

    layout.isCubeMap = (ReadU32(bytes + kOffCaps2) & kCaps2CubeFaces) != 0 ||
                       (hasDx10 && (miscFlag & kMiscTextureCube) != 0);
    layout.imageCount = 1;
    if (layout.isCubeMap) {
        layout.imageCount = kCubeFaceCount;
    } else if (hasDx10 && arraySize > 1) {
        layout.imageCount = arraySize;
        layout.isArray = true;
    }

    // Bytes of one image, every level, in 64 bits: the sides and the depth are bounded above,
    // so the sum of at most 2^31 levels cannot overflow, and no loop runs over the mip count.
    for (int k = 0; k < DdsLayout::kDistinctLevels; ++k)
        layout.levelBytes[k] = LevelSize(layout, static_cast<uint64_t>(k));
    layout.imageBytes = layout.LevelOffset(layout.mipCount);
    if (layout.imageBytes > (size - layout.dataOffset) / layout.imageCount) {
        *error = Failure(DecodeCode::ShortImages);
        return false;
    }
    // What one image holds once converted (masked pixels grow to 4 bytes) must fit dataSize.
    layout.keptBytes = layout.kind == TextureKind::Rgba8
                           ? layout.imageBytes / static_cast<uint64_t>(layout.bytesPerPixel) * 4
                           : layout.imageBytes;
    if (layout.keptBytes > UINT32_MAX) {
        *error = Failure(DecodeCode::TooWide).Sizes(layout.width, layout.height);
        return false;
    }
    *out = layout;
    return true;
}

namespace {

// Names of the DXGI formats a texture file is likely to hold and the reader does not decode.
const char* DxgiName(uint32_t code) {
    switch (code) {
        case 2:
            return "R32G32B32A32_FLOAT";
        case 10:
            return "R16G16B16A16_FLOAT";
        case 11:
            return "R16G16B16A16_UNORM";
        case 24:
            return "R10G10B10A2_UNORM";
        case 26:
            return "R11G11B10_FLOAT";
        case 29:
            return "R8G8B8A8_UNORM_SRGB";
        case 34:
            return "R16G16_FLOAT";
        case 35:
            return "R16G16_UNORM";
        case 41:
            return "R32_FLOAT";
        case 49:
            return "R8G8_UNORM";
        case 54:
            return "R16_FLOAT";
        case 56:
            return "R16_UNORM";
        case 61:
            return "R8_UNORM";
        case 65:
            return "A8_UNORM";
        case 67:
            return "R9G9B9E5_SHAREDEXP";
        case 70:
            return "BC1_TYPELESS";
        case 73:
            return "BC2_TYPELESS";
        case 76:
            return "BC3_TYPELESS";
        case 85:
            return "B5G6R5_UNORM";
        case 86:
            return "B5G5R5A1_UNORM";
        case 87:
            return "B8G8R8A8_UNORM";
        case 88:
            return "B8G8R8X8_UNORM";
        case 91:
            return "B8G8R8A8_UNORM_SRGB";
        case 93:
            return "B8G8R8X8_UNORM_SRGB";
        case 115:
            return "B4G4R4A4_UNORM";
        default:
            return nullptr;
    }
}

}  // namespace

PictureFormat DescribeDdsFormat(const uint8_t* bytes, size_t size) {
    using Kind = PictureFormat::Kind;
    if (!bytes || size < kDataOffset || std::memcmp(bytes, kMagic, 4) != 0) return {};
    const uint32_t fourCC = ReadU32(bytes + kOffFourCC);
    const bool hasDx10 = fourCC == kFourCCDx10;
    if (hasDx10 && size < kDx10DataOffset) return {};
    DdsLayout layout;
    Failure ignored;
    if (ParseFormat(bytes, hasDx10, &layout, &ignored)) {
        switch (layout.kind) {
            case TextureKind::Rgba8:
                return PictureFormat::Of(layout.masks[3] ? Kind::Rgba : Kind::Rgb,
                                         static_cast<uint32_t>(layout.bytesPerPixel * 8));
            case TextureKind::Bc4s:
                return PictureFormat::Of(Kind::Signed, 0, "BC4");
            case TextureKind::Bc5s:
                return PictureFormat::Of(Kind::Signed, 0, "BC5");
            case TextureKind::Bc6hs:
                return PictureFormat::Of(Kind::Signed, 0, "BC6H");
            default:
                return PictureFormat::Of(Kind::Named, 0, TextureKindName(layout.kind));
        }
    }
    if (hasDx10) {
        const uint32_t code = ReadU32(bytes + kOffDxgiFormat);
        // ASTC: 14 block sizes from code 133, each typeless, UNORM and UNORM_SRGB.
        static const char* const kAstc[14] = {"4x4",  "5x4",   "5x5",   "6x5",  "6x6",
                                              "8x5",  "8x6",   "8x8",   "10x5", "10x6",
                                              "10x8", "10x10", "12x10", "12x12"};
        if (code >= 133 && code < 133 + 14 * 4 && (code - 133) % 4 < 3)
            return PictureFormat::Of(Kind::Astc, 0, kAstc[(code - 133) / 4]);
        const char* name = DxgiName(code);
        return PictureFormat::Of(Kind::Dxgi, code, name ? name : "");
    }
    if (fourCC == kFourCCNone)
        return PictureFormat::Of(Kind::Masked, ReadU32(bytes + kOffRgbBitCount));
    if (fourCC < 256) return PictureFormat::Of(Kind::D3d, fourCC);
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(fourCC >> (8 * i));
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return PictureFormat::Of(Kind::FourCC, 0, text);
}

bool DDSImage::LoadFromMemory(const uint8_t* bytes, size_t size, twMemory::BufferPool* pool) {
    return Load(bytes, size, nullptr, pool);
}

bool DDSImage::Load(twMemory::LargeBuffer&& file, twMemory::BufferPool* pool) {
    twMemory::LargeBuffer taken = std::move(file);
    return Load(taken.data(), taken.size(), &taken, pool);
}

bool DDSImage::Load(const uint8_t* bytes, size_t size, twMemory::LargeBuffer* file,
                    twMemory::BufferPool* pool) {
    next.reset();
    storage.Reset();
    data = nullptr;
    dataBytes = dataSize = 0;
    width = height = 0;
    DdsLayout layout;
    if (!ParseDdsLayout(bytes, size, &layout, &lastFailure)) return false;

    ChannelScale scales[4];
    const bool widen = layout.kind == TextureKind::Rgba8;
    if (widen)
        for (int c = 0; c < 4; ++c) scales[c] = MakeChannelScale(layout.masks[c]);

    // The images lie one after another from dataOffset, imageBytes each; once loaded they are
    // keptBytes each (the same unless masked pixels were widened).
    const uint8_t* first = bytes + layout.dataOffset;
    uint64_t stride = layout.keptBytes;
    if (!widen && file) {
        storage = std::move(*file);
        first = storage.data() + layout.dataOffset;
        stride = layout.imageBytes;
    } else if (!storage.Allocate(static_cast<size_t>(layout.keptBytes * layout.imageCount), nullptr,
                                 pool)) {
        lastFailure = Failure(DecodeCode::NoMemory);
        return false;
    } else if (widen) {
        for (uint32_t i = 0; i < layout.imageCount; ++i)
            ConvertMaskedPixels(first + i * layout.imageBytes, storage.data() + i * stride,
                                layout.imageBytes / layout.bytesPerPixel, layout.bytesPerPixel,
                                scales);
        first = storage.data();
    } else {
        std::memcpy(storage.data(), first,
                    static_cast<size_t>(layout.keptBytes * layout.imageCount));
        first = storage.data();
    }

    try {
        DDSImage* image = this;
        for (uint32_t i = 0; i < layout.imageCount; ++i) {
            image->width = layout.width;
            image->height = layout.height;
            image->depth = layout.depth;
            image->mipCount = layout.mipCount;
            image->isCubeMap = layout.isCubeMap;
            image->isArray = layout.isArray;
            image->isSrgb = i == 0 && layout.isSrgb;
            image->channels = layout.channels;
            image->kind = layout.kind;
            image->data = first + i * stride;
            image->dataBytes = layout.keptBytes;
            image->dataSize = static_cast<uint32_t>(layout.keptBytes);
            for (int k = 1; k < DdsLayout::kDistinctLevels; ++k) {
                const uint64_t stored = layout.LevelBytes(k - 1);
                image->levelOffsets[k] =
                    image->levelOffsets[k - 1] +
                    (widen ? stored / static_cast<uint64_t>(layout.bytesPerPixel) * 4 : stored);
            }
            if (i + 1 < layout.imageCount) {
                image->next = std::make_unique<DDSImage>();
                image = image->next.get();
            }
        }
    } catch (const std::bad_alloc&) {
        next.reset();
        storage.Reset();
        data = nullptr;
        dataBytes = dataSize = 0;
        width = height = 0;
        lastFailure = Failure(DecodeCode::NoMemory);
        return false;
    }
    return true;
}

uint32_t DDSImage::LevelWidth(int level) const {
    return level <= 0 ? width : std::max<uint32_t>(1, width >> std::min(level, 31));
}

uint32_t DDSImage::LevelHeight(int level) const {
    return level <= 0 ? height : std::max<uint32_t>(1, height >> std::min(level, 31));
}

std::unique_ptr<Bitmap> DDSImage::ToBitmap(int level, twMemory::BufferPool* pool) {
    if (level < 0 || (level > 0 && level >= std::min(mipCount, DdsLayout::kDistinctLevels))) {
        lastFailure = Failure(DecodeCode::NoTexture);
        return nullptr;
    }
    const uint32_t lw = LevelWidth(level), lh = LevelHeight(level);
    if (lw < 8 || lh < 8 || !data) {
        lastFailure = Failure(DecodeCode::NoTexture);
        return nullptr;
    }
    const int w = static_cast<int>(lw), h = static_cast<int>(lh);
    const uint64_t pixelBytes = uint64_t{lw} * lh * 4;
    const uint64_t blockBytes = uint64_t{(lw + 3) / 4} * ((lh + 3) / 4) * TextureBlockBytes(kind);
    const uint64_t start = levelOffsets[level];
    if (start > dataBytes ||
        (kind == TextureKind::Rgba8 ? pixelBytes : blockBytes) > dataBytes - start) {
        lastFailure = Failure(DecodeCode::NoTexture);
        return nullptr;
    }

    // Every pixel is written below.
    auto bitmap = std::make_unique<Bitmap>();
    if (!bitmap->SetSizeToFill(w, h, PixelFormat::pf32bit, pool)) {
        lastFailure = Failure(DecodeCode::CreateBitmap).Sizes(lw, lh);
        return nullptr;
    }
    // The bitmap's rows are packed top to bottom like the RGBA buffer, so the pixels are
    // made in place and then turned into blue, green, red, alpha.
    uint8_t* pixels = bitmap->Bits();
    if (kind == TextureKind::Rgba8)
        std::memcpy(pixels, data + start, pixelBytes);
    else
        DecompressBlocks(pixels, data + start, w, h, 1, kind);
    for (uint64_t i = 0; i < pixelBytes; i += 4) {
        const uint8_t red = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = red;
    }
    return bitmap;
}

PictureInfo DescribeTexture(const DDSImage& image, const PictureFormat& format) {
    PictureInfo info;
    info.width = image.GetWidth();
    info.height = image.GetHeight();
    info.format = format;
    info.mips = image.GetMipCount();
    info.cubeMap = image.IsCubeMap();
    info.images = 0;
    for (const DDSImage* i = &image; i; i = i->GetNext()) ++info.images;
    info.slices = std::max<int64_t>(1, image.GetDepth());
    return info;
}

}  // namespace twImageFiles
