// One directory record of a PAK archive: path, data offset, size and checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "support/Failure.h"
#include "support/Largebuffer.h"

namespace twFiles {
class BinaryFile;
}

namespace twVX9 {

// An entry's archive path: a view of bytes that the directory holds, usable as text wherever a
// std::string is (compared, printed, joined with +, passed as const std::string&). A copy into
// a std::string is made only where one is asked for.
class EntryPath : public std::string_view {
  public:
    constexpr EntryPath() = default;
    constexpr EntryPath(const char* data, size_t size) : std::string_view(data, size) {}
    // So that `flag ? "-" : entry.GetPath()` reads as it did with a std::string.
    constexpr EntryPath(const char* text) : std::string_view(text) {}
    operator std::string() const { return std::string(data(), size()); }
    std::string str() const { return std::string(data(), size()); }
};

// Joining texts with a path, as with a std::string. Templates that take an EntryPath and
// nothing that converts to one, so that texts and literals keep their own operators.
template <class P, std::enable_if_t<std::is_same_v<P, EntryPath>, int> = 0>
std::string operator+(const std::string& a, const P& b) {
    return std::string(a).append(b.data(), b.size());
}
template <class P, std::enable_if_t<std::is_same_v<P, EntryPath>, int> = 0>
std::string operator+(const char* a, const P& b) {
    return std::string(a).append(b.data(), b.size());
}
template <class P, std::enable_if_t<std::is_same_v<P, EntryPath>, int> = 0>
std::string operator+(const P& a, const std::string& b) {
    return a.str().append(b);
}
template <class P, std::enable_if_t<std::is_same_v<P, EntryPath>, int> = 0>
std::string operator+(const P& a, const char* b) {
    return a.str().append(b);
}
// A folder joined with a path, as with a std::string.
template <class P, std::enable_if_t<std::is_same_v<P, EntryPath>, int> = 0>
std::filesystem::path operator/(const std::filesystem::path& folder, const P& path) {
    return folder / path.str();
}

// A directory record. Entries of an open archive view their path in the archive's directory
// (no string of their own, so that a directory of a million entries opens fast); a copy of an
// entry owns its path, so it stays valid after the archive is closed.
class vxPakEntry {
  public:
    vxPakEntry() = default;
    vxPakEntry(const vxPakEntry& other);
    vxPakEntry& operator=(const vxPakEntry& other);
    vxPakEntry(vxPakEntry&& other) noexcept;
    vxPakEntry& operator=(vxPakEntry&& other) noexcept;
    // Inline: the entries of an open archive own no path, and a directory of a million of them
    // is let go of in one pass.
    ~vxPakEntry() {
        if (ownsPath) ReleasePath();
    }

    // Reads one directory record at the stream's position (path, offset, size, checksum).
    void Load(twFiles::BinaryFile& file);

    bool IsEmpty() const { return pathLength == 0; }
    EntryPath GetPath() const { return EntryPath(pathData, pathLength); }
    // Folder part with "/" separators and a trailing "/" ("a/b/" for a\b\c.dds); empty at top
    // level.
    std::string GetFolder() const;
    // Name part after the last "/", "\" or ":".
    std::string GetFileName() const;
    int32_t GetOffset() const { return offset; }
    int32_t GetSize() const { return size; }
    // The size as a count of bytes to read, write or show: 0 for a negative size (2^31 or
    // more as stored, which no entry can hold).
    uint64_t DeclaredBytes() const { return size > 0 ? static_cast<uint64_t>(size) : 0; }
    uint32_t GetChecksum() const { return checksum; }

    // The entry's uncompressed bytes, exactly GetSize() of them, in a buffer from pool when one
    // is given; an empty buffer when the file is closed, the compression byte is unknown, the
    // data is damaged or the file cannot hold it, and then *failure says why (a ReadCode: cut
    // short at a byte, a chunk length out of range, not enough memory for N bytes, ...). An
    // entry of size 0 gives an empty buffer too.
    twMemory::LargeBuffer ReadData(twFiles::BinaryFile& file, uint8_t compression,
                                   twFailures::Failure* failure,
                                   twMemory::BufferPool* pool = nullptr) const;
    // Hands the entry's bytes to sink in order, in pieces of at most 32768 bytes, holding no
    // more than a chunk at a time. False with *failure set when the data cannot be read or sink
    // returned false (ReadCode::Cancelled); sink may have had some pieces by then. A size of 0
    // or below hands out nothing and succeeds.
    bool StreamData(twFiles::BinaryFile& file, uint8_t compression,
                    const std::function<bool(const uint8_t*, size_t)>& sink,
                    twFailures::Failure* failure) const;

  private:
    friend class vxPakFile;
    void SetOwnedPath(const char* data, size_t length);
    void ReleasePath();

    const char* pathData = "";
    uint16_t pathLength = 0;  // a path has at most 32767 bytes
    bool ownsPath = false;
    int32_t offset = 0;
    int32_t size = 0;
    uint32_t checksum = 0;
};

}  // namespace twVX9
