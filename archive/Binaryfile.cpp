#include "archive/Binaryfile.h"

#include <algorithm>
#include <cstring>

namespace twFiles {

namespace {
// Large enough that a directory of a million records is read in a few hundred requests.
constexpr size_t kStreamBufferSize = 256 * 1024;
}  // namespace

BinaryFile::~BinaryFile() { Close(); }

bool BinaryFile::OpenRead(const std::string& path) {
    stream = std::fopen(path.c_str(), "rb");
    if (!stream) {
        lastError = "Unable to open " + path;
        return false;
    }
    std::setvbuf(stream, nullptr, _IOFBF, kStreamBufferSize);
    shortRead = false;
    fileSize = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0) {
        long end = std::ftell(stream);
        if (end >= 0) fileSize = end;
        std::fseek(stream, 0, SEEK_SET);
    }
    return true;
}

bool BinaryFile::Create(const std::string& path) {
    stream = std::fopen(path.c_str(), "wb");
    if (!stream) {
        lastError = "Unable to create " + path;
        return false;
    }
    shortRead = false;
    fileSize = 0;
    return true;
}

void BinaryFile::Close() {
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
    fileSize = -1;
}

bool BinaryFile::Flush() { return stream && std::fflush(stream) == 0 && !std::ferror(stream); }

bool BinaryFile::Seek(int32_t offset) {
    if (!stream) return false;
    std::fseek(stream, offset, SEEK_SET);
    return true;
}

int64_t BinaryFile::GetPosition() const { return stream ? std::ftell(stream) : -1; }

namespace {
template <size_t N>
bool ReadExact(std::FILE* stream, uint8_t (&bytes)[N], bool& shortRead) {
    if (std::fread(bytes, 1, N, stream) != N) {
        shortRead = true;
        return false;
    }
    return true;
}
}  // namespace

int BinaryFile::ReadInt8() {
    uint8_t b[1];
    if (!ReadExact(stream, b, shortRead)) return 0;
    return static_cast<int8_t>(b[0]);
}

int16_t BinaryFile::ReadInt16() {
    uint8_t b[2];
    if (!ReadExact(stream, b, shortRead)) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

uint32_t BinaryFile::ReadUInt32() {
    uint8_t b[4];
    if (!ReadExact(stream, b, shortRead)) return 0;
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

int32_t BinaryFile::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

std::string BinaryFile::ReadString() {
    const int16_t length = ReadInt16();
    if (length < 1) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    const size_t got = std::fread(&text[0], 1, text.size(), stream);
    if (got != text.size()) shortRead = true;
    text.resize(got);
    // A stored 0 byte adds no character.
    if (std::memchr(text.data(), 0, text.size())) {
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    }
    return text;
}

std::string BinaryFile::ReadFixedString(int length) {
    if (length < 1) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    const size_t got = std::fread(&text[0], 1, text.size(), stream);
    if (got != text.size()) shortRead = true;
    text.resize(got);
    return text;
}

int BinaryFile::ReadBytes(void* buffer, int count) {
    if (count <= 0) return 0;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), stream);
    if (got != static_cast<size_t>(count)) shortRead = true;
    return static_cast<int>(got);
}

int BinaryFile::WriteBytes(const void* data, int count) {
    if (count < 0) return 0;
    return std::fwrite(data, 1, static_cast<size_t>(count), stream) == static_cast<size_t>(count)
               ? 1
               : 0;
}

}  // namespace twFiles
