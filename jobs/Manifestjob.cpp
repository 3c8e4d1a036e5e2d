#include "jobs/Manifestjob.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <unordered_set>

#include "archive/Pakpaths.h"
#include "archive/Vx9pakfile.h"
#include "jobs/Workers.h"
#include "support/Platform.h"

namespace fs = std::filesystem;

namespace twJobs {

namespace {

uint64_t PlannedBytes(const twVX9::vxPakFile& archive, const ExtractPlan& plan) {
    uint64_t total = 0;
    for (const PlannedFile& f : plan.files) {
        total += static_cast<uint64_t>(std::max(0, archive.GetEntry(f.index).GetSize()));
    }
    return total;
}

// Per planned file, the outcome of a worker; printed in plan order afterwards.
EntryResult Unreadable(int index, const std::string& error, const std::string& detail) {
    EntryResult r;
    r.index = index;
    r.status = EntryStatus::Unreadable;
    r.reason = error;
    r.detail = detail;
    return r;
}

// The results of the items, in order, as JobResult::entries wants them.
void Collect(const ExtractPlan& plan, std::vector<EntryResult>& outcomes,
             const std::vector<char>& ran, JobResult* result) {
    uint64_t done = 0;
    for (size_t i = 0; i < plan.files.size(); ++i) {
        EntryResult& r = outcomes[i];
        r.index = plan.files[i].index;
        if (!ran[i] && r.status != EntryStatus::Unreadable) r.status = EntryStatus::NotRun;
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
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

JobResult ComputeManifest(const twVX9::vxPakFile& archive, const ExtractPlan& plan,
                          const JobControl& control, std::vector<Sha256>* digests) {
    JobResult result;
    digests->assign(plan.files.size(), Sha256{});
    std::vector<EntryResult> outcomes(plan.files.size());
    std::vector<char> ran;
    RunOnWorkers(
        archive, static_cast<int>(plan.files.size()), PlannedBytes(archive, plan), control,
        [&](WorkerContext& context, int item) {
            const size_t i = static_cast<size_t>(item);
            const int index = plan.files[i].index;
            EntryResult& outcome = outcomes[i];
            twPlatform::Sha256Digest sha;
            if (!sha.Ready()) {
                context.StopJob("SHA-256 is not available");
                return;
            }
            std::string error, detail;
            const bool read = ReadEntryPieces(
                context.archive, context.archive.GetEntry(index),
                [&](const uint8_t* data, size_t size) {
                    if (context.Stopping()) return false;
                    context.AddBytes(size);
                    return sha.Update(data, size);
                },
                &error, &detail);
            if (!read) {
                if (!error.empty()) outcome = Unreadable(index, error, detail);
                return;
            }
            if (!sha.Finish(&(*digests)[i])) {
                context.StopJob("SHA-256 is not available");
                return;
            }
            outcome.status = EntryStatus::Done;
        },
        &result, &ran);
    Collect(plan, outcomes, ran, &result);
    return result;
}

namespace {

// Opens the planned file under root, links never followed: a reason when it is no plain
// file there ("" with *missing set when nothing is there).
std::string OpenPlanned(const fs::path& root, const std::vector<std::string>& components,
                        std::ifstream* in, uint64_t* size, bool* missing) {
    fs::path path = root;
    for (size_t k = 0; k < components.size(); ++k) {
        path /= components[k];
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (status.type() == fs::file_type::not_found) {
            *missing = true;
            return "";
        }
        if (ec) return ec.message();
        if (fs::is_symlink(status)) return "a link";
        const bool last = k + 1 == components.size();
        if (!last && !fs::is_directory(status)) {
            *missing = true;  // a file where a folder belongs: the planned file is not there
            return "";
        }
        if (last && !fs::is_regular_file(status)) return "not a regular file";
    }
    std::error_code ec;
    *size = fs::file_size(path, ec);
    if (ec) return ec.message();
    in->open(path, std::ios::binary);
    if (!*in) return "cannot be opened";
    return "";
}

}  // namespace

TreeCheck VerifyTree(const twVX9::vxPakFile& archive, const ExtractPlan& plan,
                     const std::string& folder, const JobControl& control) {
    TreeCheck check;
    const fs::path root(folder);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        check.job.fatal = folder + " is not a folder";
        return check;
    }
    std::vector<EntryResult> outcomes(plan.files.size());
    std::vector<std::string> differences(plan.files.size());
    std::vector<char> missing(plan.files.size(), 0);
    std::vector<char> ran;
    RunOnWorkers(
        archive, static_cast<int>(plan.files.size()), PlannedBytes(archive, plan), control,
        [&](WorkerContext& context, int item) {
            const size_t i = static_cast<size_t>(item);
            const int index = plan.files[i].index;
            const twVX9::vxPakEntry& entry = context.archive.GetEntry(index);
            std::ifstream in;
            uint64_t size = 0;
            bool absent = false;
            const std::string why =
                OpenPlanned(root, plan.files[i].components, &in, &size, &absent);
            outcomes[i].status = EntryStatus::Done;
            if (absent) {
                missing[i] = 1;
                return;
            }
            if (!why.empty()) {
                differences[i] = why;
                return;
            }
            const uint64_t expected = static_cast<uint64_t>(std::max(0, entry.GetSize()));
            if (size != expected) {
                differences[i] = "size " + std::to_string(size) + ", the entry holds " +
                                 std::to_string(expected);
                return;
            }
            std::vector<char> disk;
            uint64_t offset = 0;
            bool differs = false;
            std::string error, detail;
            const bool read = ReadEntryPieces(
                context.archive, entry,
                [&](const uint8_t* data, size_t n) {
                    if (context.Stopping()) return false;
                    context.AddBytes(n);
                    disk.resize(n);
                    in.read(disk.data(), static_cast<std::streamsize>(n));
                    const size_t got = static_cast<size_t>(in.gcount());
                    const auto* d = reinterpret_cast<const uint8_t*>(disk.data());
                    const auto at = std::mismatch(data, data + std::min(n, got), d);
                    if (at.first != data + n) {
                        differences[i] = "content differs from byte " +
                                         std::to_string(offset + (at.first - data));
                        differs = true;
                        return false;
                    }
                    offset += n;
                    return true;
                },
                &error, &detail);
            if (!read && !differs) {
                outcomes[i] = error.empty() ? EntryResult{} : Unreadable(index, error, detail);
            }
        },
        &check.job, &ran);
    Collect(plan, outcomes, ran, &check.job);
    for (size_t i = 0; i < plan.files.size(); ++i) {
        if (!ran[i]) continue;
        if (missing[i]) check.missing.push_back(i);
        if (!differences[i].empty()) check.different.emplace_back(i, differences[i]);
    }
    if (check.job.cancelled || !check.job.fatal.empty()) return check;

    // What lies under the folder besides: every non-folder, links included (never followed).
    std::unordered_set<std::string> planned;
    for (const PlannedFile& f : plan.files) planned.insert(twVX9::JoinComponents(f.components));
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(status)) continue;
        const std::string relative = it->path().lexically_relative(root).generic_string();
        if (!planned.count(relative)) check.extra.push_back(relative);
    }
    if (ec) check.job.fatal = folder + ": " + ec.message();
    std::sort(check.extra.begin(), check.extra.end());
    return check;
}

}  // namespace twJobs
