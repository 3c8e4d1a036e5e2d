// Random access into a chunked entry: where each chunk lies in the file, found once, so that
// reading a range inflates only the chunks that hold it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace twVX9 {

class vxPakEntry;

// Reads `size` bytes at `offset` of the archive file into buffer; false when they cannot all
// be had. Called from several threads at once (pread).
using ReadAt = std::function<bool(uint64_t offset, uint8_t* buffer, size_t size)>;

class ChunkIndex {
  public:
    // Walks the entry's chunk lengths (4 bytes each, nothing inflated) for the chunks its size
    // needs when every chunk but the last yields 32768 bytes, as archives are written. False
    // with *reason when a length is out of range or the file ends first.
    bool Build(const vxPakEntry& entry, int64_t fileSize, const ReadAt& readAt,
               std::string* reason);

    size_t ChunkCount() const { return fileOffsets.size(); }
    // The chunk that holds byte `position` of the entry, and where that chunk starts.
    size_t ChunkOf(uint64_t position) const;
    uint64_t ChunkStart(size_t chunk) const;
    uint64_t ChunkLength(size_t chunk) const;

    // Inflates one chunk into *out (its bytes only). False with *reason when it is damaged or
    // does not yield the bytes the index expects of it; an index whose chunks turn out to be
    // of other sizes is rebuilt by inflating each chunk once (Rebuild), under the caller's lock.
    bool ReadChunk(size_t chunk, const ReadAt& readAt, std::vector<uint8_t>* out,
                   std::string* reason) const;
    // The same straight into out, which has room for ChunkLength(chunk) bytes: a reader that
    // wants the whole chunk needs no copy of it. On failure out holds anything.
    bool ReadChunkInto(size_t chunk, const ReadAt& readAt, uint8_t* out, std::string* reason) const;
    // Finds every chunk's start by inflating each one: for archives whose chunks are not all
    // of 32768 bytes. False with *reason on damaged data.
    bool Rebuild(const ReadAt& readAt, std::string* reason);

  private:
    uint64_t entrySize = 0;
    int64_t fileSize = 0;
    std::vector<uint64_t> fileOffsets;   // of each chunk's length field
    std::vector<uint64_t> outputStarts;  // empty: chunk k starts at k * 32768
};

}  // namespace twVX9
