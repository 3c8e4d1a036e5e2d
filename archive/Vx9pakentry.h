// One directory record of a PAK archive: path, data offset, size and checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
    // The same, and on failure *reason says why in words a user can act on ("cut short at
    // byte N", "chunk length L out of range at byte N", ...).
    std::unique_ptr<uint8_t[]> ReadData(twFiles::BinaryFile& file, uint8_t compression,
                                        std::string* reason) const;
    // Hands the entry's bytes to sink in order, in pieces of at most 32768 bytes, holding no
    // more than a chunk at a time. False with *reason set when the data cannot be read or sink
    // returned false ("cancelled"); sink may have had some pieces by then. A size of 0 or
    // below hands out nothing and succeeds.
    bool StreamData(twFiles::BinaryFile& file, uint8_t compression,
                    const std::function<bool(const uint8_t*, size_t)>& sink,
                    std::string* reason) const;

  private:
    friend class vxPakFile;
    std::string path;
    int32_t offset = 0;
    int32_t size = 0;
    uint32_t checksum = 0;
};

}  // namespace twVX9
