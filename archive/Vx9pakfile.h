// An open PAK archive: header, directory and the data of its entries. Reads only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/Binaryfile.h"
#include "archive/Vx9pakentry.h"
#include "support/Largebuffer.h"
#include "support/Platform.h"

namespace twVX9 {

// The entries of an open archive, in directory order: one of the large arrays.
using EntryList = std::vector<vxPakEntry, twMemory::LargeAllocator<vxPakEntry>>;

class vxPakFile {
  public:
    vxPakFile() = default;
    ~vxPakFile();
    vxPakFile(const vxPakFile&) = delete;
    vxPakFile& operator=(const vxPakFile&) = delete;

    // Closes, then opens `path` and reads the whole directory. False with the last failure set:
    // OpenCode::Missing, CannotOpen or NotPak, the path named.
    // The directory's memory comes from pool when one is given (an archive opened again finds
    // the blocks of the last one there) and goes back to it when the directory goes.
    bool Open(const std::string& path, twMemory::BufferPool* pool = nullptr);
    // Opens an archive image held in memory exactly as Open opens a file holding those bytes;
    // path only names it in texts. The block is not copied and must outlive the open archive.
    bool OpenMemory(const std::string& path, const uint8_t* data, size_t size);
    // Opens the archive that `opened` has open once more, for another thread: the file gets
    // its own stream, the directory is shared read-only with `opened` (not copied) and stays
    // valid while either object has it open. The file at the path must still be the one
    // `opened` read (same file, size and modification time); otherwise false with
    // OpenCode::Changed. `opened` must stay open while this call runs.
    bool OpenShared(const vxPakFile& opened);
    // Closes the file and drops the directory; the last failure and compression stay.
    void Close();
    bool IsOpen() const { return file.IsOpen(); }

    int GetEntryCount() const {
        return directory ? static_cast<int>(directory->entries.size()) : 0;
    }
    // The entry at index, or an empty entry when index is out of range. Valid until the next
    // Open, Close or destruction.
    const vxPakEntry& GetEntry(int index) const;
    const EntryList& GetEntries() const;

    const std::string& GetFilePath() const { return filePath; }
    // The identity of the file Open read, whatever lies at its path now (empty for an archive
    // opened from memory).
    const twPlatform::FileIdentity& GetIdentity() const { return identity; }
    // Name part of the file path (after the last platform separator or ":"); empty when closed.
    std::string GetFileName() const;
    bool IsCompressed() const { return compression != 0; }
    uint8_t GetCompression() const { return compression; }
    // Why the last Open or entry-data operation failed. An entry whose data cannot be read
    // gives ReadCode::EntryData with the cause a user can act on (cut short at a byte, a chunk
    // length out of range, damaged compressed data, an inflated size that differs, a size the
    // file cannot hold, cancelled).
    const twFailures::Failure& GetLastFailure() const { return lastFailure; }

    // The entry's data, entry->GetSize() bytes in a buffer of its own (from pool when one is
    // given); an empty buffer with the last failure set (ReadCode::NoEntry, EmptyEntry, or
    // EntryData with its cause).
    twMemory::LargeBuffer ReadEntryData(const vxPakEntry* entry,
                                        twMemory::BufferPool* pool = nullptr);
    // Hands the entry's bytes to sink in order, in pieces of at most 32768 bytes, with memory
    // for about one chunk whatever the entry's size. sink returning false stops the read.
    // An entry of size 0 or below hands out nothing and succeeds. False with the last failure
    // set (ReadCode::NoEntry, or EntryData with its cause, Cancelled when sink stopped it); sink
    // may have had some of the bytes by then.
    bool ReadEntryStream(const vxPakEntry* entry,
                         const std::function<bool(const uint8_t* data, size_t size)>& sink);
    // Reads size bytes of the archive file itself at offset (for random access inside an entry,
    // see ChunkIndex). False when they cannot all be had; the last failure stays.
    bool ReadFileBytes(uint64_t offset, uint8_t* buffer, size_t size);
    // Size of the open archive file in bytes, -1 when closed.
    int64_t GetFileSize() const { return file.GetSize(); }

  private:
    // The directory as read by Open, shared read-only by every OpenShared of it.
    struct Directory {
        explicit Directory(twMemory::BufferPool* pool)
            : entries(twMemory::LargeAllocator<vxPakEntry>(pool)) {}
        EntryList entries;
        std::vector<twMemory::LargeBuffer> blocks;  // the directory's bytes: the paths
    };

    bool ReadDirectory(const std::string& path, twMemory::BufferPool* pool);
    bool ReadRecords(int32_t count, Directory& into, twMemory::BufferPool* pool);
    bool Fail(twFailures::Failure failure);
    // ReadCode::EntryData because of why.
    bool FailReading(twFailures::Failure why);

    twFailures::Failure lastFailure;
    std::string filePath;
    uint8_t compression = 0;
    twFiles::BinaryFile file;
    std::shared_ptr<const Directory> directory;
    vxPakEntry emptyEntry;
    // What was opened: the file's identity, or the memory block.
    twPlatform::FileIdentity identity;
    const uint8_t* memoryData = nullptr;
    size_t memorySize = 0;
    bool inMemory = false;
};

// The archive's entry checksum: reflected CRC over 0xEDB88320, initial register 0, result
// inverted. "abc" gives 0x359A672F; no bytes give 0xFFFFFFFF.
uint32_t ComputeChecksum(const uint8_t* data, int length);

// The same checksum over data that comes in pieces: start from kChecksumStart, feed each
// piece through UpdateChecksum; the result is what ComputeChecksum gives for the whole data.
constexpr uint32_t kChecksumStart = 0xFFFFFFFFu;
uint32_t UpdateChecksum(uint32_t checksum, const uint8_t* data, size_t size);

}  // namespace twVX9
