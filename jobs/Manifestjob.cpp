/*
 * Reads archive entries on the workers for two purposes: to compute digests of their contents, and
 * to compare them with the files in a folder. Both take the files of an ExtractPlan and give each
 * work item its own slot in vectors sized beforehand, so the workers fill them without a lock.
 * Once the workers are through, Collect turns the slots into the job's entries in plan order.
 * Digests are made per data region and then spread over the files; the comparison goes file by
 * file and ends with a walk for files the plan does not name.
 */
#include "jobs/Manifestjob.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <unordered_set>

#include "archive/Pakpaths.h"
#include "archive/Vx9pakfile.h"
#include "jobs/Workers.h"
#include "support/Platform.h"

namespace twJobs {

namespace {

// The progress total for VerifyTree, which reads an entry again for each planned file; a region
// shared by two files therefore counts twice here, unlike the regions.bytes that ComputeManifest
// passes.
uint64_t PlannedBytes(const twVX9::vxPakFile& archive, const ExtractPlan& plan) {
    uint64_t total = 0;
    for (const PlannedFile& f : plan.files) {
        total += archive.GetEntry(f.index).DeclaredBytes();
    }
    return total;
}

// The results of the items, in order, as JobResult::entries wants them.
void Collect(const ExtractPlan& plan, std::vector<EntryResult>& outcomes,
             const std::vector<char>& ran, JobResult* result) {
    uint64_t done = 0;
    for (size_t i = 0; i < plan.files.size(); ++i) {
        EntryResult& r = outcomes[i];
        r.index = plan.files[i].index;
        // A slot whose item did not run may still hold an early Done, so it becomes NotRun;
        // Unreadable and Mismatch are findings about the archive and stand. With the outcomes
        // Done, Mismatch and NotRun, entriesDone is 2 and the last two are listed.
        if (!ran[i] && r.status != EntryStatus::Unreadable && r.status != EntryStatus::Mismatch) {
            r.status = EntryStatus::NotRun;
        }
        if (r.status != EntryStatus::NotRun) ++done;
        if (r.status != EntryStatus::Done) result->entries.push_back(r);
    }
    result->entriesDone = done;
}

}  // namespace

std::string Sha256Hex(const Sha256& digest) {
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
        // The high half of the byte comes first: 0xA7 gives "a7".
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

// The digests run parallel to plan.files, and digests must not be null. Only a region that ends as
// Done has its digest finished; after a mismatch or a failed read the slot keeps its initial
// value, so look at the entry's status before using it.
JobResult ComputeManifest(const twVX9::vxPakFile& archive, const ExtractPlan& plan,
                          const JobControl& control, std::vector<Sha256>* digests) {
    JobResult result;
    std::vector<int> entries;
    for (const PlannedFile& f : plan.files) entries.push_back(f.index);
    // Each distinct data region is read once; the entries that share it share its digest.
    const DataRegions regions = FindDataRegions(archive, entries);
    std::vector<Sha256> regionDigests(regions.first.size());
    std::vector<EntryResult> regionOutcomes(regions.first.size());
    std::vector<char> ran;
    RunOnWorkers(
        archive, static_cast<int>(regions.first.size()), regions.bytes, control,
        [&](WorkerContext& context, int item) {
            const size_t r = static_cast<size_t>(item);
            twPlatform::Sha256Digest sha;
            if (!sha.Ready()) {
                context.StopJob(twFailures::Failure(twFailures::JobCode::NoDigest));
                return;
            }
            bool shaFailed = false;
            EntryResult outcome = ReadEntryInJob(context.archive, regions.first[r], context,
                                                 [&](const uint8_t* data, size_t size) {
                                                     shaFailed = !sha.Update(data, size);
                                                     return !shaFailed;
                                                 });
            // A failed hash is the job's fault and not the entry's, so shaFailed is tested before
            // the outcome is looked at: the callback itself broke off that read. Finish is reached
            // only for Done.
            if (shaFailed ||
                (outcome.status == EntryStatus::Done && !sha.Finish(&regionDigests[r]))) {
                context.StopJob(twFailures::Failure(twFailures::JobCode::NoDigest));
                return;
            }
            if (outcome.status == EntryStatus::NotRun) context.LeaveUnfinished();
            regionOutcomes[r] = std::move(outcome);
        },
        &result, &ran);

    digests->assign(plan.files.size(), Sha256{});
    std::vector<EntryResult> outcomes(plan.files.size());
    std::vector<char> fileRan(plan.files.size(), 0);
    // From regions back to files: with regions.region {0, 1, 0}, files 0 and 2 both get the
    // digest, the status and the ran flag of region 0. The copied outcomes are given each file's
    // own index by Collect, which also counts three files here, not two regions.
    for (size_t i = 0; i < plan.files.size(); ++i) {
        const size_t r = static_cast<size_t>(regions.region[i]);
        fileRan[i] = ran[r];
        outcomes[i] = regionOutcomes[r];
        (*digests)[i] = regionDigests[r];
    }
    Collect(plan, outcomes, fileRan, &result);
    return result;
}

// Faults of the files on disk go into check's own lists, as positions in plan.files and not entry
// indices; faults of the archive go into check.job.
TreeCheck VerifyTree(const twVX9::vxPakFile& archive, const ExtractPlan& plan,
                     const std::string& folder, const JobControl& control) {
    TreeCheck check;
    // Named by what is wrong with it: missing, or there but no folder.
    const twFailures::FileKind kind = twPlatform::NonRegularKind(folder);
    if (!twPlatform::PathExists(folder)) {
        check.job.fatal = twFailures::Failure(twFailures::OpenCode::Missing, folder);
        return check;
    }
    if (kind != twFailures::FileKind::Folder) {
        check.job.fatal = twFailures::Failure(twFailures::OpenCode::NotAFolder, folder);
        return check;
    }
    // Folder by folder below it, as extraction writes, never through a link: paths of any
    // depth are reached.
    twPlatform::FolderReader root;
    std::string unopened;
    if (!root.Open(folder, &unopened)) {
        check.job.fatal = twFailures::Account(twFailures::AccountCode::FileSystem, unopened);
        return check;
    }
    std::vector<EntryResult> outcomes(plan.files.size());
    std::vector<std::string> differences(plan.files.size());
    std::vector<std::string> diskErrors(plan.files.size());
    // One char per file and not vector<bool>, whose neighbouring bits share a byte that two
    // workers could write at once.
    std::vector<char> missing(plan.files.size(), 0);
    std::vector<char> ran;
    RunOnWorkers(
        archive, static_cast<int>(plan.files.size()), PlannedBytes(archive, plan), control,
        [&](WorkerContext& context, int item) {
            const size_t i = static_cast<size_t>(item);
            const int index = plan.files[i].index;
            // Done here means that no fault of the archive has been found. It stays when the file
            // is missing, differs or cannot be read, since those returns record the trouble
            // elsewhere.
            outcomes[i].status = EntryStatus::Done;
            std::FILE* opened = nullptr;
            std::string error;
            // All workers open their files through the one root, so OpenFile has to bear calls
            // from several threads at once.
            switch (root.OpenFile(plan.files[i].components, &opened, &error)) {
                case twPlatform::FoundKind::Missing:
                    missing[i] = 1;
                    return;
                case twPlatform::FoundKind::Link:
                    differences[i] = "a link";
                    return;
                case twPlatform::FoundKind::Other:
                    differences[i] = "not a regular file";
                    return;
                case twPlatform::FoundKind::Failed:
                    diskErrors[i] = error;
                    return;
                case twPlatform::FoundKind::File:
                    break;
            }
            // Owns the handle from here on, so each later return closes it.
            const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(opened, &std::fclose);
            twPlatform::FileIdentity identity;
            const uint64_t size = twPlatform::GetOpenFileIdentity(file.get(), &identity)
                                      ? static_cast<uint64_t>(std::max<int64_t>(0, identity.size))
                                      : 0;
            const uint64_t expected = context.archive.GetEntry(index).DeclaredBytes();
            // The comparison below looks only at as many bytes as the entry gives, so a longer
            // file must be caught here: one of 12 bytes that begins with the entry's 10 would
            // otherwise pass.
            if (size != expected) {
                differences[i] = "size " + std::to_string(size) + ", the entry holds " +
                                 std::to_string(expected);
                return;
            }
            std::vector<uint8_t> disk;
            uint64_t offset = 0;
            EntryResult read =
                ReadEntryInJob(context.archive, index, context, [&](const uint8_t* data, size_t n) {
                    disk.resize(n);
                    const size_t got = std::fread(disk.data(), 1, n, file.get());
                    // Only a real read error ends here; a file that simply ends early goes on to
                    // the comparison and counts as different.
                    if (got < n && std::ferror(file.get())) {
                        diskErrors[i] = std::strerror(errno);
                        return false;
                    }
                    const auto at = std::mismatch(data, data + got, disk.data());
                    // Testing against data + n also catches a short read. At offset 8192, with 100
                    // of 4096 bytes read and all of them equal, the difference is reported from
                    // byte 8292.
                    if (at.first != data + n) {
                        differences[i] = "content differs from byte " +
                                         std::to_string(offset + (at.first - data));
                        return false;
                    }
                    offset += n;
                    return true;
                });
            // The archive's faults are the entry's (unreadable, or a checksum that does not
            // match the bytes both hold); a read stopped by the file is the file's.
            if (read.status == EntryStatus::Unreadable || read.status == EntryStatus::Mismatch) {
                outcomes[i] = std::move(read);
            } else if (read.status == EntryStatus::NotRun && differences[i].empty() &&
                       diskErrors[i].empty()) {
                outcomes[i] = EntryResult{};
            }
        },
        &check.job, &ran);
    Collect(plan, outcomes, ran, &check.job);
    for (size_t i = 0; i < plan.files.size(); ++i) {
        if (!ran[i]) continue;
        if (missing[i]) check.missing.push_back(i);
        if (!differences[i].empty()) check.different.emplace_back(i, differences[i]);
        if (!diskErrors[i].empty()) check.unreadable.emplace_back(i, diskErrors[i]);
    }
    // After a stopped job check.extra is empty because nobody looked, not because nothing was
    // there.
    if (check.job.cancelled || check.job.fatal) return check;

    // What lies under the folder besides: every non-folder, links included (never followed).
    std::unordered_set<std::string> planned;
    // Planned and found paths are joined by the same function, so they compare as equal strings,
    // letter case included.
    for (const PlannedFile& f : plan.files) planned.insert(twVX9::JoinComponents(f.components));
    std::string error;
    const bool walked = root.Walk(
        [&](const std::vector<std::string>& components, twPlatform::FoundKind) {
            std::string relative = twVX9::JoinComponents(components);
            // A link or other non-file at a planned path is not extra: it is already listed as
            // different.
            if (!planned.count(relative)) check.extra.push_back(std::move(relative));
        },
        &error);
    // A walk that breaks off keeps the extras found so far, and fatal tells that the list may be
    // incomplete.
    if (!walked)
        check.job.fatal = twFailures::Account(twFailures::AccountCode::FileSystem, error, folder);
    // Sorted so that the list does not depend on the order in which the walk meets the files.
    std::sort(check.extra.begin(), check.extra.end());
    return check;
}

}  // namespace twJobs
