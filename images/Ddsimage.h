// DDS textures read from memory: DXT1/3/5, 16/24/32-bit masked pixels, the DX10 header,
// mip chains, cube maps and arrays. Only level 0 of the first image becomes a bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "images/Bitmap.h"
#include "images/Decompressdxt.h"

namespace twImageFiles {

class DDSImage {
  public:
    DDSImage() = default;
    // Releases the whole chain behind this image without recursing through it.
    ~DDSImage();
    DDSImage(const DDSImage&) = delete;
    DDSImage& operator=(const DDSImage&) = delete;

    // Parses a whole DDS file; false with lastError set. Copies what it keeps.
    bool LoadFromMemory(const uint8_t* data, size_t size);
    // Level 0 of the first image as a 32-bit bitmap, or null with lastError set.
    std::unique_ptr<Bitmap> ToBitmap();
    const std::string& GetLastError() const { return lastError; }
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
    const uint8_t* GetData() const { return data.get(); }
    uint32_t GetDataSize() const { return dataSize; }

  private:
    std::string lastError;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    int channels = 0;
    int mipCount = 0;
    bool isCubeMap = false;
    bool isArray = false;
    bool isSrgb = false;
    TextureKind kind = TextureKind::Rgba8;
    std::unique_ptr<uint8_t[]> data;
    std::unique_ptr<DDSImage> next;
    uint32_t dataSize = 0;
    // Bytes actually held in data (dataSize can be changed by SetDataSize).
    uint64_t dataBytes = 0;
};

}  // namespace twImageFiles
