#include "images/Ddsimage.h"

#include <climits>
#include <cstring>
#include <new>

#include "images/Ddsformat.h"
#include "support/Bytes.h"

namespace twImageFiles {

using namespace dds;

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

// Right and left shift that move a channel mask's top bit to bit 7 (zeros fill below it).
struct ChannelShift {
    uint32_t mask;
    int right;
    int left;
};

ChannelShift MakeChannelShift(uint32_t mask) {
    ChannelShift s{mask, 0, 0};
    if (mask >= 256)
        while ((mask >> s.right) >= 256) ++s.right;
    if (mask != 0 && mask < 128)
        while ((mask << s.left) < 128) ++s.left;
    return s;
}

inline uint32_t Channel(uint32_t pixel, const ChannelShift& s) {
    return (((pixel & s.mask) << s.left) >> s.right) & 0xFF;
}

// Masked 16-, 24- or 32-bit pixels (n of them, bpp bytes each) to RGBA, red first.
void ConvertMaskedPixels(const uint8_t* in, uint8_t* out, size_t n, int bpp,
                         const ChannelShift shifts[4]) {
    for (size_t i = 0; i < n; ++i, in += bpp, out += 4) {
        uint32_t pixel = in[0] | (static_cast<uint32_t>(in[1]) << 8);
        if (bpp >= 3) pixel |= static_cast<uint32_t>(in[2]) << 16;
        if (bpp == 4) pixel |= static_cast<uint32_t>(in[3]) << 24;
        for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(Channel(pixel, shifts[c]));
    }
}

}  // namespace

DDSImage::~DDSImage() {
    // Unlink the chain one image at a time so that a long chain does not recurse.
    std::unique_ptr<DDSImage> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

bool DDSImage::LoadFromMemory(const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0) {
        lastError = "No data to decode";
        return false;
    }
    if (size < 4 || std::memcmp(bytes, kMagic, 4) != 0) {
        lastError = "Not a valid DDS file";
        return false;
    }
    if (size < kDataOffset) {
        lastError = "DDS data is shorter than its header";
        return false;
    }

    const uint32_t fourCC = ReadU32(bytes + kOffFourCC);
    const bool hasDx10 = fourCC == kFourCCDx10;
    size_t dataStart = kDataOffset;
    uint32_t effectiveFourCC = fourCC;
    bool srgb = false;
    uint32_t miscFlag = 0, arraySize = 1;
    if (hasDx10) {
        if (size < kDx10DataOffset) {
            lastError = "DDS data is shorter than its DX10 header";
            return false;
        }
        dataStart = kDx10DataOffset;
        miscFlag = ReadU32(bytes + kOffMiscFlag);
        arraySize = ReadU32(bytes + kOffArraySize);
        // Only the block formats come with their sRGB twins. The sRGB twin of code 28
        // (code 29) is refused: the pixel layout of code 28 is taken from the legacy masks,
        // and nothing says a writer fills them the same way for code 29.
        switch (ReadU32(bytes + kOffDxgiFormat)) {
            case kDxgiR8G8B8A8Unorm:
                effectiveFourCC = kFourCCNone;
                break;
            case kDxgiBc1Unorm:
                effectiveFourCC = kFourCCDxt1;
                break;
            case kDxgiBc1UnormSrgb:
                effectiveFourCC = kFourCCDxt1;
                srgb = true;
                break;
            case kDxgiBc2Unorm:
                effectiveFourCC = kFourCCDxt3;
                break;
            case kDxgiBc2UnormSrgb:
                effectiveFourCC = kFourCCDxt3;
                srgb = true;
                break;
            case kDxgiBc3Unorm:
                effectiveFourCC = kFourCCDxt5;
                break;
            case kDxgiBc3UnormSrgb:
                effectiveFourCC = kFourCCDxt5;
                srgb = true;
                break;
            default:
                lastError = "Unrecognized DDS DXGI image format";
                return false;
        }
    }

    TextureKind newKind;
    int newChannels = 4;
    const uint32_t bitCount = ReadU32(bytes + kOffRgbBitCount);
    switch (effectiveFourCC) {
        case kFourCCDxt1:
            newKind = TextureKind::Dxt1;
            newChannels = 3;
            break;
        case kFourCCDxt3:
            newKind = TextureKind::Dxt3;
            break;
        case kFourCCDxt5:
            newKind = TextureKind::Dxt5;
            break;
        case kFourCCNone:
            if (bitCount != 32 && bitCount != 24 && bitCount != 16) {
                lastError = "Unsupported DDS pixel byte size";
                return false;
            }
            newKind = TextureKind::Rgba8;
            break;
        default:
            lastError = "Unrecognized DDS image format";
            return false;
    }

    const uint32_t newHeight = ReadU32(bytes + kOffHeight);
    const uint32_t newWidth = ReadU32(bytes + kOffWidth);
    const uint32_t newDepth = ReadU32(bytes + kOffDepth);
    const uint32_t mipRaw = ReadU32(bytes + kOffMipMapCount);
    const uint64_t mips = mipRaw == 0 ? 1 : mipRaw;

    if (newWidth > kMaxDimension || newHeight > kMaxDimension ||
        uint64_t{newWidth} * newHeight * 4 > kMaxLevel0Bytes) {
        lastError = "DDS texture is too large (" + std::to_string(newWidth) + " by " +
                    std::to_string(newHeight) + ")";
        return false;
    }
    if (newDepth > kMaxDepthOrArraySize) {
        lastError = "DDS texture is too deep (" + std::to_string(newDepth) + " slices)";
        return false;
    }
    if (hasDx10 && arraySize > kMaxDepthOrArraySize) {
        lastError = "DDS texture array is too large (" + std::to_string(arraySize) + " elements)";
        return false;
    }

    if (mips > INT_MAX) {
        lastError = "DDS mipmap count is out of range (" + std::to_string(mips) + ")";
        return false;
    }

    const bool cube = (ReadU32(bytes + kOffCaps2) & kCaps2CubeFaces) != 0 ||
                      (hasDx10 && (miscFlag & kMiscTextureCube) != 0);
    bool array = false;
    uint64_t imageCount = 1;
    if (cube) {
        imageCount = kCubeFaceCount;
    } else if (hasDx10 && arraySize > 1) {
        imageCount = arraySize;
        array = true;
    }

    // Bytes of one image, all levels, in 64 bits. The loop stops as soon as the images no
    // longer fit in the data, so a huge mip count cannot keep it going: every level adds at
    // least one block or pixel.
    const uint64_t available = size - dataStart;
    const uint64_t perImageLimit = available / imageCount;
    const uint64_t slices0 = AtLeast1(newDepth);
    const uint64_t bpp = bitCount / 8;
    uint64_t imageSize = 0;
    for (uint64_t k = 0; k < mips; ++k) {
        const uint64_t w = Shr(newWidth, k), h = Shr(newHeight, k);
        const uint64_t d = k == 0 ? slices0 : AtLeast1(Shr(newDepth, k));
        if (newKind == TextureKind::Rgba8) {
            imageSize += k == 0 ? bpp * w * h * d : bpp * AtLeast1(w) * AtLeast1(h) * d;
        } else {
            const uint64_t blockSize = newKind == TextureKind::Dxt1 ? 8 : 16;
            const uint64_t bw = k == 0 ? (w + 3) / 4 : (AtLeast1(w) + 3) / 4;
            const uint64_t bh = k == 0 ? (h + 3) / 4 : (AtLeast1(h) + 3) / 4;
            imageSize += bw * bh * d * blockSize;
        }
        if (imageSize > perImageLimit) break;
    }
    if (imageSize > perImageLimit) {
        lastError = "DDS data is shorter than the image data its header announces";
        return false;
    }
    // What one image holds once converted (masked pixels grow to 4 bytes) must fit dataSize.
    const uint64_t keptSize = newKind == TextureKind::Rgba8 ? imageSize / bpp * 4 : imageSize;
    if (keptSize > UINT32_MAX) {
        lastError = "DDS texture is too large (" + std::to_string(newWidth) + " by " +
                    std::to_string(newHeight) + ")";
        return false;
    }

    ChannelShift shifts[4] = {};
    if (newKind == TextureKind::Rgba8) {
        shifts[0] = MakeChannelShift(ReadU32(bytes + kOffRBitMask));
        shifts[1] = MakeChannelShift(ReadU32(bytes + kOffGBitMask));
        shifts[2] = MakeChannelShift(ReadU32(bytes + kOffBBitMask));
        shifts[3] = MakeChannelShift(ReadU32(bytes + kOffABitMask));
    }

    try {
        next.reset();
        const uint8_t* pos = bytes + dataStart;
        DDSImage* image = this;
        for (uint64_t i = 0; i < imageCount; ++i) {
            image->width = newWidth;
            image->height = newHeight;
            image->depth = newDepth;
            image->mipCount = static_cast<int>(mips);
            image->isCubeMap = cube;
            image->isArray = array;
            image->isSrgb = i == 0 && srgb;
            image->channels = newChannels;
            image->kind = newKind;
            auto block = std::make_unique<uint8_t[]>(keptSize);
            if (newKind == TextureKind::Rgba8)
                ConvertMaskedPixels(pos, block.get(), imageSize / bpp, static_cast<int>(bpp),
                                    shifts);
            else
                std::memcpy(block.get(), pos, imageSize);
            image->data = std::move(block);
            image->dataBytes = keptSize;
            image->dataSize = static_cast<uint32_t>(keptSize);
            pos += imageSize;
            if (i + 1 < imageCount) {
                image->next = std::make_unique<DDSImage>();
                image = image->next.get();
            }
        }
    } catch (const std::bad_alloc&) {
        next.reset();
        data.reset();
        dataBytes = dataSize = 0;
        width = height = 0;
        lastError = "Not enough memory for the DDS texture";
        return false;
    }
    return true;
}

std::unique_ptr<Bitmap> DDSImage::ToBitmap() {
    if (width < 8 || height < 8 || !data) {
        lastError = "No texture loaded";
        return nullptr;
    }
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const uint64_t pixelBytes = uint64_t{width} * height * 4;
    const uint64_t blockBytes =
        uint64_t{(width + 3) / 4} * ((height + 3) / 4) * (kind == TextureKind::Dxt1 ? 8 : 16);
    if ((kind == TextureKind::Rgba8 ? pixelBytes : blockBytes) > dataBytes) {
        lastError = "No texture loaded";
        return nullptr;
    }

    auto bitmap = std::make_unique<Bitmap>();
    if (!bitmap->SetSize(w, h, PixelFormat::pf32bit)) {
        lastError = "Error creating bitmap (" + std::to_string(width) + " by " +
                    std::to_string(height) + ")";
        return nullptr;
    }
    // The bitmap's rows are packed top to bottom like the RGBA buffer, so the pixels are
    // made in place and then turned into blue, green, red, alpha.
    uint8_t* pixels = bitmap->Bits();
    if (kind == TextureKind::Rgba8)
        std::memcpy(pixels, data.get(), pixelBytes);
    else
        DecompressBlocks(pixels, data.get(), w, h, 1, kind);
    for (uint64_t i = 0; i < pixelBytes; i += 4) {
        const uint8_t red = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = red;
    }
    return bitmap;
}

}  // namespace twImageFiles
