// Random access into a chunked entry: where each chunk lies in the file, found once, so that
// reading a range inflates only the chunks that hold it.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/Failure.h"

namespace twVX9 {

class vxPakEntry;

// Reads `size` bytes at `offset` of the archive file into buffer; false when they cannot all
// be had. Called from several threads at once (pread).
using ReadAt = std::function<bool(uint64_t offset, uint8_t* buffer, size_t size)>;

class ChunkIndex {
  public:
    // Walks the entry's chunk lengths (4 bytes each, nothing inflated) for the chunks its size
    // needs when every chunk but the last yields 32768 bytes, as archives are written. False
    // with *reason (a ReadCode) when a length is out of range or the file ends first.
    bool Build(const vxPakEntry& entry, int64_t fileSize, const ReadAt& readAt,
               twFailures::Failure* reason);

    size_t ChunkCount() const { return fileOffsets.size(); }
    // The bytes the chunks take in the file, their length fields included.
    uint64_t StoredBytes() const { return fileOffsets.empty() ? 0 : dataEnd - fileOffsets.front(); }
    // The chunk that holds byte `position` of the entry, and where that chunk starts.
    size_t ChunkOf(uint64_t position) const;
    uint64_t ChunkStart(size_t chunk) const;
    uint64_t ChunkLength(size_t chunk) const;

    // Inflates one chunk into *out (its bytes only). False with *reason when it is damaged or
    // does not yield the bytes the index expects of it; an index whose chunks turn out to be
    // of other sizes is rebuilt by inflating each chunk once (Rebuild), under the caller's lock.
    bool ReadChunk(size_t chunk, const ReadAt& readAt, std::vector<uint8_t>* out,
                   twFailures::Failure* reason) const;
    // The same straight into out, which has room for ChunkLength(chunk) bytes: a reader that
    // wants the whole chunk needs no copy of it. On failure out holds anything.
    bool ReadChunkInto(size_t chunk, const ReadAt& readAt, uint8_t* out,
                       twFailures::Failure* reason) const;
    // Chunks first .. first + count - 1 one after another into out, which has room for all of
    // them: their stored bytes read in large pieces, so that a run of tiny chunks costs what
    // reading them whole costs.
    bool ReadChunksInto(size_t first, size_t count, const ReadAt& readAt, uint8_t* out,
                        twFailures::Failure* reason) const;
    // Finds every chunk's start by inflating each one: for archives whose chunks are not all
    // of 32768 bytes. False with *reason on damaged data.
    // The file is read front to back in large pieces and each chunk inflated into one block,
    // so that an entry of tiny chunks costs what reading it whole costs.
    bool Rebuild(const ReadAt& readAt, twFailures::Failure* reason);
    // True once Rebuild has found the chunks' starts.
    bool Rebuilt() const { return !outputStarts.empty(); }
    // The bytes the index holds, for a cache that keeps indexes within a budget.
    size_t MemoryBytes() const {
        return sizeof *this + (fileOffsets.capacity() + outputStarts.capacity()) * sizeof(uint64_t);
    }

  private:
    uint64_t entrySize = 0;
    int64_t fileSize = 0;
    std::vector<uint64_t> fileOffsets;   // of each chunk's length field
    std::vector<uint64_t> outputStarts;  // empty: chunk k starts at k * 32768
    uint64_t dataEnd = 0;                // where the last chunk ends in the file
};

// The bytes an entry's data takes in the archive file of this compression byte: its size when
// stored plain, else its chunks as Build walks them. False where Build fails and for an
// unknown compression byte: such an entry has no stored size to show.
bool StoredBytesOf(const vxPakEntry& entry, uint8_t compression, int64_t fileSize,
                   const ReadAt& readAt, uint64_t* stored);

// Where an entry's data lies (offset, size): entries that point at the same region share its
// chunk index.
using DataRegion = std::pair<int64_t, int64_t>;
DataRegion RegionOf(const vxPakEntry& entry);

// Chunk indexes by region, least recently used first out while they hold more than the budget
// in all; the one put last stays whatever its size, so that a read never waits for its own
// index twice. Safe to use from several threads.
class ChunkIndexCache {
  public:
    explicit ChunkIndexCache(size_t budgetBytes_) : budgetBytes(budgetBytes_) {}
    // The region's index, now the most recently used, or null.
    std::shared_ptr<ChunkIndex> Get(const DataRegion& region);
    // Keeps index for region (in place of one kept before), then lets go of the least
    // recently used ones beyond the budget. Readers holding one keep it until they are done.
    void Put(const DataRegion& region, std::shared_ptr<ChunkIndex> index);
    // The bytes the kept indexes hold.
    size_t HeldBytes() const;

  private:
    struct Slot {
        std::shared_ptr<ChunkIndex> index;
        size_t bytes = 0;
        std::list<DataRegion>::iterator place;
    };
    const size_t budgetBytes;
    mutable std::mutex mutex;
    std::list<DataRegion> order;  // most recently used first
    std::map<DataRegion, Slot> kept;
    size_t total = 0;
};

}  // namespace twVX9
