#include "archive/Vx9pakfile.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>

#include "archive/Checksumfold.h"
#include "archive/Pakformat.h"
#include "support/Filesystem.h"
#include "support/Platform.h"

namespace twVX9 {

namespace {
// Below this, libdeflate's own code is as fast.
constexpr size_t kFoldFrom = 1024;
}  // namespace

vxPakFile::~vxPakFile() {
    Close();
}

bool vxPakFile::Open(const std::string& path) {
    Close();
    lastError.clear();
    if (!twPlatform::PathExists(path)) {
        lastError = path + " does not exist";
        return false;
    }
    if (!file.OpenRead(path)) {
        lastError = file.GetLastError();
        return false;
    }
    return ReadDirectory(path);
}

bool vxPakFile::OpenMemory(const std::string& path, const uint8_t* data, size_t size) {
    Close();
    lastError.clear();
    file.OpenMemory(data, size);
    return ReadDirectory(path);
}

bool vxPakFile::ReadDirectory(const std::string& path) {
    bool valid = file.ReadFixedString(4) == kPakMagic;
    if (file.ReadInt8() != kPakVersion) valid = false;
    const int headerCompression = file.ReadInt8();
    const int32_t count = file.ReadInt32();
    // A file that ends inside the header, or a directory that ends before its last record,
    // is no PAK file.
    if (valid && !file.ShortRead() && ReadRecords(count)) {
        compression = static_cast<uint8_t>(headerCompression);
        filePath = path;
        return true;
    }
    file.Close();
    entries.clear();
    entries.shrink_to_fit();
    lastError = path + " is not a valid PAK file";
    return false;
}

bool vxPakFile::ReadRecords(int32_t count) {
    if (count <= 0) return true;
    // Reserve no more records than the rest of the file can hold; every record takes at least
    // kPakMinRecordSize bytes, so the loop also ends at the end of the file.
    const int64_t remaining = std::max<int64_t>(0, file.GetSize() - kPakHeaderSize);
    entries.reserve(static_cast<size_t>(std::min<int64_t>(count, remaining / kPakMinRecordSize)));
    for (int32_t i = 0; i < count; ++i) {
        entries.emplace_back();
        entries.back().Load(file);
        if (file.ShortRead()) return false;
    }
    return true;
}

void vxPakFile::Close() {
    if (file.IsOpen()) file.Close();
    entries.clear();
    entries.shrink_to_fit();
    filePath.clear();
}

const vxPakEntry& vxPakFile::GetEntry(int index) const {
    if (static_cast<unsigned>(index) < entries.size()) return entries[static_cast<size_t>(index)];
    return emptyEntry;
}

std::string vxPakFile::GetFileName() const {
    return ExtractFileSystemName(filePath);
}

std::unique_ptr<uint8_t[]> vxPakFile::ReadEntryData(const vxPakEntry* entry) {
    if (!entry) {
        lastError = "No entry specified";
        return nullptr;
    }
    if (entry->GetSize() <= 0) {
        lastError = "Empty entry";
        return nullptr;
    }
    auto block = entry->ReadData(file, compression);
    if (!block) {
        lastError = "Unable to read entry data";
        return nullptr;
    }
    return block;
}

bool vxPakFile::ReadEntryBytes(const vxPakEntry* entry, std::vector<uint8_t>& bytes) {
    auto block = ReadEntryData(entry);
    if (!block) return false;
    try {
        bytes.assign(block.get(), block.get() + entry->GetSize());
    } catch (const std::bad_alloc&) {
        // The copy needs a second block as large as the first; without it nothing is handed out.
        lastError = "Unable to read entry data";
        return false;
    }
    return true;
}

bool vxPakFile::ExtractEntry(const vxPakEntry* entry, const std::string& destPath) {
    if (!entry) {
        lastError = "No entry specified";
        return false;
    }
    std::unique_ptr<uint8_t[]> block;
    if (entry->GetSize() >= 1) {
        block = entry->ReadData(file, compression);
        if (!block) {
            lastError = "Unable to read entry data";
            return false;
        }
    }
    // Creating the destination empties it: never when it is the archive being read.
    if (twPlatform::IsSameFile(destPath, filePath)) {
        lastError = "Unable to create " + destPath + " (it is the open PAK file)";
        return false;
    }
    twFiles::BinaryFile dest;
    if (!dest.Create(destPath)) {
        lastError = dest.GetLastError();
        return false;
    }
    bool written = true;
    if (entry->GetSize() > 0) written = dest.WriteBytes(block.get(), entry->GetSize()) == 1;
    written = dest.Flush() && written;
    dest.Close();
    if (!written) {
        // A half-written file is worse than none: remove it, unless the destination is no
        // plain file of ours (a device, say), and say why.
        twPlatform::RemoveRegularFile(destPath);
        lastError = "Unable to write " + destPath;
        return false;
    }
    // Whatever its name says, nothing taken from an archive may be run by a double-click: a
    // file it replaced may have had execute permission.
    twPlatform::RemoveExecutePermission(destPath);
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

}  // namespace twVX9
