#include "jobs/Validatejob.h"

#include <map>
#include <tuple>

#include "archive/Vx9pakfile.h"
#include "jobs/Workers.h"

namespace twJobs {

namespace {

EntryResult Check(twVX9::vxPakFile& archive, int index, const std::function<bool()>& stopping,
                  const std::function<void(uint64_t)>& counted) {
    const twVX9::vxPakEntry& entry = archive.GetEntry(index);
    EntryResult result;
    result.index = index;
    result.stored = entry.GetChecksum();
    uint32_t checksum = twVX9::kChecksumStart;
    std::string error;
    bool stopped = false;
    const bool read = ReadEntryPieces(
        archive, entry,
        [&](const uint8_t* data, size_t size) {
            if (stopping && stopping()) {
                stopped = true;
                return false;
            }
            checksum = twVX9::UpdateChecksum(checksum, data, size);
            result.bytes += size;
            if (counted) counted(size);
            return true;
        },
        &error, &result.detail);
    result.computed = checksum;
    if (read) {
        result.status = checksum == result.stored ? EntryStatus::Done : EntryStatus::Mismatch;
    } else if (stopped) {
        result.status = EntryStatus::NotRun;
    } else {
        result.status = EntryStatus::Unreadable;
        result.reason = error;
    }
    return result;
}

}  // namespace

EntryResult ValidateEntry(twVX9::vxPakFile& archive, int index, const JobControl& control) {
    OneEntryProgress progress(control, archive.GetEntry(index));
    EntryResult result = Check(
        archive, index, [&] { return progress.Stopping(); }, [&](uint64_t n) { progress.Add(n); });
    progress.End(result.status != EntryStatus::NotRun);
    return result;
}

JobResult RunValidation(const twVX9::vxPakFile& archive, const std::vector<int>& entries,
                        const JobControl& control) {
    JobResult result;
    // One check per distinct data region: entries with the same offset, size and checksum
    // read the same bytes and come to the same result.
    std::map<std::tuple<int32_t, int32_t, uint32_t>, int> regionOf;
    std::vector<int> regionFirst;  // an entry of each region
    std::vector<int> region(entries.size());
    uint64_t total = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const twVX9::vxPakEntry& e = archive.GetEntry(entries[i]);
        const auto key = std::make_tuple(e.GetOffset(), e.GetSize(), e.GetChecksum());
        auto [at, added] = regionOf.emplace(key, static_cast<int>(regionFirst.size()));
        if (added) {
            regionFirst.push_back(entries[i]);
            total += e.GetSize() > 0 ? static_cast<uint64_t>(e.GetSize()) : 0;
        }
        region[i] = at->second;
    }

    std::vector<EntryResult> checked(regionFirst.size());
    std::vector<char> ran;
    RunOnWorkers(
        archive, static_cast<int>(regionFirst.size()), total, control,
        [&](WorkerContext& context, int item) {
            checked[static_cast<size_t>(item)] = Check(
                context.archive, regionFirst[static_cast<size_t>(item)],
                [&] { return context.Stopping(); }, [&](uint64_t n) { context.AddBytes(n); });
            if (checked[static_cast<size_t>(item)].status == EntryStatus::NotRun) {
                context.LeaveUnfinished();
            }
        },
        &result, &ran);

    uint64_t done = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t r = static_cast<size_t>(region[i]);
        EntryResult entry = checked[r];
        entry.index = entries[i];
        if (!ran[r]) entry.status = EntryStatus::NotRun;
        if (entry.status != EntryStatus::NotRun) ++done;
        if (entry.status != EntryStatus::Done || control.reportDone) {
            result.entries.push_back(std::move(entry));
        }
    }
    result.entriesDone = done;
    return result;
}

}  // namespace twJobs
