#include "jobs/Packjob.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

#include "archive/Pakformat.h"
#include "archive/Pakpaths.h"
#include "archive/Pakstreamwriter.h"
#include "jobs/Workers.h"
#include "support/Platform.h"

namespace twJobs {

namespace {

constexpr uint64_t kMaxFileSize = std::numeric_limits<int32_t>::max();
constexpr size_t kMaxPathLength = std::numeric_limits<int16_t>::max();

struct Found {
    std::string archivePath;
    std::string filePath;  // "" for a file left out by the walk
    uint64_t size = 0;
    EntryResult refusal;  // Skipped, with the reason, when left out
};

using twFailures::Account;
using twFailures::AccountCode;
using twFailures::Failure;
using twFailures::PackCode;

void Fail(PackResult* result, PackFailure failure, Failure fatal, const std::string& detail) {
    result->failure = failure;
    result->detail = detail;
    result->job.fatal = std::move(fatal);
}

// The archive writer's account of why it failed.
void FailWriting(PackResult* result, const twVX9::PakStreamWriter& writer) {
    Fail(result, PackFailure::ArchiveFailed, Account(AccountCode::Packing, writer.GetLastError()),
         writer.GetLastError());
}

Failure Unreadable(const std::string& folder, const std::error_code& code) {
    return Account(AccountCode::FileSystem, "Unable to read " + folder + ": " + code.message());
}

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

PackResult RunPack(const PackRequest& request, const JobControl& control) {
    namespace fs = std::filesystem;
    const auto started = std::chrono::steady_clock::now();
    PackResult result;
    JobResult& job = result.job;
    const auto finish = [&]() -> PackResult {
        job.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return std::move(result);
    };

    std::error_code code;
    const fs::path root = twPlatform::NativePath(request.folder);
    if (!fs::is_directory(root, code)) {
        Fail(&result, PackFailure::NotAFolder,
             Failure(twFailures::OpenCode::NotAFolder, request.folder), "");
        return finish();
    }
    // The archive's temporary is made first, with a fresh name, so that the walk below can
    // leave it out however the folders lie; nothing already on disk is written or removed.
    twVX9::PakStreamWriter writer(
        request.stored ? twVX9::kCompressionStored : twVX9::kCompressionChunked, request.level,
        WorkerCount(control.workers));
    if (!writer.Create(request.archive)) {
        FailWriting(&result, writer);
        return finish();
    }
    const twPlatform::FileIdentity temporary = writer.GetTemporary().GetIdentity();
    // The archive being replaced, when there is one, asked for once rather than per file.
    twPlatform::FileIdentity replaced;
    const bool replacing =
        twPlatform::GetFileIdentity(twPlatform::NativePath(request.archive).u8string(), &replaced);

    // Links are never followed: the iterator does not enter linked folders, and linked files
    // are left out, so nothing outside the folder gets in.
    std::vector<Found> found;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, code);
    if (code) {
        Fail(&result, PackFailure::FolderUnreadable, Unreadable(request.folder, code),
             code.message());
        return finish();
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(code)) {
        if (code) break;
        const fs::path& p = it->path();
        std::error_code ignored;
        Found file;
        file.archivePath = p.lexically_relative(root).generic_u8string();
        file.refusal.status = EntryStatus::Skipped;
        const fs::file_status status = it->symlink_status(ignored);
        // On Windows a junction or symbolic link is a reparse point, which the iterator would
        // enter: it is asked for every name.
        if (fs::is_symlink(status) || twPlatform::IsLink(p.u8string())) {
            if (fs::is_directory(status)) it.disable_recursion_pending();
            file.refusal.failure = Failure(PackCode::Link);
        } else if (fs::is_directory(status)) {
            continue;
        } else if (!fs::is_regular_file(status)) {
            file.refusal.failure = Failure(PackCode::NotRegular);
        } else {
            twPlatform::FileIdentity identity;
            if (twPlatform::GetFileIdentity(p.u8string(), &identity) &&
                ((replacing && twPlatform::IsSameFile(identity, replaced)) ||
                 twPlatform::IsSameFile(identity, temporary))) {
                continue;  // the archive being replaced, or the one being written
            }
            file.size = it->file_size(ignored);
            // Only names that extraction gives back unchanged go in: "\" and ":" are folder
            // ends in archive paths, and control bytes or ".." are refused on the way out.
            Failure& reason = file.refusal.failure;
            if (file.size > kMaxFileSize) {
                reason = Failure(PackCode::TooLarge);
            } else if (twVX9::IsStorableName(file.archivePath, &reason) &&
                       file.archivePath.size() > kMaxPathLength) {
                reason = Failure(PackCode::PathTooLong);
            }
            if (!reason) file.filePath = p.u8string();
        }
        found.push_back(std::move(file));
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.archivePath < b.archivePath; });

    std::vector<std::string> paths;
    uint64_t total = 0;
    uint64_t packable = 0;
    std::vector<EntryResult> outcomes(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        result.files.push_back(found[i].archivePath);
        outcomes[i] = std::move(found[i].refusal);
        outcomes[i].index = static_cast<int>(i);
        if (found[i].filePath.empty()) continue;
        outcomes[i].status = EntryStatus::NotRun;
        paths.push_back(found[i].archivePath);
        total += found[i].size;
        ++packable;
    }
    const auto report = [&]() -> PackResult {
        for (EntryResult& e : outcomes) {
            // Run to the end, whatever came of it (a file refused by the walk never ran).
            if (e.status != EntryStatus::NotRun && e.status != EntryStatus::Skipped) {
                ++job.entriesDone;
            }
            if (e.status != EntryStatus::Done || control.reportDone) {
                job.entries.push_back(std::move(e));
            }
        }
        return finish();
    };
    if (code) {
        Fail(&result, PackFailure::WalkFailed, Unreadable(request.folder, code), code.message());
        return report();
    }
    if (!writer.Begin(paths)) {
        FailWriting(&result, writer);
        return report();
    }

    SerialProgress progress(control, packable, total);
    for (size_t i = 0; i < found.size(); ++i) {
        const Found& file = found[i];
        EntryResult& outcome = outcomes[i];
        if (file.filePath.empty()) continue;
        if (progress.Stopping()) break;
        // It may have become a link, a FIFO or a folder since the walk: asked again, without
        // waiting on it.
        std::string problem;
        const std::unique_ptr<std::FILE, CloseFile> in(
            twPlatform::OpenRegularFileNoFollow(file.filePath, &problem));
        if (!in) {
            outcome.status = EntryStatus::Unreadable;
            outcome.failure = Failure(PackCode::CannotOpen);
            outcome.failure.Because(Account(AccountCode::FileSystem, problem));
            writer.SkipEntry();
            continue;
        }
        bool stopped = false;
        const bool added = writer.AddEntry([&](uint8_t* buffer, size_t capacity) -> int64_t {
            if (progress.Stopping()) {
                stopped = true;
                return -1;
            }
            const size_t n = std::fread(buffer, 1, capacity, in.get());
            if (n == 0 && std::ferror(in.get())) return -1;
            outcome.bytes += n;
            progress.AddBytes(n);
            return static_cast<int64_t>(n);
        });
        if (added) {
            outcome.status = EntryStatus::Done;
            progress.EntryDone();
        } else if (writer.Failed()) {
            // The archive could not be written (a full disk): its fault, not the file's.
            FailWriting(&result, writer);
            break;
        } else if (stopped) {
            break;
        } else {
            outcome.status = EntryStatus::Unreadable;
            outcome.failure = Account(AccountCode::Packing, writer.GetLastError());
        }
    }
    if (result.failure == PackFailure::None && progress.Stopping()) job.cancelled = true;
    if (result.failure == PackFailure::None && !job.cancelled) {
        if (!writer.Finish()) {
            FailWriting(&result, writer);
        }
    }
    job.bytesDone = writer.BytesRead();
    progress.End();
    return report();
}

}  // namespace twJobs
