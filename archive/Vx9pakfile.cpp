#include "archive/Vx9pakfile.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "archive/Checksumfold.h"
#include "archive/Pakformat.h"
#include "support/Bytes.h"
#include "support/Filesystem.h"
#include "support/Platform.h"

namespace twVX9 {

using twFailures::Failure;
using twFailures::OpenCode;
using twFailures::ReadCode;

namespace {
// Below this, libdeflate's own code is as fast.
constexpr size_t kFoldFrom = 1024;
}  // namespace

vxPakFile::~vxPakFile() {
    Close();
}

bool vxPakFile::Open(const std::string& path, twMemory::BufferPool* pool) {
    Close();
    lastFailure = {};
    if (!twPlatform::PathExists(path)) {
        lastFailure = Failure(OpenCode::Missing, path);
        return false;
    }
    if (!file.OpenRead(path)) {
        lastFailure = file.GetLastFailure();
        return false;
    }
    // The identity of the file this stream reads, whatever lies at the path later.
    file.GetIdentity(&identity);
    return ReadDirectory(path, pool);
}

bool vxPakFile::OpenMemory(const std::string& path, const uint8_t* data, size_t size) {
    Close();
    lastFailure = {};
    file.OpenMemory(data, size);
    memoryData = data;
    memorySize = size;
    inMemory = true;
    return ReadDirectory(path, nullptr);
}

bool vxPakFile::OpenShared(const vxPakFile& opened) {
    if (&opened == this) return IsOpen();
    Close();
    lastFailure = {};
    if (!opened.IsOpen() || !opened.directory) {
        lastFailure = Failure(OpenCode::NotOpen);
        return false;
    }
    const std::string& path = opened.filePath;
    if (!opened.inMemory) {
        if (!file.OpenRead(path)) {
            lastFailure = file.GetLastFailure();
            return false;
        }
        twPlatform::FileIdentity now;
        if (!file.GetIdentity(&now) || !twPlatform::IsUnchangedFile(now, opened.identity)) {
            file.Close();
            lastFailure = Failure(OpenCode::Changed, path);
            return false;
        }
        identity = now;
    } else {
        // An archive in memory has no file that could change.
        file.OpenMemory(opened.memoryData, opened.memorySize);
        memoryData = opened.memoryData;
        memorySize = opened.memorySize;
        inMemory = true;
    }
    compression = opened.compression;
    filePath = path;
    directory = opened.directory;
    return true;
}

bool vxPakFile::ReadDirectory(const std::string& path, twMemory::BufferPool* pool) {
    bool valid = file.ReadFixedString(4) == kPakMagic;
    if (file.ReadInt8() != kPakVersion) valid = false;
    const int headerCompression = file.ReadInt8();
    const int32_t count = file.ReadInt32();
    // A file that ends inside the header, or a directory that ends before its last record,
    // is no PAK file.
    if (valid && !file.ShortRead()) {
        auto read = std::make_shared<Directory>(pool);
        if (ReadRecords(count, *read, pool)) {
            compression = static_cast<uint8_t>(headerCompression);
            filePath = path;
            directory = std::move(read);
            return true;
        }
    }
    file.Close();
    memoryData = nullptr;
    memorySize = 0;
    inMemory = false;
    lastFailure = Failure(OpenCode::NotPak, path);
    return false;
}

bool vxPakFile::ReadRecords(int32_t count, Directory& into, twMemory::BufferPool* pool) {
    if (count <= 0) return true;
    EntryList& entries = into.entries;
    // Reserve no more records than the rest of the file can hold; every record takes at least
    // kPakMinRecordSize bytes, so the loop also ends at the end of the file.
    int64_t unread = std::max<int64_t>(0, file.GetSize() - kPakHeaderSize);
    try {
        entries.reserve(static_cast<size_t>(std::min<int64_t>(count, unread / kPakMinRecordSize)));
    } catch (const std::bad_alloc&) {
        return false;
    }

    // The directory's bytes are read in a few large blocks that the directory keeps: each
    // entry's path is a view into them, so no entry has a string of its own. A record that
    // runs past the end of a block is carried to the start of the next one.
    twMemory::LargeBuffer block;
    size_t pos = 0;
    size_t end = 0;
    bool blockHasPaths = false;
    uint64_t recordBytes = 0;  // of the records read so far, to size the next block
    const auto refill = [&](size_t need, int32_t done) -> bool {
        const size_t left = end - pos;
        uint64_t want = 256 << 10;
        if (done > 0) {
            // What the remaining records will likely take, and a little more.
            const uint64_t average = recordBytes / static_cast<uint64_t>(done) + 1;
            want = average * static_cast<uint64_t>(count - done) / 64 * 65 + (4 << 10);
        }
        want = std::max<uint64_t>(want, need);
        want = std::min<uint64_t>(want, left + static_cast<uint64_t>(unread));
        if (want < need) return false;  // the file ends inside this record
        // Filled from the file below; what is not is never looked at.
        twMemory::LargeBuffer next;
        if (!next.Allocate(static_cast<size_t>(want), nullptr, pool)) return false;
        if (left) std::memcpy(next.data(), block.data() + pos, left);
        size_t filled = left;
        while (filled < want) {
            const int piece = static_cast<int>(std::min<uint64_t>(want - filled, 1 << 30));
            const int got = file.ReadBytes(next.data() + filled, piece);
            if (got <= 0) break;
            filled += static_cast<size_t>(got);
        }
        unread -= static_cast<int64_t>(filled - left);
        if (blockHasPaths) into.blocks.push_back(std::move(block));
        block = std::move(next);
        blockHasPaths = false;
        pos = 0;
        end = filled;
        return end >= need;
    };

    for (int32_t i = 0; i < count; ++i) {
        if (end - pos < 2 && !refill(2, i)) return false;
        const int16_t storedLength = static_cast<int16_t>(twBytes::LoadLE16(block.data() + pos));
        const size_t pathBytes = storedLength < 1 ? 0 : static_cast<size_t>(storedLength);
        const size_t size = 2 + pathBytes + 12;
        if (end - pos < size && !refill(size, i)) return false;
        uint8_t* record = block.data() + pos;
        char* path = reinterpret_cast<char*>(record + 2);
        size_t length = pathBytes;
        // As BinaryFile::ReadString: 0 bytes at the end are a terminator, 0 bytes inside stay.
        while (length && path[length - 1] == '\0') --length;
        entries.emplace_back();
        vxPakEntry& entry = entries.back();
        if (length) {
            entry.pathData = path;
            entry.pathLength = static_cast<uint16_t>(length);
            blockHasPaths = true;
        }
        const uint8_t* numbers = record + 2 + pathBytes;
        entry.offset = static_cast<int32_t>(twBytes::LoadLE32(numbers));
        entry.size = static_cast<int32_t>(twBytes::LoadLE32(numbers + 4));
        entry.checksum = twBytes::LoadLE32(numbers + 8);
        pos += size;
        recordBytes += size;
    }
    if (blockHasPaths) into.blocks.push_back(std::move(block));
    return true;
}

void vxPakFile::Close() {
    if (file.IsOpen()) file.Close();
    directory.reset();
    identity = twPlatform::FileIdentity();
    memoryData = nullptr;
    memorySize = 0;
    inMemory = false;
    filePath.clear();
}

const EntryList& vxPakFile::GetEntries() const {
    static const EntryList none;
    return directory ? directory->entries : none;
}

const vxPakEntry& vxPakFile::GetEntry(int index) const {
    if (directory && static_cast<unsigned>(index) < directory->entries.size()) {
        return directory->entries[static_cast<size_t>(index)];
    }
    return emptyEntry;
}

bool vxPakFile::Fail(Failure failure) {
    lastFailure = std::move(failure);
    return false;
}

bool vxPakFile::FailReading(Failure why) {
    return Fail(std::move(Failure(ReadCode::EntryData).Because(std::move(why))));
}

std::string vxPakFile::GetFileName() const {
    return ExtractFileSystemName(filePath);
}

twMemory::LargeBuffer vxPakFile::ReadEntryData(const vxPakEntry* entry,
                                               twMemory::BufferPool* pool) {
    if (!entry) {
        Fail(Failure(ReadCode::NoEntry));
        return {};
    }
    if (entry->GetSize() <= 0) {
        Fail(Failure(ReadCode::EmptyEntry));
        return {};
    }
    Failure why;
    auto block = entry->ReadData(file, compression, &why, pool);
    if (!block) FailReading(std::move(why));
    return block;
}

bool vxPakFile::ReadEntryStream(const vxPakEntry* entry,
                                const std::function<bool(const uint8_t*, size_t)>& sink) {
    if (!entry) return Fail(Failure(ReadCode::NoEntry));
    Failure why;
    if (!entry->StreamData(file, compression, sink, &why)) return FailReading(std::move(why));
    return true;
}

bool vxPakFile::ReadFileBytes(uint64_t offset, uint8_t* buffer, size_t size) {
    const int64_t fileSize = file.GetSize();
    if (!file.IsOpen() || fileSize < 0 || offset > static_cast<uint64_t>(fileSize) ||
        size > static_cast<uint64_t>(fileSize) - offset || offset > INT32_MAX) {
        return false;
    }
    if (!file.Seek(static_cast<int32_t>(offset))) return false;
    size_t done = 0;
    while (done < size) {
        const int piece = static_cast<int>(std::min<size_t>(size - done, 1 << 20));
        const int got = file.ReadBytes(buffer + done, piece);
        if (got != piece) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

uint32_t ComputeChecksum(const uint8_t* data, int length) {
    if (length <= 0) return 0xFFFFFFFFu;
    const size_t n = static_cast<size_t>(length);
    if (n >= kFoldFrom && CanFoldChecksum()) return FoldedChecksum(data, n);
    // libdeflate inverts the register before and after: starting from 0xFFFFFFFF gives the
    // archive's initial register of 0 and its inverted result.
    return libdeflate_crc32(0xFFFFFFFFu, data, n);
}

uint32_t UpdateChecksum(uint32_t checksum, const uint8_t* data, size_t size) {
    // libdeflate's register is inverted before and after each call, so calls chain.
    return size == 0 ? checksum : libdeflate_crc32(checksum, data, size);
}

}  // namespace twVX9
