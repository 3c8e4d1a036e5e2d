// Buffered little-endian file stream used by the archive reader and by entry extraction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "support/Failure.h"

namespace twPlatform {
struct FileIdentity;
}

namespace twFiles {

class BinaryFile {
  public:
    BinaryFile() = default;
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Opens an existing regular file for reading. False with "Unable to open " + path, followed
    // for a folder, a FIFO, a device or a socket by what it is: "Unable to open PATH (a FIFO)".
    bool OpenRead(const std::string& path);
    // Reads from a block in memory instead of a file, with the same results as OpenRead on a
    // file holding those bytes. The block is not copied: it must outlive the open stream.
    bool OpenMemory(const uint8_t* data, size_t size);
    // Creates (or empties) a file for writing. False with WriteCode::CreateFile.
    bool Create(const std::string& path);
    bool IsOpen() const { return mode != Mode::Closed; }
    // Closes the stream if one is open; harmless otherwise.
    void Close();

    // Moves to offset bytes from the start. False only when no stream is open. A negative
    // offset leaves no valid position: reads then yield nothing until the next Seek.
    bool Seek(int32_t offset);

    // Numeric readers: little-endian; a read cut short by the end of the file yields 0
    // and sets ShortRead().
    int ReadInt8();
    int16_t ReadInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    // Length-prefixed (signed 16-bit) string; 0 bytes at its end are consumed but not
    // appended, 0 bytes inside are kept.
    std::string ReadString();
    // `length` bytes as characters; empty for a length below 1.
    std::string ReadFixedString(int length);
    // Reads up to count bytes in one request; returns the number read.
    int ReadBytes(void* buffer, int count);
    // The next count bytes without a copy, moving past them, when they can be had in one
    // piece (count at most 64 KiB for a file); null otherwise, and the position stays. The
    // bytes stay valid until the next read, seek or close.
    const uint8_t* ReadInPlace(int count);
    // Writes count bytes as one block; 1 when all were written, else 0.
    int WriteBytes(const void* data, int count);
    // Pushes buffered writes to the file; false when the stream has failed.
    bool Flush();

    // Size of the open file in bytes (-1 when closed or unknown). Lets callers check that
    // the file can hold what its headers announce before they read or allocate.
    int64_t GetSize() const { return fileSize; }
    // Current position, -1 when closed or after a Seek to a negative offset.
    int64_t GetPosition() const;
    // True once any reader above hit the end of the file since the last open or ClearShortRead.
    bool ShortRead() const { return shortRead; }
    void ClearShortRead() { shortRead = false; }

    // The identity of the file open for reading (device, file number, size, time); false for
    // memory, for writing and when closed.
    bool GetIdentity(twPlatform::FileIdentity* identity) const;

    // Why the last OpenRead or Create failed: OpenCode::CannotOpen (with the kind of what is
    // there instead of a regular file) or WriteCode::CreateFile, the path named.
    const twFailures::Failure& GetLastFailure() const { return lastFailure; }

  private:
    enum class Mode { Closed, ReadFile, ReadMemory, Write };

    // Copies up to count bytes from the position on and advances; the number copied.
    size_t Take(uint8_t* dest, size_t count);
    size_t TakeSlow(uint8_t* dest, size_t count);
    template <size_t N>
    bool TakeExact(uint8_t (&bytes)[N]);

    twFailures::Failure lastFailure;
    Mode mode = Mode::Closed;
    std::FILE* stream = nullptr;
    // Reading: the bytes [window + pos, window + end) follow the position; window[0] lies at
    // windowStart in the file. For a file the window is `buffer`, for memory the whole block.
    std::unique_ptr<uint8_t[]> buffer;
    const uint8_t* window = nullptr;
    size_t pos = 0;
    size_t end = 0;
    int64_t windowStart = 0;
    bool positionValid = true;
    int64_t fileSize = -1;
    bool shortRead = false;
};

}  // namespace twFiles
