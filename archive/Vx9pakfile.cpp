#include "archive/Vx9pakfile.h"

#include <libdeflate.h>

#include <algorithm>

#include "archive/Pakformat.h"
#include "support/Filesystem.h"
#include "support/Platform.h"

namespace twVX9 {

vxPakFile::~vxPakFile() { Close(); }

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
    const std::string invalid = path + " is not a valid PAK file";
    bool valid = file.ReadFixedString(4) == kPakMagic;
    if (file.ReadInt8() != kPakVersion) valid = false;
    const int headerCompression = file.ReadInt8();
    if (!valid || file.ShortRead()) {
        file.Close();
        lastError = invalid;
        return false;
    }
    const int32_t count = file.ReadInt32();

    // Reserve no more records than the rest of the file can hold, and stop at its end:
    // a directory that ends early is not a PAK file.
    const int64_t remaining = std::max<int64_t>(0, file.GetSize() - kPakHeaderSize);
    if (count > 0) {
        entries.reserve(static_cast<size_t>(std::min<int64_t>(count, remaining / kPakMinRecordSize)));
    }
    for (int32_t i = 0; i < count; ++i) {
        vxPakEntry entry;
        entry.Load(file);
        if (file.ShortRead()) {
            file.Close();
            entries.clear();
            entries.shrink_to_fit();
            lastError = invalid;
            return false;
        }
        entries.push_back(std::move(entry));
    }
    compression = static_cast<uint8_t>(headerCompression);
    filePath = path;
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

std::string vxPakFile::GetFileName() const { return ExtractFileSystemName(filePath); }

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
    bytes.assign(block.get(), block.get() + entry->GetSize());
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
        // A half-written file is worse than none: remove it and say why.
        std::remove(destPath.c_str());
        lastError = "Unable to write " + destPath;
        return false;
    }
    return true;
}

uint32_t ComputeChecksum(const uint8_t* data, int length) {
    // libdeflate inverts the register before and after: starting from 0xFFFFFFFF gives the
    // archive's initial register of 0 and its inverted result.
    if (length <= 0) return 0xFFFFFFFFu;
    return libdeflate_crc32(0xFFFFFFFFu, data, static_cast<size_t>(length));
}

}  // namespace twVX9
