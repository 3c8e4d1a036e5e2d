// What every piece of archive work shares: how far it got, how it is steered, what it did.
// The front ends ask for a job and show its result; a job never writes to a log or a stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/Failure.h"

namespace twJobs {

struct JobProgress {
    uint64_t entriesDone = 0;
    uint64_t entriesTotal = 0;
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0;
};

struct JobControl {
    int workers = 0;  // 0: one per core, at most 8
    // Called now and then (at most about twenty times a second, and once at the end) from the
    // thread that runs the job; may be empty.
    std::function<void(const JobProgress&)> progress;
    // The job stops within 100 ms once this is true; may be null.
    const std::atomic<bool>* cancel = nullptr;
    // Also list the entries that went well in JobResult::entries.
    bool reportDone = false;
};

enum class EntryStatus {
    Done,         // written or checked, and its checksum matches
    Skipped,      // not attempted: failure says why (an unsafe path, a clash)
    Unreadable,   // its data could not be read: failure says why
    Mismatch,     // read (and written, for extraction), but stored != computed
    WriteFailed,  // read, but the file could not be written: failure says why
    NotRun,       // the job stopped (cancelled or fatal) before it got there
    Kept,         // extraction only: a file was already at its path and was left as it is
};

struct EntryResult {
    int index = -1;  // the entry
    EntryStatus status = EntryStatus::NotRun;
    // For Skipped, Unreadable, WriteFailed: why, with its cause (for Unreadable the archive's
    // reason a user can act on).
    twFailures::Failure failure;
    uint32_t stored = 0;
    uint32_t computed = 0;
    uint64_t bytes = 0;  // bytes read (and written)
};

struct JobResult {
    // Per entry, in the order the entries were asked for: every entry that is not Done, and the
    // Done ones too when JobControl::reportDone is set.
    std::vector<EntryResult> entries;
    bool cancelled = false;
    twFailures::Failure fatal;  // what stopped the whole job (a full disk, an archive that changed)
    uint64_t entriesDone = 0;   // entries that ran to the end, whatever their status
    uint64_t bytesDone = 0;
    double seconds = 0;

    // True when every entry was Done and nothing stopped the job.
    bool Ok() const;
};

// How a job's entries ended, counted once for every front end's summary line.
struct JobSummary {
    uint64_t done = 0;         // Done: written or checked, and its checksum matches
    uint64_t mismatched = 0;   // Mismatch: read (and written, for extraction), checksums differ
    uint64_t unreadable = 0;   // Unreadable
    uint64_t writeFailed = 0;  // WriteFailed
    uint64_t skipped = 0;      // Skipped: refused before the run
    uint64_t kept = 0;         // Kept: left as it was, as asked
    uint64_t notRun = 0;       // NotRun: the job stopped before it

    // The entries whose data reached its file (extraction, packing): a mismatch is written
    // all the same.
    uint64_t Written() const { return done + mismatched; }
    // The entries that went wrong: all but Done, Kept and NotRun.
    uint64_t Failed() const { return mismatched + unreadable + writeFailed + skipped; }
};

// The counts of result: the entries it lists by their status, and the Done ones that are not
// listed (JobControl::reportDone unset) from entriesDone, which counts every entry that ran to
// the end whatever its status.
JobSummary Summarize(const JobResult& result);

// The number of workers for `requested` (0: one per core, at most 8; else at most 64).
int WorkerCount(int requested);

}  // namespace twJobs
