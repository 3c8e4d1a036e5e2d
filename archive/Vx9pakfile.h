// An open PAK archive: header, directory and the data of its entries. Reads only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/Binaryfile.h"
#include "archive/Vx9pakentry.h"

namespace twVX9 {

class vxPakFile {
  public:
    vxPakFile() = default;
    ~vxPakFile();
    vxPakFile(const vxPakFile&) = delete;
    vxPakFile& operator=(const vxPakFile&) = delete;

    // Closes, then opens `path` and reads the whole directory. False with lastError set:
    // path + " does not exist", "Unable to open " + path, path + " is not a valid PAK file".
    bool Open(const std::string& path);
    // Opens an archive image held in memory exactly as Open opens a file holding those bytes;
    // path only names it in texts. The block is not copied and must outlive the open archive.
    bool OpenMemory(const std::string& path, const uint8_t* data, size_t size);
    // Closes the file and drops the directory; lastError and compression stay.
    void Close();
    bool IsOpen() const { return file.IsOpen(); }

    int GetEntryCount() const { return static_cast<int>(entries.size()); }
    // The entry at index, or an empty entry when index is out of range. Valid until the next
    // Open, Close or destruction.
    const vxPakEntry& GetEntry(int index) const;
    const std::vector<vxPakEntry>& GetEntries() const { return entries; }

    const std::string& GetFilePath() const { return filePath; }
    // Name part of the file path (after the last platform separator or ":"); empty when closed.
    std::string GetFileName() const;
    bool IsCompressed() const { return compression != 0; }
    uint8_t GetCompression() const { return compression; }
    const std::string& GetLastError() const { return lastError; }

    // A new block of entry->GetSize() bytes, or null with lastError set ("No entry specified",
    // "Empty entry", "Unable to read entry data").
    std::unique_ptr<uint8_t[]> ReadEntryData(const vxPakEntry* entry);
    // On success replaces `bytes` with the entry's data; on failure leaves it unchanged.
    bool ReadEntryBytes(const vxPakEntry* entry, std::vector<uint8_t>& bytes);
    // Writes the entry's data to destPath (an empty file for size 0). The destination is
    // created only after the data was read. False with lastError set.
    bool ExtractEntry(const vxPakEntry* entry, const std::string& destPath);

  private:
    bool ReadDirectory(const std::string& path);
    bool ReadRecords(int32_t count);

    std::string lastError;
    std::string filePath;
    uint8_t compression = 0;
    twFiles::BinaryFile file;
    std::vector<vxPakEntry> entries;
    vxPakEntry emptyEntry;
};

// The archive's entry checksum: reflected CRC over 0xEDB88320, initial register 0, result
// inverted. "abc" gives 0x359A672F; no bytes give 0xFFFFFFFF.
uint32_t ComputeChecksum(const uint8_t* data, int length);

}  // namespace twVX9
