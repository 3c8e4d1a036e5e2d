// Writing archives from files without holding their data in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct libdeflate_compressor;

namespace twCli {

// Streams an archive to a file. The directory's size follows from the paths alone, so the
// entries' data is written first after a gap of that size, and the header and directory
// fill the gap at the end. Sizes, offsets and the path lengths must fit the format (32-bit
// signed sizes and offsets, 16-bit path lengths); AddEntry fails otherwise.
class PakStreamWriter {
  public:
    // compression: 0 stored, 1 zlib chunks of 32768 bytes at the given libdeflate level.
    explicit PakStreamWriter(uint8_t compression, int level = 6);
    // Removes the file when Finish has not succeeded.
    ~PakStreamWriter();
    PakStreamWriter(const PakStreamWriter&) = delete;
    PakStreamWriter& operator=(const PakStreamWriter&) = delete;

    // Creates the file for entries with these paths, to be added in this order.
    bool Begin(const std::string& path, const std::vector<std::string>& entryPaths);
    // The next entry's data: read(buffer, capacity) returns the bytes it put in buffer, 0 at
    // the end, -1 on a read error. False (entry left out, lastError set) on a read error or
    // when the data does not fit the format; the writer can go on with the next entry unless
    // Failed().
    bool AddEntry(const std::function<int64_t(uint8_t*, size_t)>& read);
    bool AddEntry(const uint8_t* data, size_t size);
    // Leaves the next entry out of the archive.
    void SkipEntry();
    // Writes the header and directory and closes the file.
    bool Finish();

    // The largest archive size accepted: the format's 2^31 - 1 bytes unless lowered (tests).
    void SetSizeLimit(int64_t bytes) { sizeLimit = bytes; }

    // True after a write failure: the archive cannot be finished.
    bool Failed() const { return failed; }
    const std::string& GetLastError() const { return lastError; }
    // Bytes of entry data read so far (for progress).
    uint64_t BytesRead() const { return bytesRead; }

  private:
    struct Record {
        std::string path;
        int32_t offset = 0;
        int32_t size = 0;
        uint32_t checksum = 0;
        bool kept = false;
    };
    bool WriteBlock(const uint8_t* data, size_t size);

    uint8_t compression;
    int level;
    libdeflate_compressor* compressor = nullptr;
    std::FILE* file = nullptr;
    std::string filePath;   // the file being written
    std::string finalPath;  // its name once whole
    std::vector<Record> records;
    size_t nextRecord = 0;
    int64_t position = 0;
    int64_t sizeLimit = 0x7FFFFFFF;
    uint64_t bytesRead = 0;
    bool failed = false;
    bool finished = false;
    std::string lastError;
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
};

}  // namespace twCli
