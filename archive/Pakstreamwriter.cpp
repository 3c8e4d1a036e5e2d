#include "archive/Pakstreamwriter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "archive/Pakformat.h"
#include "archive/Vx9pakfile.h"

namespace twVX9 {

namespace {

constexpr size_t kMaxPathLength = std::numeric_limits<int16_t>::max();
// Written data is handed to the file in blocks of about this size.
constexpr size_t kWriteBlock = 1 << 20;
// Chunks on their way per worker: enough to keep every worker busy while the caller reads
// and writes, few enough to bound memory (about 70 KiB each).
constexpr size_t kSlotsPerWorker = 4;
constexpr int kMaxWorkers = 64;

}  // namespace

PakStreamWriter::PakStreamWriter(uint8_t compression_, int level_, int workers)
    : compression(compression_), level(level_), workersWanted(workers) {}

PakStreamWriter::~PakStreamWriter() {
    StopWorkers();
    // The temporary goes with `temp` unless Finish renamed it into place.
}

bool PakStreamWriter::Fail(const std::string& text) {
    lastError = text;
    failed = true;
    return false;
}

bool PakStreamWriter::Create(const std::string& path) {
    finalPath = path;
    std::string error;
    if (!temp.CreateOutput(path, &error, nullptr, 0666, twPlatform::Durability::Synced)) {
        return Fail(error);
    }
    return true;
}

bool PakStreamWriter::Begin(const std::string& path, const std::vector<std::string>& entryPaths) {
    return Create(path) && Begin(entryPaths);
}

bool PakStreamWriter::Begin(const std::vector<std::string>& entryPaths) {
    if (failed) return false;
    if (!temp.IsOpen() || began) return Fail("No archive file to begin");
    int64_t directorySize = 0;
    for (const std::string& p : entryPaths) {
        if (p.empty() || p.size() > kMaxPathLength) {
            return Fail("The path " + p + " does not fit the archive format");
        }
        directorySize += RecordSize(p.size());
        records.push_back(Record{p, 0, 0, 0, false});
    }
    if (kPakHeaderSize + directorySize > sizeLimit) {
        return Fail("The directory is too large for the archive format");
    }
    if (compression == kCompressionChunked) {
        encoder = std::make_unique<ChunkEncoder>(level);
        if (!encoder->IsValid()) return Fail("Unable to set up compression");
        output.reserve(2 * kChunkMaxOutput);
        if (workersWanted > 1) StartWorkers();
    }
    input.resize(kChunkMaxOutput);
    began = true;
    // The gap for the header and directory.
    pending.assign(static_cast<size_t>(kPakHeaderSize + directorySize), 0);
    position = static_cast<int64_t>(pending.size());
    return FlushOutput();
}

bool PakStreamWriter::FlushOutput() {
    if (pending.empty()) return true;
    std::string error;
    if (!temp.Write(pending.data(), pending.size(), &error)) return Fail(error);
    pending.clear();
    return true;
}

bool PakStreamWriter::WriteBlock(const uint8_t* data, size_t size) {
    if (static_cast<int64_t>(size) > sizeLimit - position) {
        return Fail("The archive would be larger than the format allows (2 GiB)");
    }
    pending.insert(pending.end(), data, data + size);
    position += static_cast<int64_t>(size);
    if (pending.size() >= kWriteBlock) return FlushOutput();
    return true;
}

bool PakStreamWriter::StartRecordHere(size_t record) {
    if (position > sizeLimit) {
        return Fail("The archive would be larger than the format allows (2 GiB)");
    }
    records[record].offset = static_cast<int32_t>(position);
    return true;
}

void PakStreamWriter::SkipEntry() {
    if (nextRecord < records.size()) ++nextRecord;
}

bool PakStreamWriter::AddEntry(const std::function<int64_t(uint8_t*, size_t)>& read) {
    if (failed || !began || nextRecord >= records.size()) {
        if (lastError.empty()) lastError = "No entry left to add";
        return false;
    }
    const size_t index = nextRecord++;
    Record& record = records[index];
    const bool parallel = !threads.empty();
    if (!parallel && !StartRecordHere(index)) return false;
    int64_t size = 0;
    uint32_t crc = kChecksumStart;
    bool atEnd = false;
    bool first = true;
    while (!atEnd) {
        // Fill a whole chunk: chunks are 32768 bytes except the last.
        size_t filled = 0;
        while (filled < input.size()) {
            const int64_t n = read(input.data() + filled, input.size() - filled);
            if (n < 0) {
                lastError = "Unable to read the data of " + record.path;
                return false;
            }
            if (n == 0) {
                atEnd = true;
                break;
            }
            filled += static_cast<size_t>(n);
        }
        if (filled == 0 && !(parallel && first)) break;
        if (size + static_cast<int64_t>(filled) > sizeLimit) {
            lastError = record.path + " is larger than the archive format allows (2 GiB)";
            return false;
        }
        size += static_cast<int64_t>(filled);
        bytesRead += filled;
        crc = UpdateChecksum(crc, input.data(), filled);
        if (parallel) {
            // An empty entry still passes through the ring, so its offset is set in order.
            if (!Submit(index, first, input.data(), filled)) return false;
            first = false;
            if (filled == 0) break;
            continue;
        }
        first = false;
        if (compression == kCompressionChunked) {
            output.clear();
            const size_t packed = encoder->EncodeChunk(input.data(), filled, output);
            if (packed == 0 || packed > static_cast<size_t>(kChunkInputBound)) {
                return Fail("Unable to compress " + record.path);
            }
            if (!WriteBlock(output.data(), output.size())) return false;
        } else if (!WriteBlock(input.data(), filled)) {
            return false;
        }
    }
    if (failed) return false;
    record.size = static_cast<int32_t>(size);
    record.checksum = crc;
    record.kept = true;
    return true;
}

bool PakStreamWriter::AddEntry(const uint8_t* data, size_t size) {
    size_t done = 0;
    return AddEntry([&](uint8_t* buffer, size_t capacity) -> int64_t {
        const size_t n = std::min(capacity, size - done);
        if (n != 0) std::memcpy(buffer, data + done, n);
        done += n;
        return static_cast<int64_t>(n);
    });
}

bool PakStreamWriter::Finish() {
    if (failed || !began) return false;
    if (!threads.empty() && !WriteDoneSlots(true, true)) return false;
    StopWorkers();
    if (!FlushOutput()) return false;
    std::vector<uint8_t> headBytes;
    PakHeader header;
    header.compression = compression;
    for (const Record& r : records) header.entryCount += r.kept ? 1 : 0;
    EncodeHeader(header, headBytes);
    for (const Record& r : records) {
        if (!r.kept) continue;
        EncodeRecord(
            PakRecord{r.path, static_cast<int16_t>(r.path.size()), r.offset, r.size, r.checksum},
            headBytes);
    }
    std::string error;
    if (!temp.WriteAt(0, headBytes.data(), headBytes.size(), &error)) return Fail(error);
    if (!temp.Commit(&error)) return Fail(error);
    finished = true;
    return true;
}

// Compression on workers -------------------------------------------------------------------

void PakStreamWriter::StartWorkers() {
    const int n = std::min(workersWanted, kMaxWorkers);
    slots.resize(static_cast<size_t>(n) * kSlotsPerWorker);
    for (int i = 0; i < n; ++i) {
        try {
            threads.emplace_back([this] { WorkerLoop(); });
        } catch (const std::exception&) {
            break;  // fewer threads than asked for (none: chunks are compressed here)
        }
    }
}

void PakStreamWriter::StopWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    workToDo.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
}

void PakStreamWriter::WorkerLoop() {
    ChunkEncoder own(level);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        workToDo.wait(lock, [&] { return stopping || taken < tail; });
        if (stopping) return;
        Slot& slot = slots[taken++ % slots.size()];
        if (slot.state != Slot::State::Queued) continue;
        slot.state = Slot::State::Working;
        lock.unlock();
        size_t packed = 0;
        try {
            slot.output.clear();
            if (own.IsValid())
                packed = own.EncodeChunk(slot.input.data(), slot.input.size(), slot.output);
        } catch (const std::exception&) {
            packed = 0;  // no memory: the chunk fails, and with it the archive
        }
        slot.ok = packed > 0 && packed <= static_cast<size_t>(kChunkInputBound);
        lock.lock();
        slot.state = Slot::State::Done;
        workDone.notify_all();
    }
}

bool PakStreamWriter::Submit(size_t record, bool startsRecord, const uint8_t* data, size_t size) {
    // Room for one more chunk: write the oldest ones first when every slot is taken.
    bool full;
    {
        std::lock_guard<std::mutex> lock(mutex);
        full = inFlight == slots.size();
    }
    if (full && !WriteDoneSlots(true, false)) return false;
    Slot& slot = slots[tail % slots.size()];  // Free: only this thread frees and fills slots
    slot.input.assign(data, data + size);
    slot.record = record;
    slot.startsRecord = startsRecord;
    slot.ok = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        slot.state = size == 0 ? Slot::State::Done : Slot::State::Queued;
        ++tail;
        ++inFlight;
    }
    workToDo.notify_one();
    return WriteDoneSlots(false, false);
}

bool PakStreamWriter::WriteDoneSlots(bool wait, bool all) {
    bool waitNext = wait;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        if (inFlight == 0) return true;
        Slot& slot = slots[head % slots.size()];
        if (slot.state != Slot::State::Done) {
            if (!waitNext) return true;
            workDone.wait(lock, [&] { return slot.state == Slot::State::Done; });
        }
        lock.unlock();
        waitNext = all;
        bool ok = !failed;
        if (ok && slot.startsRecord) ok = StartRecordHere(slot.record);
        if (ok && !slot.ok) ok = Fail("Unable to compress " + records[slot.record].path);
        if (ok && !slot.output.empty() && !slot.input.empty()) {
            ok = WriteBlock(slot.output.data(), slot.output.size());
        }
        lock.lock();
        slot.state = Slot::State::Free;
        ++head;
        --inFlight;
        if (!ok) return false;
    }
}

}  // namespace twVX9
