#include "archive/Vx9pakentry.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "archive/Binaryfile.h"
#include "archive/Pakformat.h"
#include "support/Filesystem.h"
#include "support/Inflate.h"

using twFailures::Failure;
using twFailures::ReadCode;

namespace twVX9 {

vxPakEntry::vxPakEntry(const vxPakEntry& other)
    : offset(other.offset), size(other.size), checksum(other.checksum) {
    SetOwnedPath(other.pathData, other.pathLength);
}

vxPakEntry& vxPakEntry::operator=(const vxPakEntry& other) {
    if (this != &other) {
        SetOwnedPath(other.pathData, other.pathLength);
        offset = other.offset;
        size = other.size;
        checksum = other.checksum;
    }
    return *this;
}

vxPakEntry::vxPakEntry(vxPakEntry&& other) noexcept
    : pathData(other.pathData),
      pathLength(other.pathLength),
      ownsPath(other.ownsPath),
      offset(other.offset),
      size(other.size),
      checksum(other.checksum) {
    other.pathData = "";
    other.pathLength = 0;
    other.ownsPath = false;
}

vxPakEntry& vxPakEntry::operator=(vxPakEntry&& other) noexcept {
    if (this != &other) {
        ReleasePath();
        pathData = other.pathData;
        pathLength = other.pathLength;
        ownsPath = other.ownsPath;
        offset = other.offset;
        size = other.size;
        checksum = other.checksum;
        other.pathData = "";
        other.pathLength = 0;
        other.ownsPath = false;
    }
    return *this;
}

void vxPakEntry::ReleasePath() {
    if (ownsPath) delete[] pathData;
    pathData = "";
    pathLength = 0;
    ownsPath = false;
}

void vxPakEntry::SetOwnedPath(const char* data, size_t length) {
    // The bytes may be this entry's own: copy them before letting go of the old ones.
    char* copy = nullptr;
    if (length > 0) {
        copy = new char[length];
        std::memcpy(copy, data, length);
    }
    ReleasePath();
    if (copy) {
        pathData = copy;
        pathLength = static_cast<uint16_t>(length);
        ownsPath = true;
    }
}

void vxPakEntry::Load(twFiles::BinaryFile& file) {
    const std::string path = file.ReadString();
    SetOwnedPath(path.data(), path.size());
    offset = file.ReadInt32();
    size = file.ReadInt32();
    checksum = file.ReadUInt32();
}

std::string vxPakEntry::GetFolder() const {
    return ExtractPathFolder(GetPath(), true);
}

std::string vxPakEntry::GetFileName() const {
    return ExtractPathFileName(GetPath());
}

namespace {

// Checks what the file can hold before anything is allocated: the bytes after the offset, or
// false with *failure set.
bool CheckBounds(const twFiles::BinaryFile& file, uint8_t compression, int32_t offset, int32_t size,
                 Failure* failure) {
    if (!file.IsOpen()) {
        *failure = Failure(ReadCode::ArchiveNotOpen);
        return false;
    }
    if (compression != kCompressionStored && compression != kCompressionChunked) {
        *failure = Failure(ReadCode::UnknownCompression).Sizes(compression);
        return false;
    }
    if (offset < 0) {
        *failure = Failure(ReadCode::OffsetOutside).At(offset);
        return false;
    }
    const int64_t fileSize = file.GetSize();
    const int64_t available = fileSize < 0 ? 0 : std::max<int64_t>(0, fileSize - offset);
    // Stored data must all be in the file; chunks inflate by deflate's best ratio at most.
    const int64_t bound =
        compression == kCompressionStored ? available : available * kMaxInflateRatio;
    if (static_cast<int64_t>(size) > bound) {
        *failure = Failure(ReadCode::SizeBeyondFile).Sizes(size);
        return false;
    }
    return true;
}

// Walks the chunks of a compressed entry of `size` bytes from the stream's position. For each
// chunk, target(produced, &capacity) names where its bytes go (at most capacity of them) and
// deliver(data, n) takes them. False with *failure set on the first chunk that breaks a rule.
template <class Target, class Deliver>
bool InflateChunks(twFiles::BinaryFile& file, int32_t size, Target target, Deliver deliver,
                   Failure* failure) {
    libdeflate_decompressor* decompressor = twDeflate::ThreadDecompressor();
    if (!decompressor) {
        *failure = Failure(ReadCode::NoMemory);
        return false;
    }
    std::unique_ptr<uint8_t[]> input;  // for a chunk that cannot be read in place
    const auto cutShort = [&] { *failure = Failure(ReadCode::CutShort).At(file.GetSize()); };
    int32_t produced = 0;
    while (produced < size) {
        const int64_t chunkAt = file.GetPosition();
        const uint32_t compressedLength = file.ReadUInt32();
        if (file.ShortRead()) {
            cutShort();
            return false;
        }
        if (compressedLength == 0 || compressedLength > static_cast<uint32_t>(kChunkInputBound)) {
            *failure = Failure(ReadCode::ChunkLength).Sizes(compressedLength).At(chunkAt);
            return false;
        }
        // Most chunks are inflated straight from the stream's buffer; the rest are copied into
        // the input buffer first, with the same result.
        const uint8_t* chunk = file.ReadInPlace(static_cast<int>(compressedLength));
        size_t n = compressedLength;
        if (!chunk) {
            if (!input) input.reset(new (std::nothrow) uint8_t[kChunkInputBound]);
            if (!input) {
                *failure = Failure(ReadCode::NoMemory);
                return false;
            }
            n = static_cast<size_t>(
                file.ReadBytes(input.get(), static_cast<int>(compressedLength)));
            chunk = input.get();
        }
        size_t capacity = 0;
        uint8_t* out = target(produced, &capacity);
        size_t actual = 0;
        const libdeflate_result result =
            libdeflate_zlib_decompress(decompressor, chunk, n, out, capacity, &actual);
        if (result == LIBDEFLATE_SUCCESS && actual > 0 &&
            actual <= static_cast<size_t>(size - produced)) {
            if (!deliver(out, actual)) {
                *failure = Failure(ReadCode::Cancelled);
                return false;
            }
            produced += static_cast<int32_t>(actual);
            continue;
        }
        // What went wrong, found out on this failing chunk only.
        if (result == LIBDEFLATE_SUCCESS && actual == 0) {
            *failure = Failure(ReadCode::ChunkEmpty).At(chunkAt);
        } else if (result == LIBDEFLATE_SUCCESS || result == LIBDEFLATE_INSUFFICIENT_SPACE) {
            // Inflate it again into room for a whole chunk to tell the two faults apart.
            std::unique_ptr<uint8_t[]> whole(new (std::nothrow) uint8_t[kChunkMaxOutput]);
            size_t wholeSize = 0;
            if (whole &&
                libdeflate_zlib_decompress(decompressor, chunk, n, whole.get(), kChunkMaxOutput,
                                           &wholeSize) == LIBDEFLATE_SUCCESS) {
                *failure = Failure(ReadCode::InflatedSize)
                               .Sizes(produced + static_cast<int64_t>(wholeSize), size);
            } else {
                *failure = Failure(ReadCode::ChunkTooLarge).At(chunkAt).Sizes(0, kChunkMaxOutput);
            }
        } else if (n < compressedLength) {
            cutShort();
        } else {
            *failure = Failure(ReadCode::Damaged).At(chunkAt);
        }
        return false;
    }
    return true;
}

}  // namespace

twMemory::LargeBuffer vxPakEntry::ReadData(twFiles::BinaryFile& file, uint8_t compression,
                                           Failure* failure, twMemory::BufferPool* pool) const {
    twMemory::LargeBuffer block;
    if (size < 0) {
        *failure = Failure(ReadCode::SizeBelowZero).Sizes(size);
        return block;
    }
    if (!CheckBounds(file, compression, offset, size, failure)) return block;
    file.Seek(offset);
    file.ClearShortRead();
    // Every byte is written below (or the buffer is not handed out): no clearing.
    twMemory::BufferFailure refused;
    if (!block.Allocate(static_cast<size_t>(size), &refused, pool)) {
        *failure = Failure(ReadCode::NoMemory).Sizes(static_cast<int64_t>(refused.bytes));
        return block;
    }

    if (compression == kCompressionStored) {
        // The file must hold every byte: bytes that were never read are never handed out.
        if (size > 0 && file.ReadBytes(block.data(), size) != size) {
            *failure = Failure(ReadCode::CutShort).At(file.GetSize());
            block.Reset();
        }
        return block;
    }
    // Each chunk inflates straight into its place in the block.
    uint8_t* const base = block.data();
    const int32_t total = size;
    const bool ok = InflateChunks(
        file, size,
        [&](int32_t produced, size_t* capacity) {
            *capacity = static_cast<size_t>(std::min(kChunkMaxOutput, total - produced));
            return base + produced;
        },
        [](const uint8_t*, size_t) { return true; }, failure);
    if (!ok) block.Reset();
    return block;
}

bool vxPakEntry::StreamData(twFiles::BinaryFile& file, uint8_t compression,
                            const std::function<bool(const uint8_t*, size_t)>& sink,
                            Failure* failure) const {
    if (size <= 0) return true;
    if (!CheckBounds(file, compression, offset, size, failure)) return false;
    file.Seek(offset);
    file.ClearShortRead();
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunkMaxOutput]);
    if (!buffer) {
        *failure = Failure(ReadCode::NoMemory);
        return false;
    }
    if (compression == kCompressionStored) {
        for (int32_t done = 0; done < size;) {
            const int piece = std::min(kChunkMaxOutput, size - done);
            const uint8_t* bytes = file.ReadInPlace(piece);
            if (!bytes) {
                if (file.ReadBytes(buffer.get(), piece) != piece) {
                    *failure = Failure(ReadCode::CutShort).At(file.GetSize());
                    return false;
                }
                bytes = buffer.get();
            }
            if (!sink(bytes, static_cast<size_t>(piece))) {
                *failure = Failure(ReadCode::Cancelled);
                return false;
            }
            done += piece;
        }
        return true;
    }
    // Every chunk inflates into the one buffer, with room for a whole chunk: one that yields
    // more than the rest of the size is caught before any of it reaches the sink.
    uint8_t* const out = buffer.get();
    return InflateChunks(
        file, size,
        [&](int32_t, size_t* capacity) {
            *capacity = kChunkMaxOutput;
            return out;
        },
        [&](const uint8_t* data, size_t n) { return sink(data, n); }, failure);
}

}  // namespace twVX9
