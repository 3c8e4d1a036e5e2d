// One directory record of a PAK archive: path, data offset, size and checksum.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace twFiles {
class BinaryFile;
}

namespace twVX9 {

class vxPakEntry {
  public:
    vxPakEntry() = default;

    // Reads one directory record at the stream's position (path, offset, size, checksum).
    void Load(twFiles::BinaryFile& file);

    bool IsEmpty() const { return path.empty(); }
    const std::string& GetPath() const { return path; }
    // Folder part with "/" separators and a trailing "/" ("a/b/" for a\b\c.dds); empty at top
    // level.
    std::string GetFolder() const;
    // Name part after the last "/", "\" or ":".
    std::string GetFileName() const;
    int32_t GetOffset() const { return offset; }
    int32_t GetSize() const { return size; }
    uint32_t GetChecksum() const { return checksum; }

    // The entry's uncompressed bytes, exactly GetSize() of them, or null when the file is
    // closed, the compression byte is unknown, the data is damaged or the file cannot hold it.
    // Sets no error text.
    std::unique_ptr<uint8_t[]> ReadData(twFiles::BinaryFile& file, uint8_t compression) const;

  private:
    friend class vxPakFile;
    std::string path;
    int32_t offset = 0;
    int32_t size = 0;
    uint32_t checksum = 0;
};

}  // namespace twVX9
