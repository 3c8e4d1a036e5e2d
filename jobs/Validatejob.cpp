#include "jobs/Validatejob.h"

#include "archive/Vx9pakfile.h"
#include "jobs/Workers.h"

namespace twJobs {

EntryResult ValidateEntry(twVX9::vxPakFile& archive, int index, const JobControl& control) {
    SerialProgress progress(control, archive.GetEntry(index));
    EntryResult result = ReadEntryInJob(archive, index, progress);
    if (result.status != EntryStatus::NotRun) progress.EntryDone();
    progress.End();
    return result;
}

JobResult RunValidation(const twVX9::vxPakFile& archive, const std::vector<int>& entries,
                        const JobControl& control) {
    JobResult result;
    // One check per distinct data region: entries that share it come to the same result.
    const DataRegions regions = FindDataRegions(archive, entries);
    const std::vector<int>& regionFirst = regions.first;
    const std::vector<int>& region = regions.region;
    std::vector<EntryResult> checked(regionFirst.size());
    std::vector<char> ran;
    RunOnWorkers(
        archive, static_cast<int>(regionFirst.size()), regions.bytes, control,
        [&](WorkerContext& context, int item) {
            checked[static_cast<size_t>(item)] =
                ReadEntryInJob(context.archive, regionFirst[static_cast<size_t>(item)], context);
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
