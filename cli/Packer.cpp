#include "cli/Packer.h"

#include <memory>

#include "cli/Commands.h"
#include "cli/Progress.h"
#include "jobs/Packjob.h"

namespace twCli {

// The pack command -------------------------------------------------------------------------

int RunPack(const PackOptions& options, CommandIo& io) {
    twJobs::PackRequest request;
    request.folder = options.folder;
    request.archive = options.archive;
    request.stored = options.stored;
    request.level = options.level;
    twJobs::JobControl control;
    control.workers = options.jobs;
    // The bar's total, the bytes of the files to pack, is known once the walk is done.
    std::unique_ptr<Progress> progress;
    if (io.progress) {
        control.progress = [&](const twJobs::JobProgress& p) {
            if (!progress) progress = std::make_unique<Progress>(&io.err, "pack", p.bytesTotal);
            progress->Update(p.bytesDone);
        };
    }
    const twJobs::PackResult result = twJobs::RunPack(request, control);
    if (progress) progress->Finish();

    for (const twJobs::EntryResult& e : result.job.entries) {
        if (e.status == twJobs::EntryStatus::Done || e.status == twJobs::EntryStatus::NotRun) {
            continue;
        }
        io.err << TextField(result.files[static_cast<size_t>(e.index)])
               << ": skipped: " << twFailures::FailureText(e.failure) << "\n";
    }
    switch (result.failure) {
        case twJobs::PackFailure::None:
            return result.job.Ok() ? kExitOk : kExitFailed;
        case twJobs::PackFailure::NotAFolder:
            io.err << TextField(options.folder) << " is not a folder\n";
            return kExitUnusable;
        case twJobs::PackFailure::FolderUnreadable:
        case twJobs::PackFailure::WalkFailed:
            io.err << "Unable to read " << TextField(options.folder) << ": "
                   << TextField(result.detail) << "\n";
            return result.failure == twJobs::PackFailure::FolderUnreadable ? kExitUnusable
                                                                           : kExitFailed;
        case twJobs::PackFailure::ArchiveFailed:
            io.err << TextField(result.detail) << "\n";
            return kExitFailed;
    }
    return kExitFailed;
}

}  // namespace twCli
