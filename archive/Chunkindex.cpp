/*
 * Locates the chunks of a compressed entry in the archive file and inflates runs of them, each
 * chunk being a 4-byte little-endian length followed by zlib data. Build comes first: it follows
 * the length fields and assumes that every chunk but the last yields kChunkMaxOutput bytes.
 * ReadChunksInto relies on that layout and fails when a chunk yields fewer bytes; Rebuild then
 * inflates the whole entry and records the real starts in outputStarts, which the position lookups
 * prefer once it is filled. ChunkIndexCache shares indexes between readers by region, under one
 * mutex.
 */
#include "archive/Chunkindex.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>

#include "archive/Pakformat.h"
#include "archive/Vx9pakentry.h"
#include "support/Bytes.h"
#include "support/Inflate.h"

namespace twVX9 {

using twFailures::Failure;
using twFailures::ReadCode;

namespace {

// A chunk length read at `at`, checked against what a chunk may hold and what the file has.
bool CheckLength(uint32_t length, uint64_t at, int64_t fileSize, Failure* reason) {
    // The subtraction is unsigned, so the caller must already have made sure that at + 4 is within
    // the file; otherwise it would wrap to a huge value and let the length through. With at = 100
    // and a file of 150 bytes, a length of 46 passes and 47 fails.
    if (length == 0 || length > static_cast<uint32_t>(kChunkInputBound) ||
        length > static_cast<uint64_t>(fileSize) - at - 4) {
        *reason = Failure(ReadCode::ChunkLength).At(static_cast<int64_t>(at)).Sizes(length);
        return false;
    }
    return true;
}

bool ReadLength(const ReadAt& readAt, uint64_t at, int64_t fileSize, uint32_t* length,
                Failure* reason) {
    uint8_t b[4];
    // Compared as signed numbers: for a file shorter than 4 bytes the right side is negative and
    // even offset 0 is refused.
    if (static_cast<int64_t>(at) > fileSize - 4 || !readAt(at, b, 4)) {
        *reason = Failure(ReadCode::CutShort).At(static_cast<int64_t>(at));
        return false;
    }
    *length = twBytes::LoadLE32(b);
    return CheckLength(*length, at, fileSize, reason);
}

// The file read front to back through one window of bytes, as a walk over many small chunks
// needs: one read for many chunks instead of two for each.
class SequentialWindow {
  public:
    // Reads go no further than spanEnd when they need not (a reader of a few chunks knows
    // where they end).
    SequentialWindow(const ReadAt& readAt_, int64_t fileSize_, uint64_t spanEnd_ = UINT64_MAX)
        : readAt(readAt_), fileSize(fileSize_), spanEnd(spanEnd_) {}
    // The `size` bytes at `at`, or null when the file does not hold them.
    const uint8_t* Bytes(uint64_t at, size_t size) {
        // Served from the window only when the whole range lies in it; a partial overlap is read
        // again from `at`.
        if (at >= start && at + size <= start + length) return bytes.data() + (at - start);
        if (static_cast<int64_t>(at) > fileSize || size > static_cast<uint64_t>(fileSize) - at) {
            return nullptr;
        }
        // The read-ahead stops at spanEnd, but the size asked for wins over it, and the file's end
        // limits both. With spanEnd 50 bytes past `at` and a size of 80, 80 bytes are read.
        const uint64_t wanted = spanEnd > at ? std::min<uint64_t>(kWindowBytes, spanEnd - at) : 0;
        length = static_cast<size_t>(
            std::min<uint64_t>(std::max<uint64_t>(size, wanted), uint64_t(fileSize) - at));
        // The block only grows, so later refills reuse it. A refill overwrites or moves the bytes,
        // so a pointer returned earlier is good only until the next call.
        if (bytes.size() < length) bytes.resize(length);
        start = at;
        if (!readAt(at, bytes.data(), length)) {
            // Marks the window empty, so that a later call cannot take the bytes of a failed read
            // for file contents.
            length = 0;
            return nullptr;
        }
        return bytes.data();
    }

  private:
    static constexpr size_t kWindowBytes = size_t{1} << 20;
    const ReadAt& readAt;
    int64_t fileSize;
    uint64_t spanEnd;
    std::vector<uint8_t> bytes;
    uint64_t start = 0;
    size_t length = 0;
};

// Inflates the chunk whose length field is at `at` into out (up to capacity bytes), and says
// how many it yielded in *actual.
bool Inflate(SequentialWindow& window, uint64_t at, int64_t fileSize, uint8_t* out, size_t capacity,
             size_t* actual, Failure* reason) {
    const uint8_t* field = window.Bytes(at, 4);
    if (!field) {
        *reason = Failure(ReadCode::CutShort).At(static_cast<int64_t>(at));
        return false;
    }
    // Taken out of the window before the next Bytes call, which may replace what field points at.
    const uint32_t length = twBytes::LoadLE32(field);
    if (!CheckLength(length, at, fileSize, reason)) return false;
    const uint8_t* input = window.Bytes(at + 4, length);
    if (!input) {
        *reason = Failure(ReadCode::CutShort).At(static_cast<int64_t>(at + 4));
        return false;
    }
    *actual = 0;
    libdeflate_decompressor* d = twDeflate::ThreadDecompressor();
    // Output beyond capacity makes libdeflate fail, while a shorter output succeeds and is told
    // through *actual. A chunk of no bytes counts as damaged: it would give two chunks the same
    // start in Rebuild.
    if (!d ||
        libdeflate_zlib_decompress(d, input, length, out, capacity, actual) != LIBDEFLATE_SUCCESS ||
        *actual == 0) {
        *reason = Failure(ReadCode::Damaged).At(static_cast<int64_t>(at));
        return false;
    }
    return true;
}

}  // namespace

bool ChunkIndex::Build(const vxPakEntry& entry, int64_t fileSize_, const ReadAt& readAt,
                       Failure* reason) {
    fileOffsets.clear();
    outputStarts.clear();
    fileSize = fileSize_;
    if (entry.GetOffset() < 0 || entry.GetSize() < 0) {
        *reason = Failure(ReadCode::RegionBelowZero);
        return false;
    }
    entrySize = static_cast<uint64_t>(entry.GetSize());
    // Rounded up: a size of 32768 needs one chunk, 32769 two, and 0 none, in which case the file
    // is not read.
    const uint64_t chunks = (entrySize + kChunkMaxOutput - 1) / kChunkMaxOutput;
    fileOffsets.reserve(chunks);
    uint64_t at = static_cast<uint64_t>(entry.GetOffset());
    for (uint64_t k = 0; k < chunks; ++k) {
        uint32_t length = 0;
        if (!ReadLength(readAt, at, fileSize, &length, reason)) return false;
        fileOffsets.push_back(at);
        at += 4 + static_cast<uint64_t>(length);
    }
    dataEnd = at;
    return true;
}

bool StoredBytesOf(const vxPakEntry& entry, uint8_t compression, int64_t fileSize,
                   const ReadAt& readAt, uint64_t* stored) {
    if (compression == 0) {
        *stored = entry.DeclaredBytes();
        return true;
    }
    if (compression != 1) return false;
    ChunkIndex chunks;
    Failure reason;
    if (!chunks.Build(entry, fileSize, readAt, &reason)) return false;
    *stored = chunks.StoredBytes();
    return true;
}

bool ChunkIndex::Rebuild(const ReadAt& readAt, Failure* reason) {
    // With no chunks there is no first offset to start from; that is a success just for an empty
    // entry.
    if (fileOffsets.empty()) return entrySize == 0;
    std::vector<uint64_t> offsets, starts;
    uint64_t at = fileOffsets[0];
    uint64_t produced = 0;
    // Each chunk is inflated into the same block, which is never cleared: only its length
    // matters here.
    const std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunkMaxOutput]);
    SequentialWindow window(readAt, fileSize);
    while (produced < entrySize) {
        // The last chunk may fill no more than the entry has left: with 50000 bytes in all and
        // 30000 produced, 20000.
        const size_t capacity =
            static_cast<size_t>(std::min<uint64_t>(kChunkMaxOutput, entrySize - produced));
        // Read before Inflate, which may move the window. A null field needs no report here,
        // because Inflate asks for the same bytes and fails with the reason.
        const uint8_t* field = window.Bytes(at, 4);
        const uint32_t length = field ? twBytes::LoadLE32(field) : 0;
        size_t actual = 0;
        if (!Inflate(window, at, fileSize, chunk.get(), capacity, &actual, reason)) return false;
        offsets.push_back(at);
        starts.push_back(produced);
        at += 4 + static_cast<uint64_t>(length);
        produced += actual;
    }
    // MemoryBytes counts capacity, so spare room would be charged to the cache's budget.
    offsets.shrink_to_fit();
    starts.shrink_to_fit();
    // Replaced only after the whole walk has succeeded: damaged data leaves the earlier index as
    // it was.
    fileOffsets = std::move(offsets);
    outputStarts = std::move(starts);
    dataEnd = at;
    return true;
}

size_t ChunkIndex::ChunkOf(uint64_t position) const {
    if (outputStarts.empty()) return static_cast<size_t>(position / kChunkMaxOutput);
    // The chunk is the one before the first start beyond position. With starts 0, 100 and 300,
    // position 100 finds 300 at index 2 and gives chunk 1. The first start is 0, so the result
    // cannot fall below 0.
    return static_cast<size_t>(
        std::upper_bound(outputStarts.begin(), outputStarts.end(), position) -
        outputStarts.begin() - 1);
}

uint64_t ChunkIndex::ChunkStart(size_t chunk) const {
    return outputStarts.empty() ? static_cast<uint64_t>(chunk) * kChunkMaxOutput
                                : outputStarts[chunk];
}

uint64_t ChunkIndex::ChunkLength(size_t chunk) const {
    // The last chunk has no successor and ends with the entry: 70000 bytes in chunks of 32768
    // leave 4464 for chunk 2.
    const uint64_t end = chunk + 1 < ChunkCount() ? ChunkStart(chunk + 1) : entrySize;
    return end - ChunkStart(chunk);
}

bool ChunkIndex::ReadChunk(size_t chunk, const ReadAt& readAt, std::vector<uint8_t>* out,
                           Failure* reason) const {
    if (chunk >= ChunkCount()) {
        *reason = Failure(ReadCode::NoSuchChunk);
        return false;
    }
    out->resize(static_cast<size_t>(ChunkLength(chunk)));
    return ReadChunkInto(chunk, readAt, out->data(), reason);
}

bool ChunkIndex::ReadChunkInto(size_t chunk, const ReadAt& readAt, uint8_t* out,
                               Failure* reason) const {
    return ReadChunksInto(chunk, 1, readAt, out, reason);
}

bool ChunkIndex::ReadChunksInto(size_t first, size_t count, const ReadAt& readAt, uint8_t* out,
                                Failure* reason) const {
    if (count == 0 || first >= ChunkCount() || count > ChunkCount() - first) {
        *reason = Failure(ReadCode::NoSuchChunk);
        return false;
    }
    const size_t last = first + count - 1;
    // The stored length of the last chunk is not known yet, so the span allows for the longest one
    // permitted.
    SequentialWindow window(readAt, fileSize, fileOffsets[last] + 4 + kChunkInputBound);
    const uint64_t base = ChunkStart(first);
    for (size_t chunk = first; chunk <= last; ++chunk) {
        const uint64_t expected = ChunkLength(chunk);
        size_t actual = 0;
        if (!Inflate(window, fileOffsets[chunk], fileSize, out + (ChunkStart(chunk) - base),
                     static_cast<size_t>(expected), &actual, reason)) {
            return false;
        }
        // Only a shorter yield gets here, since a longer one has already failed in Inflate for
        // lack of room.
        if (actual != expected) {
            *reason = Failure(ReadCode::ChunkYields)
                          .At(static_cast<int64_t>(fileOffsets[chunk]))
                          .Sizes(static_cast<int64_t>(actual), static_cast<int64_t>(expected));
            return false;
        }
    }
    return true;
}

DataRegion RegionOf(const vxPakEntry& entry) {
    return {entry.GetOffset(), entry.GetSize()};
}

std::shared_ptr<ChunkIndex> ChunkIndexCache::Get(const DataRegion& region) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = kept.find(region);
    if (it == kept.end()) return nullptr;
    // Splicing moves the list node itself, so the iterator kept in the slot stays valid.
    order.splice(order.begin(), order, it->second.place);
    return it->second.index;
}

void ChunkIndexCache::Put(const DataRegion& region, std::shared_ptr<ChunkIndex> index) {
    // Measured once and kept in the slot, so that removal subtracts exactly what was added even if
    // the index has changed size since.
    const size_t bytes = index->MemoryBytes();
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = kept.find(region); it != kept.end()) {
        total -= it->second.bytes;
        order.erase(it->second.place);
        kept.erase(it);
    }
    order.push_front(region);
    kept.emplace(region, Slot{std::move(index), bytes, order.begin()});
    total += bytes;
    // The region just put is at the front, and stopping at one element spares it even when it
    // alone exceeds the budget.
    while (total > budgetBytes && order.size() > 1) {
        auto last = kept.find(order.back());
        total -= last->second.bytes;
        kept.erase(last);
        order.pop_back();
    }
}

size_t ChunkIndexCache::HeldBytes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return total;
}

}  // namespace twVX9
