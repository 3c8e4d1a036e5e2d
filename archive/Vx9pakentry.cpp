#include "archive/Vx9pakentry.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>

#include "archive/Binaryfile.h"
#include "archive/Pakformat.h"
#include "support/Filesystem.h"
#include "support/Platform.h"

namespace twVX9 {

namespace {

std::unique_ptr<uint8_t[]> NewBlock(size_t size) {
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    // A large block is filled once from start to end: fewer, larger pages fill it faster.
    if (block) twPlatform::AdviseLargeBlock(block.get(), size);
    return block;
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor per thread, kept between reads: the gallery reads many small entries.
libdeflate_decompressor* Decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

}  // namespace

void vxPakEntry::Load(twFiles::BinaryFile& file) {
    path = file.ReadString();
    offset = file.ReadInt32();
    size = file.ReadInt32();
    checksum = file.ReadUInt32();
}

std::string vxPakEntry::GetFolder() const {
    return ExtractPathFolder(path, true);
}

std::string vxPakEntry::GetFileName() const {
    return ExtractPathFileName(path);
}

std::unique_ptr<uint8_t[]> vxPakEntry::ReadData(twFiles::BinaryFile& file,
                                                uint8_t compression) const {
    if (!file.IsOpen()) return nullptr;
    if (offset < 0 || size < 0) return nullptr;
    const int64_t fileSize = file.GetSize();
    const int64_t available = fileSize < 0 ? 0 : std::max<int64_t>(0, fileSize - offset);
    file.Seek(offset);
    file.ClearShortRead();

    if (compression == kCompressionStored) {
        // The file must hold every byte: bytes that were never read are never handed out.
        if (size > available) return nullptr;
        auto block = NewBlock(static_cast<size_t>(size));
        if (!block) return nullptr;
        if (size > 0 && file.ReadBytes(block.get(), size) != size) return nullptr;
        return block;
    }
    if (compression != kCompressionChunked) return nullptr;

    // No chunk sequence inflates beyond deflate's best ratio of what the file still holds.
    if (static_cast<int64_t>(size) > available * kMaxInflateRatio) return nullptr;
    libdeflate_decompressor* decompressor = Decompressor();
    auto block = NewBlock(static_cast<size_t>(size));
    if (!decompressor || !block) return nullptr;
    std::unique_ptr<uint8_t[]> input;  // for a chunk that cannot be read in place

    int32_t produced = 0;
    while (produced < size) {
        const uint32_t compressedLength = file.ReadUInt32();
        if (file.ShortRead() || compressedLength > static_cast<uint32_t>(kChunkInputBound)) {
            return nullptr;
        }
        // Most chunks are inflated straight from the stream's buffer; the rest are copied into
        // the input buffer first, with the same result.
        const uint8_t* chunk = file.ReadInPlace(static_cast<int>(compressedLength));
        size_t n = compressedLength;
        if (!chunk) {
            if (!input) input = NewBlock(kChunkInputBound);
            if (!input) return nullptr;
            n = static_cast<size_t>(
                file.ReadBytes(input.get(), static_cast<int>(compressedLength)));
            chunk = input.get();
        }
        const size_t capacity = static_cast<size_t>(std::min(kChunkMaxOutput, size - produced));
        size_t actual = 0;
        const libdeflate_result result = libdeflate_zlib_decompress(
            decompressor, chunk, n, block.get() + produced, capacity, &actual);
        if (result != LIBDEFLATE_SUCCESS || actual == 0) return nullptr;
        produced += static_cast<int32_t>(actual);
    }
    return block;
}

}  // namespace twVX9
