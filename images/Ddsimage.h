// DDS textures read from memory: DXT1/3/5, 16/24/32-bit masked pixels, the DX10 header,
// mip chains, cube maps and arrays. Only level 0 of the first image becomes a bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "images/Bitmap.h"
#include "images/Decompressdxt.h"
#include "support/Failure.h"
#include "support/Largebuffer.h"
#include "support/Pictureinfo.h"

namespace twImageFiles {

// What a DDS header announces, worked out from the header alone: the layout of the image
// data that follows it. Every image of a file (cube face, array element) has this layout.
struct DdsLayout {
    // Levels from this one on all have the same size: each side (at most 16384) and the depth
    // (at most 2048) have shrunk to 1.
    static constexpr int kDistinctLevels = 16;

    TextureKind kind = TextureKind::Rgba8;
    int channels = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    int mipCount = 0;
    bool isCubeMap = false;
    bool isArray = false;
    bool isSrgb = false;
    uint32_t imageCount = 0;
    size_t dataOffset = 0;    // file offset of the first image
    uint64_t imageBytes = 0;  // stored bytes of one image, every level
    uint64_t keptBytes = 0;   // bytes one image holds once loaded (masked pixels become 4)
    int bytesPerPixel = 0;    // masked pixels: 2, 3 or 4; 0 for block kinds
    uint32_t masks[4] = {};   // masked pixels: red, green, blue and alpha masks
    uint64_t levelBytes[kDistinctLevels] = {};  // stored bytes of levels 0 to 15

    // Stored bytes of a level (0 outside 0 .. mipCount - 1) and where it starts in an image.
    uint64_t LevelBytes(int level) const;
    uint64_t LevelOffset(int level) const;
};

// Reads the header of a whole DDS file held in data and checks that the file holds every
// image it announces. False with *error (a DecodeCode) when it refuses the file.
bool ParseDdsLayout(const uint8_t* data, size_t size, DdsLayout* layout,
                    twFailures::Failure* error);

// The format a DDS file's header names, as a user knows it, whether the reader decodes it or
// not: DXT5, BC7, BC5 signed, 32-bit RGBA, 8-bit masked pixels, ASTC 6x6, DXGI format 2
// (R32G32B32A32_FLOAT), FourCC 'ETC1', D3D format 113 (see PictureFormatText). Kind None when
// data is no DDS header. A refusal names this format beside its reason.
twPictures::PictureFormat DescribeDdsFormat(const uint8_t* data, size_t size);

class DDSImage;
// What a person is told about a loaded texture: its size, format, mip levels, cube map, array
// or slices. format is DescribeDdsFormat of the file (which tells 24-bit RGB from 32-bit RGBA).
twPictures::PictureInfo DescribeTexture(const DDSImage& image,
                                        const twPictures::PictureFormat& format);

class DDSImage {
  public:
    DDSImage() = default;
    // Releases the whole chain behind this image without recursing through it.
    ~DDSImage();
    DDSImage(const DDSImage&) = delete;
    DDSImage& operator=(const DDSImage&) = delete;

    // Parses a whole DDS file (ParseDdsLayout); false with the failure set. Copies what it keeps
    // (into a buffer from pool when one is given).
    bool LoadFromMemory(const uint8_t* data, size_t size, twMemory::BufferPool* pool = nullptr);
    // The same with the file's buffer taken over: block-compressed images are used where they
    // lie in it, not copied; masked pixels are widened into a buffer of their own and the
    // file's buffer let go of.
    bool Load(twMemory::LargeBuffer&& file, twMemory::BufferPool* pool = nullptr);
    // Level 0 (or the given mip level) of the first image as a 32-bit bitmap (its pixels from
    // pool when one is given), or null with the failure set; a level of fewer than 8 pixels
    // either way, or beyond the 16th, is refused.
    std::unique_ptr<Bitmap> ToBitmap(int level = 0, twMemory::BufferPool* pool = nullptr);
    // The width and height of a mip level.
    uint32_t LevelWidth(int level) const;
    uint32_t LevelHeight(int level) const;
    // Why the last load or bitmap failed (a DecodeCode).
    const twFailures::Failure& GetLastFailure() const { return lastFailure; }
    DDSImage* GetNext() const { return next.get(); }
    void SetDataSize(uint32_t size) { dataSize = size; }

    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }
    uint32_t GetDepth() const { return depth; }
    int GetChannels() const { return channels; }
    int GetMipCount() const { return mipCount; }
    bool IsCubeMap() const { return isCubeMap; }
    bool IsArray() const { return isArray; }
    bool IsSrgb() const { return isSrgb; }
    TextureKind GetKind() const { return kind; }
    const uint8_t* GetData() const { return data; }
    uint32_t GetDataSize() const { return dataSize; }

  private:
    // file, when given, holds bytes and may be taken over.
    bool Load(const uint8_t* bytes, size_t size, twMemory::LargeBuffer* file,
              twMemory::BufferPool* pool);

    twFailures::Failure lastFailure;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    int channels = 0;
    int mipCount = 0;
    bool isCubeMap = false;
    bool isArray = false;
    bool isSrgb = false;
    TextureKind kind = TextureKind::Rgba8;
    // The bytes of every image of the chain, held by the first one; each image's data lies in
    // them.
    twMemory::LargeBuffer storage;
    const uint8_t* data = nullptr;
    std::unique_ptr<DDSImage> next;
    uint32_t dataSize = 0;
    // Bytes actually held in data (dataSize can be changed by SetDataSize).
    uint64_t dataBytes = 0;
    // Where each of the first levels starts in data.
    uint64_t levelOffsets[DdsLayout::kDistinctLevels] = {};
};

}  // namespace twImageFiles
