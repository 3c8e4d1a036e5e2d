// Runs per-entry work on several threads, each reading the same open archive.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs/Job.h"
#include "support/Largebuffer.h"

namespace twVX9 {
class vxPakEntry;
class vxPakFile;
}  // namespace twVX9

namespace twJobs {

struct WorkerState;

// How a job's work is steered while it reads: asked between pieces whether to stop, and told
// of the bytes it got through.
class JobSteering {
  public:
    // True once the job is cancelled or stopped: long work checks it between pieces.
    virtual bool Stopping() const = 0;
    // Counts bytes for the progress callback.
    virtual void AddBytes(uint64_t n) = 0;

  protected:
    ~JobSteering() = default;
};

// What a worker's piece of work sees.
class WorkerContext : public JobSteering {
  public:
    WorkerContext(twVX9::vxPakFile& archive_, WorkerState& state_)
        : archive(archive_), state(state_) {}
    // The worker's own open copy of the archive (the same file the job was given).
    twVX9::vxPakFile& archive;
    bool Stopping() const override;
    void AddBytes(uint64_t n) override;
    // Stops the whole job (a full disk, say); the first failure given becomes JobResult::fatal.
    void StopJob(twFailures::Failure fatal);
    // The current item was stopped part way (a cancel): it is not counted as done, and the
    // bytes it added are taken back.
    void LeaveUnfinished() { unfinished = true; }
    // Keeps the large buffers of the items this worker does in turn (an entry's bytes, a
    // picture) for the next one; they go back to the system when the worker ends.
    twMemory::BufferPool buffers;

  private:
    friend void RunOnWorkers(const twVX9::vxPakFile&, int, uint64_t, const JobControl&,
                             const std::function<void(WorkerContext&, int)>&, JobResult*,
                             std::vector<char>*);
    WorkerState& state;
    uint64_t itemBytes = 0;
    bool unfinished = false;
};

// Runs work(context, item) for item 0 .. count-1 on the workers control asks for (never more
// than count), each with its own open copy of `archive`: the same file that `archive` read, or
// the job stops with that failure. Progress (items and bytes) is reported from the calling
// thread. An exception in a worker (out of memory, say) becomes the job's fatal failure and stops
// it; a cancel stops it within 100 ms (between items; work checks Stopping() between pieces).
// Started threads are always joined before this returns. Sets result->cancelled, fatal,
// entriesDone, bytesDone and seconds; (*ran)[item] is 1 for each item that ran to the end.
void RunOnWorkers(const twVX9::vxPakFile& archive, int count, uint64_t bytesTotal,
                  const JobControl& control,
                  const std::function<void(WorkerContext&, int item)>& work, JobResult* result,
                  std::vector<char>* ran);

// The steering of a job run on the calling thread (one entry read, or the files of a pack in
// turn): its cancel, asked between pieces, and its progress, reported at most twenty times a
// second and once at the end.
class SerialProgress : public JobSteering {
  public:
    SerialProgress(const JobControl& control, uint64_t entriesTotal, uint64_t bytesTotal);
    // A job of one entry: its size in bytes.
    SerialProgress(const JobControl& control, const twVX9::vxPakEntry& entry);
    bool Stopping() const override;
    void AddBytes(uint64_t n) override;
    // One more entry ran to the end.
    void EntryDone();
    // The last report.
    void End();

  private:
    void Report(bool always);

    const JobControl& control;
    JobProgress progress;
    int64_t lastReport = 0;  // steady clock, ms
};

// Streams the entry's bytes to sink in pieces of at most 32768 bytes, with memory for about
// one chunk whatever the entry's size. False when the data cannot be read (*failure: the
// archive's ReadCode::EntryData with its cause), or when sink returned false (then *failure is
// empty).
bool ReadEntryPieces(twVX9::vxPakFile& archive, const twVX9::vxPakEntry& entry,
                     const std::function<bool(const uint8_t*, size_t)>& sink,
                     twFailures::Failure* failure);

// ReadEntryPieces of the entry at index, with its checksum computed on the way, so that no
// reader hands on bytes it has not checked: Done when the checksum matches the stored one,
// Mismatch with both values (sink has had every byte), Unreadable with the archive's failure
// (sink may have had a part), NotRun when sink returned false. `bytes` counts
// what sink took.
EntryResult ReadEntryChecked(twVX9::vxPakFile& archive, int index,
                             const std::function<bool(const uint8_t*, size_t)>& sink);

// ReadEntryChecked as part of a job: before each piece the job is asked whether it is stopping
// (then the entry is NotRun), sink (when given) takes the piece, and the piece counts toward
// the job's progress. Every job that reads entries reads them through this.
EntryResult ReadEntryInJob(twVX9::vxPakFile& archive, int index, JobSteering& job,
                           const std::function<bool(const uint8_t*, size_t)>& sink = {});

// The distinct data regions of a list of entries: entries with the same offset, size and
// stored checksum read the same bytes and come to the same result, so each region is read
// once, by its first entry.
struct DataRegions {
    std::vector<int> first;   // per region, in the order of first use: its first entry
    std::vector<int> region;  // per position in the list: the region of that entry
    std::vector<int> users;   // per region: how many entries of the list share it
    uint64_t bytes = 0;       // the sizes of the regions added up
};
DataRegions FindDataRegions(const twVX9::vxPakFile& archive, const std::vector<int>& entries);

}  // namespace twJobs
