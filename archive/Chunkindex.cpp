#include "archive/Chunkindex.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>

#include "archive/Pakformat.h"
#include "archive/Vx9pakentry.h"

namespace twVX9 {

namespace {

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* Decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
        libdeflate_alloc_decompressor());
    return d.get();
}

bool ReadLength(const ReadAt& readAt, uint64_t at, int64_t fileSize, uint32_t* length,
                std::string* reason) {
    uint8_t b[4];
    if (static_cast<int64_t>(at) > fileSize - 4 || !readAt(at, b, 4)) {
        *reason = "cut short at byte " + std::to_string(at);
        return false;
    }
    *length = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    if (*length == 0 || *length > static_cast<uint32_t>(kChunkInputBound) ||
        *length > static_cast<uint64_t>(fileSize) - at - 4) {
        *reason = "chunk length " + std::to_string(*length) + " out of range at byte " +
                  std::to_string(at);
        return false;
    }
    return true;
}

// Inflates the chunk whose length field is at `at` into out (up to capacity bytes), and says
// how many it yielded in *actual.
bool Inflate(const ReadAt& readAt, uint64_t at, int64_t fileSize, uint8_t* out, size_t capacity,
             size_t* actual, std::string* reason) {
    uint32_t length = 0;
    if (!ReadLength(readAt, at, fileSize, &length, reason)) return false;
    thread_local std::vector<uint8_t> input;
    input.resize(length);
    if (!readAt(at + 4, input.data(), length)) {
        *reason = "cut short at byte " + std::to_string(at + 4);
        return false;
    }
    *actual = 0;
    libdeflate_decompressor* d = Decompressor();
    if (!d ||
        libdeflate_zlib_decompress(d, input.data(), length, out, capacity, actual) !=
            LIBDEFLATE_SUCCESS ||
        *actual == 0) {
        *reason = "damaged compressed data in the chunk at byte " + std::to_string(at);
        return false;
    }
    return true;
}

// The same into *out, which ends up holding the chunk's bytes only.
bool Inflate(const ReadAt& readAt, uint64_t at, int64_t fileSize, size_t capacity,
             std::vector<uint8_t>* out, std::string* reason) {
    out->resize(capacity);
    size_t actual = 0;
    if (!Inflate(readAt, at, fileSize, out->data(), capacity, &actual, reason)) return false;
    out->resize(actual);
    return true;
}

}  // namespace

bool ChunkIndex::Build(const vxPakEntry& entry, int64_t fileSize_, const ReadAt& readAt,
                       std::string* reason) {
    fileOffsets.clear();
    outputStarts.clear();
    fileSize = fileSize_;
    if (entry.GetOffset() < 0 || entry.GetSize() < 0) {
        *reason = "offset or size below zero";
        return false;
    }
    entrySize = static_cast<uint64_t>(entry.GetSize());
    const uint64_t chunks = (entrySize + kChunkMaxOutput - 1) / kChunkMaxOutput;
    fileOffsets.reserve(chunks);
    uint64_t at = static_cast<uint64_t>(entry.GetOffset());
    for (uint64_t k = 0; k < chunks; ++k) {
        uint32_t length = 0;
        if (!ReadLength(readAt, at, fileSize, &length, reason)) return false;
        fileOffsets.push_back(at);
        at += 4 + static_cast<uint64_t>(length);
    }
    return true;
}

bool ChunkIndex::Rebuild(const ReadAt& readAt, std::string* reason) {
    if (fileOffsets.empty()) return entrySize == 0;
    std::vector<uint64_t> offsets, starts;
    uint64_t at = fileOffsets[0];
    uint64_t produced = 0;
    std::vector<uint8_t> chunk;
    while (produced < entrySize) {
        const size_t capacity =
            static_cast<size_t>(std::min<uint64_t>(kChunkMaxOutput, entrySize - produced));
        if (!Inflate(readAt, at, fileSize, capacity, &chunk, reason)) return false;
        offsets.push_back(at);
        starts.push_back(produced);
        uint32_t length = 0;
        ReadLength(readAt, at, fileSize, &length, reason);
        at += 4 + static_cast<uint64_t>(length);
        produced += chunk.size();
    }
    fileOffsets = std::move(offsets);
    outputStarts = std::move(starts);
    return true;
}

size_t ChunkIndex::ChunkOf(uint64_t position) const {
    if (outputStarts.empty()) return static_cast<size_t>(position / kChunkMaxOutput);
    return static_cast<size_t>(
        std::upper_bound(outputStarts.begin(), outputStarts.end(), position) -
        outputStarts.begin() - 1);
}

uint64_t ChunkIndex::ChunkStart(size_t chunk) const {
    return outputStarts.empty() ? static_cast<uint64_t>(chunk) * kChunkMaxOutput
                                : outputStarts[chunk];
}

uint64_t ChunkIndex::ChunkLength(size_t chunk) const {
    const uint64_t end = chunk + 1 < ChunkCount() ? ChunkStart(chunk + 1) : entrySize;
    return end - ChunkStart(chunk);
}

bool ChunkIndex::ReadChunk(size_t chunk, const ReadAt& readAt, std::vector<uint8_t>* out,
                           std::string* reason) const {
    if (chunk >= ChunkCount()) {
        *reason = "no such chunk";
        return false;
    }
    out->resize(static_cast<size_t>(ChunkLength(chunk)));
    return ReadChunkInto(chunk, readAt, out->data(), reason);
}

bool ChunkIndex::ReadChunkInto(size_t chunk, const ReadAt& readAt, uint8_t* out,
                               std::string* reason) const {
    if (chunk >= ChunkCount()) {
        *reason = "no such chunk";
        return false;
    }
    const uint64_t expected = ChunkLength(chunk);
    size_t actual = 0;
    if (!Inflate(readAt, fileOffsets[chunk], fileSize, out, static_cast<size_t>(expected), &actual,
                 reason)) {
        return false;
    }
    if (actual != expected) {
        *reason = "chunk at byte " + std::to_string(fileOffsets[chunk]) + " yields " +
                  std::to_string(actual) + " bytes, not " + std::to_string(expected);
        return false;
    }
    return true;
}

}  // namespace twVX9
