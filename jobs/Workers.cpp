#include "jobs/Workers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <tuple>

#include "archive/Vx9pakfile.h"
#include "support/Tempfile.h"

namespace twJobs {

bool JobResult::Ok() const {
    if (cancelled || fatal) return false;
    return std::all_of(entries.begin(), entries.end(),
                       [](const EntryResult& e) { return e.status == EntryStatus::Done; });
}

JobSummary Summarize(const JobResult& result) {
    JobSummary summary;
    uint64_t listedDone = 0;
    for (const EntryResult& e : result.entries) {
        switch (e.status) {
            case EntryStatus::Done:
                ++listedDone;
                break;
            case EntryStatus::Mismatch:
                ++summary.mismatched;
                break;
            case EntryStatus::Unreadable:
                ++summary.unreadable;
                break;
            case EntryStatus::WriteFailed:
                ++summary.writeFailed;
                break;
            case EntryStatus::Skipped:
                ++summary.skipped;
                break;
            case EntryStatus::Kept:
                ++summary.kept;
                break;
            case EntryStatus::NotRun:
                ++summary.notRun;
                break;
        }
    }
    const uint64_t ranNotDone =
        summary.mismatched + summary.unreadable + summary.writeFailed + summary.kept;
    const uint64_t unlistedDone =
        result.entriesDone > ranNotDone ? result.entriesDone - ranNotDone : 0;
    summary.done = std::max(listedDone, unlistedDone);
    return summary;
}

namespace {
// The most workers a job runs. Each may hold a temporary file while it writes, and the signal
// handler must know every one of them, with room for the program's other writes.
constexpr int kMostWorkers = 64;
static_assert(kMostWorkers + 16 <= twPlatform::kTemporarySlots,
              "every worker's temporary has a slot in the signal handler's registry");
}  // namespace

int WorkerCount(int requested) {
    if (requested > 0) return std::min(requested, kMostWorkers);
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

struct WorkerState {
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> bytes{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    twFailures::Failure fatal;  // under mutex

    void Fail(twFailures::Failure failure) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!fatal) fatal = std::move(failure);
        }
        stop = true;
        changed.notify_all();
    }
};

bool WorkerContext::Stopping() const {
    return state.stop.load(std::memory_order_relaxed);
}

void WorkerContext::AddBytes(uint64_t n) {
    itemBytes += n;
    state.bytes.fetch_add(n, std::memory_order_relaxed);
}

void WorkerContext::StopJob(twFailures::Failure fatal) {
    state.Fail(std::move(fatal));
}

SerialProgress::SerialProgress(const JobControl& control_, uint64_t entriesTotal,
                               uint64_t bytesTotal)
    : control(control_) {
    progress.entriesTotal = entriesTotal;
    progress.bytesTotal = bytesTotal;
}

SerialProgress::SerialProgress(const JobControl& control_, const twVX9::vxPakEntry& entry)
    : SerialProgress(control_, 1, entry.DeclaredBytes()) {}

bool SerialProgress::Stopping() const {
    return control.cancel && control.cancel->load(std::memory_order_relaxed);
}

void SerialProgress::AddBytes(uint64_t n) {
    progress.bytesDone += n;
    Report(false);
}

void SerialProgress::EntryDone() {
    ++progress.entriesDone;
    Report(false);
}

void SerialProgress::End() {
    Report(true);
}

void SerialProgress::Report(bool always) {
    if (!control.progress) return;
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (!always && now - lastReport < 50) return;
    lastReport = now;
    control.progress(progress);
}

bool ReadEntryPieces(twVX9::vxPakFile& archive, const twVX9::vxPakEntry& entry,
                     const std::function<bool(const uint8_t*, size_t)>& sink,
                     twFailures::Failure* failure) {
    using twFailures::Failure;
    using twFailures::ReadCode;
    *failure = {};
    if (entry.GetSize() == 0) return true;
    if (entry.GetSize() < 0) {
        // 2^31 or more as stored: the archive calls it empty, but it cannot be read at all.
        *failure = Failure(ReadCode::EntryData);
        failure->Because(
            Failure(ReadCode::SizeBeyondFormat).Sizes(static_cast<uint32_t>(entry.GetSize())));
        return false;
    }
    bool stopped = false;
    const bool read = archive.ReadEntryStream(&entry, [&](const uint8_t* data, size_t size) {
        if (sink(data, size)) return true;
        stopped = true;
        return false;
    });
    if (read || stopped) return read;
    *failure = archive.GetLastFailure();
    return false;
}

EntryResult ReadEntryChecked(twVX9::vxPakFile& archive, int index,
                             const std::function<bool(const uint8_t*, size_t)>& sink) {
    const twVX9::vxPakEntry& entry = archive.GetEntry(index);
    EntryResult result;
    result.index = index;
    result.stored = entry.GetChecksum();
    uint32_t checksum = twVX9::kChecksumStart;
    twFailures::Failure failure;
    const bool read = ReadEntryPieces(
        archive, entry,
        [&](const uint8_t* data, size_t size) {
            if (!sink(data, size)) return false;
            checksum = twVX9::UpdateChecksum(checksum, data, size);
            result.bytes += size;
            return true;
        },
        &failure);
    result.computed = checksum;
    if (read) {
        result.status = checksum == result.stored ? EntryStatus::Done : EntryStatus::Mismatch;
    } else if (!failure) {
        result.status = EntryStatus::NotRun;
    } else {
        result.status = EntryStatus::Unreadable;
        result.failure = std::move(failure);
    }
    return result;
}

EntryResult ReadEntryInJob(twVX9::vxPakFile& archive, int index, JobSteering& job,
                           const std::function<bool(const uint8_t*, size_t)>& sink) {
    return ReadEntryChecked(archive, index, [&](const uint8_t* data, size_t size) {
        if (job.Stopping() || (sink && !sink(data, size))) return false;
        job.AddBytes(size);
        return true;
    });
}

DataRegions FindDataRegions(const twVX9::vxPakFile& archive, const std::vector<int>& entries) {
    DataRegions regions;
    std::map<std::tuple<int32_t, int32_t, uint32_t>, int> regionOf;
    regions.region.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const twVX9::vxPakEntry& e = archive.GetEntry(entries[i]);
        const auto key = std::make_tuple(e.GetOffset(), e.GetSize(), e.GetChecksum());
        const auto [at, added] = regionOf.emplace(key, static_cast<int>(regions.first.size()));
        if (added) {
            regions.first.push_back(entries[i]);
            regions.users.push_back(0);
            regions.bytes += e.DeclaredBytes();
        }
        regions.region[i] = at->second;
        ++regions.users[static_cast<size_t>(at->second)];
    }
    return regions;
}

namespace {

twFailures::Failure ExceptionFailure(std::exception_ptr error) {
    using twFailures::Failure;
    using twFailures::JobCode;
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return Failure(JobCode::NoMemory);
    } catch (const std::exception& e) {
        return twFailures::Account(twFailures::AccountCode::Exception, e.what());
    } catch (...) {
        return Failure(JobCode::UnknownError);
    }
}

}  // namespace

void RunOnWorkers(const twVX9::vxPakFile& archive, int count, uint64_t bytesTotal,
                  const JobControl& control,
                  const std::function<void(WorkerContext&, int item)>& work, JobResult* result,
                  std::vector<char>* ran) {
    const auto started = std::chrono::steady_clock::now();
    ran->assign(static_cast<size_t>(std::max(count, 0)), 0);
    WorkerState state;
    std::atomic<int> next{0};
    const auto cancelled = [&] {
        return control.cancel && control.cancel->load(std::memory_order_relaxed);
    };

    const auto worker = [&]() {
        try {
            // Its own stream over the very file `archive` read, sharing its directory.
            twVX9::vxPakFile own;
            if (!own.OpenShared(archive)) {
                state.Fail(own.GetLastFailure());
            } else {
                WorkerContext context(own, state);
                while (!state.stop && !cancelled()) {
                    const int item = next++;
                    if (item >= count) break;
                    context.itemBytes = 0;
                    context.unfinished = false;
                    work(context, item);
                    if (context.unfinished) {
                        state.bytes.fetch_sub(context.itemBytes, std::memory_order_relaxed);
                        continue;
                    }
                    (*ran)[static_cast<size_t>(item)] = 1;
                    ++state.done;
                }
            }
        } catch (...) {
            state.Fail(ExceptionFailure(std::current_exception()));
        }
        std::lock_guard<std::mutex> lock(state.mutex);
        --state.running;
        state.changed.notify_all();
    };

    const auto report = [&] {
        if (!control.progress) return;
        JobProgress p;
        p.entriesDone = static_cast<uint64_t>(state.done.load());
        p.entriesTotal = static_cast<uint64_t>(std::max(count, 0));
        p.bytesDone = state.bytes.load();
        p.bytesTotal = bytesTotal;
        control.progress(p);
    };

    std::vector<std::thread> threads;
    const int wanted = std::max(1, std::min(WorkerCount(control.workers), count));
    if (count > 0) {
        try {
            for (int i = 0; i < wanted; ++i) {
                {
                    std::lock_guard<std::mutex> lock(state.mutex);
                    ++state.running;
                }
                try {
                    threads.emplace_back(worker);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(state.mutex);
                    --state.running;
                    throw;
                }
            }
        } catch (...) {
            // Fewer workers than asked still do the work; none at all is a failure.
            if (threads.empty()) state.Fail(ExceptionFailure(std::current_exception()));
        }
        std::unique_lock<std::mutex> lock(state.mutex);
        while (state.running > 0) {
            state.changed.wait_for(lock, std::chrono::milliseconds(50));
            if (cancelled()) state.stop = true;
            lock.unlock();
            try {
                report();
            } catch (...) {
                // A progress callback that throws stops the job; the workers are still joined.
                state.Fail(ExceptionFailure(std::current_exception()));
            }
            lock.lock();
        }
    }
    for (std::thread& t : threads) t.join();
    try {
        report();
    } catch (...) {
        if (!state.fatal) state.fatal = ExceptionFailure(std::current_exception());
    }

    result->fatal = state.fatal;
    result->cancelled = !state.fatal && cancelled() && state.done.load() < count;
    result->entriesDone = static_cast<uint64_t>(state.done.load());
    result->bytesDone = state.bytes.load();
    result->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace twJobs
