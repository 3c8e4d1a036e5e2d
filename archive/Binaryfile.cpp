#include "archive/Binaryfile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "support/Bytes.h"
#include "support/Platform.h"

namespace twFiles {

namespace {
// Holds a whole chunk of a compressed entry (4 + 36172 bytes) and about two thousand directory
// records, so that a directory is read in large requests and a chunk in at most two.
constexpr size_t kReadBufferSize = 64 * 1024;
// Reads at least this large go straight to the caller's memory.
constexpr size_t kDirectReadSize = kReadBufferSize;

const uint8_t kNoBytes[1] = {0};
}  // namespace

BinaryFile::~BinaryFile() {
    Close();
}

bool BinaryFile::OpenRead(const std::string& path) {
    Close();
    // Only a regular file has the size every check of the readers relies on: a folder, a pipe
    // or a device is no file to read here.
    std::error_code error;
    if (!std::filesystem::is_regular_file(twPlatform::NativePath(path), error)) {
        // Say what it is instead, when it is something.
        lastFailure = twFailures::Failure(twFailures::OpenCode::CannotOpen, path);
        lastFailure.kind = twPlatform::NonRegularKind(path);
        return false;
    }
    stream = twPlatform::OpenFile(path, "rb");
    if (!stream) {
        lastFailure = twFailures::Failure(twFailures::OpenCode::CannotOpen, path);
        return false;
    }
    // The stream is read through our own buffer; a second one in the C library would only copy.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    if (!buffer) buffer.reset(new uint8_t[kReadBufferSize]);
    mode = Mode::ReadFile;
    window = buffer.get();
    // The file system's size has 64 bits everywhere (ftell's long has 32 on some systems).
    const auto size = std::filesystem::file_size(twPlatform::NativePath(path), error);
    if (!error) fileSize = static_cast<int64_t>(size);
    return true;
}

bool BinaryFile::OpenMemory(const uint8_t* data, size_t size) {
    Close();
    mode = Mode::ReadMemory;
    window = data ? data : kNoBytes;
    end = data ? size : 0;
    fileSize = static_cast<int64_t>(end);
    return true;
}

bool BinaryFile::Create(const std::string& path) {
    Close();
    stream = twPlatform::OpenFile(path, "wb");
    if (!stream) {
        lastFailure = twFailures::Failure(twFailures::WriteCode::CreateFile, path);
        return false;
    }
    mode = Mode::Write;
    fileSize = 0;
    return true;
}

void BinaryFile::Close() {
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
    mode = Mode::Closed;
    window = nullptr;
    pos = end = 0;
    windowStart = 0;
    positionValid = true;
    fileSize = -1;
    shortRead = false;
}

bool BinaryFile::GetIdentity(twPlatform::FileIdentity* identity) const {
    return mode == Mode::ReadFile && twPlatform::GetOpenFileIdentity(stream, identity);
}

bool BinaryFile::Flush() {
    return mode == Mode::Write && std::fflush(stream) == 0 && !std::ferror(stream);
}

bool BinaryFile::Seek(int32_t offset) {
    if (mode == Mode::Closed) return false;
    if (mode == Mode::Write) {
        std::fseek(stream, offset, SEEK_SET);
        return true;
    }
    // In a file, the stream itself always stands at windowStart + end.
    if (offset < 0) {
        pos = end;
        positionValid = false;
        return true;
    }
    positionValid = true;
    if (offset >= windowStart && offset - windowStart <= static_cast<int64_t>(end)) {
        pos = static_cast<size_t>(offset - windowStart);
        return true;
    }
    if (mode == Mode::ReadMemory) {
        pos = end;  // beyond the end: nothing left to read
        positionValid = false;
        return true;
    }
    if (std::fseek(stream, offset, SEEK_SET) != 0) {
        pos = end;
        positionValid = false;
        return true;
    }
    windowStart = offset;
    pos = end = 0;
    return true;
}

int64_t BinaryFile::GetPosition() const {
    if (mode == Mode::Closed) return -1;
    if (mode == Mode::Write) return std::ftell(stream);
    if (!positionValid) return -1;
    return windowStart + static_cast<int64_t>(pos);
}

inline size_t BinaryFile::Take(uint8_t* dest, size_t count) {
    if (end - pos >= count) {
        std::memcpy(dest, window + pos, count);
        pos += count;
        return count;
    }
    return TakeSlow(dest, count);
}

size_t BinaryFile::TakeSlow(uint8_t* dest, size_t count) {
    if (mode != Mode::ReadFile && mode != Mode::ReadMemory) return 0;
    if (!positionValid) return 0;
    size_t done = std::min(count, end - pos);
    if (done) std::memcpy(dest, window + pos, done);
    pos += done;
    if (mode == Mode::ReadMemory || done == count) return done;

    const size_t rest = count - done;
    windowStart += static_cast<int64_t>(end);
    pos = end = 0;
    if (rest >= kDirectReadSize) {
        const size_t n = std::fread(dest + done, 1, rest, stream);
        windowStart += static_cast<int64_t>(n);
        return done + n;
    }
    end = std::fread(buffer.get(), 1, kReadBufferSize, stream);
    const size_t more = std::min(rest, end);
    std::memcpy(dest + done, buffer.get(), more);
    pos = more;
    return done + more;
}

template <size_t N>
inline bool BinaryFile::TakeExact(uint8_t (&bytes)[N]) {
    if (Take(bytes, N) == N) return true;
    shortRead = true;
    return false;
}

int BinaryFile::ReadInt8() {
    uint8_t b[1];
    if (!TakeExact(b)) return 0;
    return static_cast<int8_t>(b[0]);
}

int16_t BinaryFile::ReadInt16() {
    uint8_t b[2];
    if (!TakeExact(b)) return 0;
    return static_cast<int16_t>(twBytes::LoadLE16(b));
}

uint32_t BinaryFile::ReadUInt32() {
    uint8_t b[4];
    if (!TakeExact(b)) return 0;
    return twBytes::LoadLE32(b);
}

int32_t BinaryFile::ReadInt32() {
    return static_cast<int32_t>(ReadUInt32());
}

std::string BinaryFile::ReadString() {
    const int16_t length = ReadInt16();
    if (length < 1) return std::string();
    const size_t want = static_cast<size_t>(length);
    std::string text;
    if (end - pos >= want) {
        text.assign(reinterpret_cast<const char*>(window + pos), want);
        pos += want;
    } else {
        text.resize(want);
        const size_t got = TakeSlow(reinterpret_cast<uint8_t*>(&text[0]), want);
        if (got != want) shortRead = true;
        text.resize(got);
    }
    // Every stored byte is consumed; 0 bytes at the end are a terminator some writers store,
    // and are no part of the text. A 0 byte inside is kept, so that the name is not silently
    // another one.
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::string BinaryFile::ReadFixedString(int length) {
    if (length < 1) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    const size_t got = Take(reinterpret_cast<uint8_t*>(&text[0]), text.size());
    if (got != text.size()) shortRead = true;
    text.resize(got);
    return text;
}

int BinaryFile::ReadBytes(void* buffer_, int count) {
    if (count <= 0) return 0;
    const size_t got = Take(static_cast<uint8_t*>(buffer_), static_cast<size_t>(count));
    if (got != static_cast<size_t>(count)) shortRead = true;
    return static_cast<int>(got);
}

const uint8_t* BinaryFile::ReadInPlace(int count) {
    if (count <= 0 || !positionValid) return nullptr;
    const size_t want = static_cast<size_t>(count);
    if (end - pos < want) {
        if (mode != Mode::ReadFile || want > kReadBufferSize) return nullptr;
        // Keep what is left of the window at the start of the buffer and fill up behind it.
        const size_t left = end - pos;
        std::memmove(buffer.get(), buffer.get() + pos, left);
        windowStart += static_cast<int64_t>(pos);
        pos = 0;
        end = left + std::fread(buffer.get() + left, 1, kReadBufferSize - left, stream);
        if (end < want) return nullptr;
    }
    const uint8_t* bytes = window + pos;
    pos += want;
    return bytes;
}

int BinaryFile::WriteBytes(const void* data, int count) {
    if (mode != Mode::Write || count < 0) return 0;
    if (count == 0) return 1;
    return std::fwrite(data, 1, static_cast<size_t>(count), stream) == static_cast<size_t>(count)
               ? 1
               : 0;
}

}  // namespace twFiles
