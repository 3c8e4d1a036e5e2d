// Preview decoding: an entry to a bitmap, or the reason why not. Writes no log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "images/Bitmap.h"
#include "support/Failure.h"
#include "support/Largebuffer.h"
#include "support/Pictureinfo.h"

namespace twVX9 {
class vxPakFile;
}

namespace twJobs {

// The largest entry a preview reads: the decoders refuse a first picture level above 256 MiB
// as pixels; with its smaller levels that is below 384 MiB of data. A larger entry is refused
// before any of it is read.
constexpr int64_t kMaxPreviewEntryBytes = 384ll << 20;

struct PreviewResult {
    std::unique_ptr<Bitmap> bitmap;  // 32-bit, full size; null on failure
    twFailures::Failure reason;      // on failure: why (a DecodeCode with the entry's path)
    // On success: the picture's size and format ("2048 x 2048, DXT5, 12 mips", "64 x 64, PNG").
    twPictures::PictureInfo info;
    // On failure: the window's gallery writes no log line for it. It logs an entry it cannot
    // read as a PNG or asset image, a texture that is no DDS or cannot become a bitmap, and an
    // entry over the limit; it stays quiet about a PNG that does not decode, an asset image
    // cut short or made with another key, and a texture whose data cannot be read.
    bool quiet = false;
};

// True when the entry's name (".PNG", ".IMG" or ".DDS", any letter case) is one a preview
// can be made of.
bool HasPreviewKind(const std::string& name);

// What is told of a decoded PNG or asset image: its size and kind.
twPictures::PictureInfo PngPictureInfo(const Bitmap& bitmap, bool asset);

// Decodes the entry at index with the asset image key (see MakeAssetKey). A failure is a
// DecodeCode with the entry's path: Png, Dds or DdsBitmap with the reason beneath as its cause,
// NotAPicture, or TooLarge for an entry over the limit. The entry's bytes and the picture's
// pixels come from pool when one is given (a worker decoding pictures in turn).
PreviewResult DecodePreview(twVX9::vxPakFile& archive, int index, const uint8_t* key,
                            twMemory::BufferPool* pool = nullptr);

}  // namespace twJobs
