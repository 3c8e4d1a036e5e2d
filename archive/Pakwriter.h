// Builds PAK archives in memory, for tests, benchmarks, fuzz seeds and the demo archive, through
// the encoders of archive/Pakencoder.h. Every header and record field can be overridden so
// that tests can build damaged archives. Archives of files on disk are written by
// archive/Pakstreamwriter; vxPakFile only reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace twVX9 {

struct PakWriterEntry {
    std::string path;
    std::vector<uint8_t> data;
    // Uncompressed sizes of the chunks, in order; empty means chunks of 32768 bytes.
    // The sizes must add up to data.size() (else Build uses them as given: a damaged archive).
    std::vector<uint32_t> chunkSizes;
    // Raw overrides of the directory record.
    std::optional<int16_t> pathLength;
    std::optional<int32_t> offset;
    std::optional<int32_t> size;
    std::optional<uint32_t> checksum;
    // Replaces the stored data bytes entirely (what lies at the entry's offset).
    std::optional<std::vector<uint8_t>> rawData;
};

class PakWriter {
  public:
    explicit PakWriter(uint8_t compression = 1, int compressionLevel = 6);

    // Adds an entry; returns a reference that tests may modify before Build.
    PakWriterEntry& Add(const std::string& path, std::vector<uint8_t> data);
    std::vector<PakWriterEntry>& Entries() { return entries; }

    // Header overrides.
    std::string magic = "VPAK";
    int8_t version = 1;
    uint8_t compression;
    std::optional<int32_t> entryCount;

    // The archive: header, directory, then the entries' data in order.
    std::vector<uint8_t> Build() const;
    // Build() written to path; false with a message in *error.
    bool WriteTo(const std::string& path, std::string* error = nullptr) const;

  private:
    int level;
    std::vector<PakWriterEntry> entries;
};

// One zlib stream (RFC 1950) of data, made with libdeflate.
std::vector<uint8_t> ZlibCompress(const uint8_t* data, size_t size, int level = 6);
// The chunked form of data (4-byte length + zlib stream per chunk) for the given split.
std::vector<uint8_t> ChunkCompress(const std::vector<uint8_t>& data,
                                   const std::vector<uint32_t>& chunkSizes, int level = 6);

}  // namespace twVX9
