// Buffered little-endian file stream used by the archive reader and by entry extraction.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace twFiles {

class BinaryFile {
public:
    BinaryFile() = default;
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Opens an existing file for reading. False with "Unable to open " + path.
    bool OpenRead(const std::string& path);
    // Creates (or empties) a file for writing. False with "Unable to create " + path.
    bool Create(const std::string& path);
    bool IsOpen() const { return stream != nullptr; }
    // Closes the stream if one is open; harmless otherwise.
    void Close();

    // Moves to offset bytes from the start. False only when no stream is open.
    bool Seek(int32_t offset);

    // Numeric readers: little-endian; a read cut short by the end of the file yields 0
    // and sets ShortRead().
    int ReadInt8();
    int16_t ReadInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    // Length-prefixed (signed 16-bit) string; 0 bytes are consumed but not appended.
    std::string ReadString();
    // `length` bytes as characters; empty for a length below 1.
    std::string ReadFixedString(int length);
    // Reads up to count bytes in one request; returns the number read.
    int ReadBytes(void* buffer, int count);
    // Writes count bytes as one block; 1 when all were written, else 0.
    int WriteBytes(const void* data, int count);
    // Pushes buffered writes to the file; false when the stream has failed.
    bool Flush();

    // Size of the open file in bytes (-1 when closed or unknown). Lets callers check that
    // the file can hold what its headers announce before they read or allocate.
    int64_t GetSize() const { return fileSize; }
    // Current position, -1 when closed.
    int64_t GetPosition() const;
    // True once any reader above hit the end of the file since the last open or ClearShortRead.
    bool ShortRead() const { return shortRead; }
    void ClearShortRead() { shortRead = false; }

    std::string GetLastError() const { return lastError; }

private:
    std::string lastError;
    std::FILE* stream = nullptr;
    int64_t fileSize = -1;
    bool shortRead = false;
};

}  // namespace twFiles
