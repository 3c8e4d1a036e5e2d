#include "archive/Vx9pakentry.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "archive/Binaryfile.h"
#include "archive/Pakformat.h"
#include "support/Filesystem.h"
#include "support/Inflate.h"

namespace twVX9 {

namespace {}  // namespace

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

std::string At(int64_t position) {
    return " at byte " + std::to_string(position);
}

// Checks what the file can hold before anything is allocated: the bytes after the offset, or
// false with *reason set.
bool CheckBounds(const twFiles::BinaryFile& file, uint8_t compression, int32_t offset, int32_t size,
                 std::string* reason) {
    if (!file.IsOpen()) {
        *reason = "the archive is not open";
        return false;
    }
    if (compression != kCompressionStored && compression != kCompressionChunked) {
        *reason = "unknown compression " + std::to_string(compression);
        return false;
    }
    if (offset < 0) {
        *reason = "offset " + std::to_string(offset) + " outside the file";
        return false;
    }
    const int64_t fileSize = file.GetSize();
    const int64_t available = fileSize < 0 ? 0 : std::max<int64_t>(0, fileSize - offset);
    // Stored data must all be in the file; chunks inflate by deflate's best ratio at most.
    const int64_t bound =
        compression == kCompressionStored ? available : available * kMaxInflateRatio;
    if (static_cast<int64_t>(size) > bound) {
        *reason = "size " + std::to_string(size) + " larger than the file can hold";
        return false;
    }
    return true;
}

// Walks the chunks of a compressed entry of `size` bytes from the stream's position. For each
// chunk, target(produced, &capacity) names where its bytes go (at most capacity of them) and
// deliver(data, n) takes them. False with *reason set on the first chunk that breaks a rule.
template <class Target, class Deliver>
bool InflateChunks(twFiles::BinaryFile& file, int32_t size, Target target, Deliver deliver,
                   std::string* reason) {
    libdeflate_decompressor* decompressor = twDeflate::ThreadDecompressor();
    if (!decompressor) {
        *reason = "not enough memory";
        return false;
    }
    std::unique_ptr<uint8_t[]> input;  // for a chunk that cannot be read in place
    const auto cutShort = [&] { *reason = "cut short" + At(file.GetSize()); };
    int32_t produced = 0;
    while (produced < size) {
        const int64_t chunkAt = file.GetPosition();
        const uint32_t compressedLength = file.ReadUInt32();
        if (file.ShortRead()) {
            cutShort();
            return false;
        }
        if (compressedLength == 0 || compressedLength > static_cast<uint32_t>(kChunkInputBound)) {
            *reason =
                "chunk length " + std::to_string(compressedLength) + " out of range" + At(chunkAt);
            return false;
        }
        // Most chunks are inflated straight from the stream's buffer; the rest are copied into
        // the input buffer first, with the same result.
        const uint8_t* chunk = file.ReadInPlace(static_cast<int>(compressedLength));
        size_t n = compressedLength;
        if (!chunk) {
            if (!input) input.reset(new (std::nothrow) uint8_t[kChunkInputBound]);
            if (!input) {
                *reason = "not enough memory";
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
                *reason = "cancelled";
                return false;
            }
            produced += static_cast<int32_t>(actual);
            continue;
        }
        // What went wrong, found out on this failing chunk only.
        if (result == LIBDEFLATE_SUCCESS && actual == 0) {
            *reason = "the chunk" + At(chunkAt) + " inflates to nothing";
        } else if (result == LIBDEFLATE_SUCCESS || result == LIBDEFLATE_INSUFFICIENT_SPACE) {
            // Inflate it again into room for a whole chunk to tell the two faults apart.
            std::unique_ptr<uint8_t[]> whole(new (std::nothrow) uint8_t[kChunkMaxOutput]);
            size_t wholeSize = 0;
            if (whole &&
                libdeflate_zlib_decompress(decompressor, chunk, n, whole.get(), kChunkMaxOutput,
                                           &wholeSize) == LIBDEFLATE_SUCCESS) {
                *reason = "inflated size " + std::to_string(produced + wholeSize) +
                          " differs from the stored size " + std::to_string(size);
            } else {
                *reason = "the chunk" + At(chunkAt) + " inflates to more than " +
                          std::to_string(kChunkMaxOutput) + " bytes";
            }
        } else if (n < compressedLength) {
            cutShort();
        } else {
            *reason = "damaged compressed data in the chunk" + At(chunkAt);
        }
        return false;
    }
    return true;
}

}  // namespace

twMemory::LargeBuffer vxPakEntry::ReadData(twFiles::BinaryFile& file, uint8_t compression,
                                           std::string* reason, twMemory::BufferPool* pool) const {
    twMemory::LargeBuffer block;
    if (size < 0) {
        *reason = "size " + std::to_string(size) + " below 0";
        return block;
    }
    if (!CheckBounds(file, compression, offset, size, reason)) return block;
    file.Seek(offset);
    file.ClearShortRead();
    // Every byte is written below (or the buffer is not handed out): no clearing.
    twMemory::BufferFailure failure;
    if (!block.Allocate(static_cast<size_t>(size), &failure, pool)) {
        *reason = twMemory::DescribeFailure(failure);
        return block;
    }

    if (compression == kCompressionStored) {
        // The file must hold every byte: bytes that were never read are never handed out.
        if (size > 0 && file.ReadBytes(block.data(), size) != size) {
            *reason = "cut short" + At(file.GetSize());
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
        [](const uint8_t*, size_t) { return true; }, reason);
    if (!ok) block.Reset();
    return block;
}

bool vxPakEntry::StreamData(twFiles::BinaryFile& file, uint8_t compression,
                            const std::function<bool(const uint8_t*, size_t)>& sink,
                            std::string* reason) const {
    if (size <= 0) return true;
    if (!CheckBounds(file, compression, offset, size, reason)) return false;
    file.Seek(offset);
    file.ClearShortRead();
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunkMaxOutput]);
    if (!buffer) {
        *reason = "not enough memory";
        return false;
    }
    if (compression == kCompressionStored) {
        for (int32_t done = 0; done < size;) {
            const int piece = std::min(kChunkMaxOutput, size - done);
            const uint8_t* bytes = file.ReadInPlace(piece);
            if (!bytes) {
                if (file.ReadBytes(buffer.get(), piece) != piece) {
                    *reason = "cut short" + At(file.GetSize());
                    return false;
                }
                bytes = buffer.get();
            }
            if (!sink(bytes, static_cast<size_t>(piece))) {
                *reason = "cancelled";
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
        [&](const uint8_t* data, size_t n) { return sink(data, n); }, reason);
}

}  // namespace twVX9
