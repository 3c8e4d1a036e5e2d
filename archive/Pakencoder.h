// Encoders of the PAK format's pieces (header, directory record, data chunk), over the
// constants of archive/Pakformat.h. The archive writer and the test fixture both write through
// them; every field is taken as given, so a fixture can write a damaged one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/Pakformat.h"

struct libdeflate_compressor;

namespace twVX9 {

struct PakHeader {
    std::string magic = kPakMagic;  // its bytes as given (4 in a valid archive)
    int8_t version = kPakVersion;
    uint8_t compression = kCompressionChunked;
    int32_t entryCount = 0;
};
// Appends the header: magic, version, compression, entry count.
void EncodeHeader(const PakHeader& header, std::vector<uint8_t>& out);

struct PakRecord {
    std::string path;        // the bytes written after the length
    int16_t pathLength = 0;  // written as given (the path's size in a valid record)
    int32_t offset = 0;
    int32_t size = 0;
    uint32_t checksum = 0;
};
// Appends one directory record: path length, path bytes, offset, size, checksum.
void EncodeRecord(const PakRecord& record, std::vector<uint8_t>& out);
// Bytes of a record whose path has pathBytes bytes.
constexpr int64_t RecordSize(size_t pathBytes) {
    return kPakMinRecordSize + static_cast<int64_t>(pathBytes);
}

// Compresses data into the chunks of a compressed entry with libdeflate. One encoder per
// thread; the same level gives the same bytes on every thread.
class ChunkEncoder {
  public:
    explicit ChunkEncoder(int level = 6);
    ~ChunkEncoder();
    ChunkEncoder(const ChunkEncoder&) = delete;
    ChunkEncoder& operator=(const ChunkEncoder&) = delete;

    // False when libdeflate had no memory or does not know the level.
    bool IsValid() const { return compressor != nullptr; }
    // Appends one zlib stream (RFC 1950) of data; the stream's length, 0 on failure.
    size_t EncodeStream(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
    // Appends one chunk: the stream's 4-byte length, then the stream. Any size is encoded (a
    // fixture may write a chunk the reader refuses); the stream's length, 0 on failure.
    size_t EncodeChunk(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

  private:
    libdeflate_compressor* compressor = nullptr;
};

}  // namespace twVX9
