// Writing archives from files without holding their data in memory.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/Pakencoder.h"
#include "support/Tempfile.h"

namespace twVX9 {

// Streams an archive to a file. The directory's size follows from the paths alone, so the
// entries' data is written first after a gap of that size, and the header and directory
// fill the gap at the end. Sizes, offsets and the path lengths must fit the format (32-bit
// signed sizes and offsets, 16-bit path lengths); AddEntry fails otherwise.
//
// The archive is written to a new temporary file beside its final name (support/Tempfile)
// and renamed over that name by Finish: a pack that fails or is interrupted leaves whatever
// was at the name as it was, and a link there is replaced, never followed.
//
// With more than one worker, chunks are compressed on that many threads while the caller's
// thread reads the sources and writes the compressed chunks in order: the archive is the same,
// byte for byte, whatever the number of workers.
class PakStreamWriter {
  public:
    // compression: 0 stored, 1 zlib chunks of 32768 bytes at the given libdeflate level.
    explicit PakStreamWriter(uint8_t compression, int level = 6, int workers = 1);
    // Removes the temporary file when Finish has not succeeded; joins the workers.
    ~PakStreamWriter();
    PakStreamWriter(const PakStreamWriter&) = delete;
    PakStreamWriter& operator=(const PakStreamWriter&) = delete;

    // Creates the temporary file for the archive `path`, the place the user named
    // (TempFile::CreateOutput: "-" is standard output, a FIFO or device is written into, a link
    // is followed); the archive reaches the disk before it takes its name. Its identity
    // (GetTemporary) lets a walk over the sources leave it out. False with lastError set.
    bool Create(const std::string& path);
    // Starts the archive for entries with these paths, to be added in this order.
    bool Begin(const std::vector<std::string>& entryPaths);
    // Create(path), then Begin(entryPaths).
    bool Begin(const std::string& path, const std::vector<std::string>& entryPaths);
    // The next entry's data: read(buffer, capacity) returns the bytes it put in buffer, 0 at
    // the end, -1 on a read error. False (entry left out, lastError set) on a read error or
    // when the data does not fit the format; the writer can go on with the next entry unless
    // Failed().
    bool AddEntry(const std::function<int64_t(uint8_t*, size_t)>& read);
    bool AddEntry(const uint8_t* data, size_t size);
    // Leaves the next entry out of the archive.
    void SkipEntry();
    // Writes the header and directory and renames the archive into place.
    bool Finish();

    // The largest archive size accepted: the format's 2^31 - 1 bytes unless lowered (tests).
    void SetSizeLimit(int64_t bytes) { sizeLimit = bytes; }

    // True after a write failure: the archive cannot be finished.
    bool Failed() const { return failed; }
    const std::string& GetLastError() const { return lastError; }
    // Bytes of entry data read so far (for progress).
    uint64_t BytesRead() const { return bytesRead; }
    // The temporary file being written (from Create until Finish).
    const twPlatform::TempFile& GetTemporary() const { return temp; }
    // Compression threads actually running (0 when chunks are compressed on the caller's).
    int RunningWorkers() const { return static_cast<int>(threads.size()); }

  private:
    struct Record {
        std::string path;
        int32_t offset = 0;
        int32_t size = 0;
        uint32_t checksum = 0;
        bool kept = false;
    };
    // One chunk on its way: read into `input`, compressed into `output` by a worker, then
    // written in order. A slot with no input marks where an empty entry starts.
    struct Slot {
        std::vector<uint8_t> input;
        std::vector<uint8_t> output;  // length field and zlib stream
        size_t record = 0;
        bool startsRecord = false;
        enum class State { Free, Queued, Working, Done } state = State::Free;
        bool ok = true;
    };

    bool Fail(const std::string& text);
    bool WriteBlock(const uint8_t* data, size_t size);
    bool FlushOutput();
    // The chunk is written where its record begins when startsRecord; sets the offset.
    bool StartRecordHere(size_t record);
    // Parallel path: queue a chunk, write what is done in order, wait for room.
    bool Submit(size_t record, bool startsRecord, const uint8_t* data, size_t size);
    bool WriteDoneSlots(bool wait, bool all);
    void StartWorkers();
    void StopWorkers();
    void WorkerLoop();

    uint8_t compression;
    int level;
    int workersWanted;
    std::unique_ptr<ChunkEncoder> encoder;
    twPlatform::TempFile temp;
    std::string finalPath;
    std::vector<Record> records;
    size_t nextRecord = 0;
    int64_t position = 0;  // bytes of the archive written so far, the gap included
    int64_t sizeLimit = 0x7FFFFFFF;
    uint64_t bytesRead = 0;
    bool began = false;
    bool failed = false;
    bool finished = false;
    std::string lastError;
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
    std::vector<uint8_t> pending;  // written data not yet handed to the file

    // The compression workers and the ring of slots they share with the caller's thread.
    std::vector<std::thread> threads;
    std::vector<Slot> slots;
    size_t head = 0;   // next slot to write
    size_t tail = 0;   // next slot to fill
    size_t taken = 0;  // next slot a worker takes
    size_t inFlight = 0;
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable workToDo;
    std::condition_variable workDone;
};

}  // namespace twVX9
