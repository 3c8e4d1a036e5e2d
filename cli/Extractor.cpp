/*
 * Extracts entries to disk and checks entries against their stored checksums, with a helper that
 * plans an extraction and words the skipped entries as text. Both commands take the same path:
 * open the archive, choose entry indices, hand them to a job with a progress display and a worker
 * count, then walk the results. The jobs do the work; the code here decides which results count as
 * failures and sets the exit code. Progress has to be finished before results are printed, since
 * both can write to err.
 */
#include "cli/Extractor.h"

#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Inspect.h"
#include "cli/Progress.h"
#include "cli/Selection.h"
#include "jobs/Validatejob.h"

namespace twCli {

// Adds one message for each skipped entry to *skipped, without clearing it and without a line end,
// so the caller may collect several plans in one vector and must end the lines itself. The pointer
// must be valid whenever an entry is skipped.
std::vector<PlannedFile> PlanExtraction(const twVX9::vxPakFile& archive,
                                        const std::vector<int>& entries,
                                        std::vector<std::string>* skipped) {
    twJobs::ExtractPlan plan = twJobs::PlanExtraction(archive, entries);
    for (const twJobs::EntryResult& s : plan.skipped) {
        skipped->push_back(TextField(archive.GetEntry(s.index).GetPath()) +
                           ": skipped: " + twFailures::FailureText(s.failure));
    }
    // The move is needed because plan.files is a member and not a whole local object, so a plain
    // return would copy it. The plan is not used afterwards.
    return std::move(plan.files);
}

// Settles the selection and the plan before the first file is written, so a bad archive or name
// list ends the command with nothing extracted. After that, trouble with one entry only sets
// `failed`, and the remaining results are still reported.
int RunExtract(const ExtractOptions& options, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    bool failed = false;

    std::vector<std::string> names = options.entries;
    if (options.filesFrom) {
        std::string error;
        if (!ReadNameList(*options.filesFrom, options.null, &names, &error)) {
            io.err << "Unable to read " << *options.filesFrom << ": " << error << "\n";
            return kExitUnusable;
        }
    }
    std::vector<int> chosen;
    if (options.entries.empty() && options.folder) {
        const std::string folder = NormaliseFolderPath(*options.folder);
        chosen = EntriesUnderFolder(archive, folder);
        // Remembered as a failure, but the command goes on: the later steps simply work on an
        // empty list.
        if (chosen.empty()) {
            io.err << "No entries in " << TextField(folder) << "\n";
            failed = true;
        }
    } else if (!names.empty() || !options.filesFrom) {
        // A name list that names nothing extracts nothing, not everything.
        chosen = NamedOrAllEntries(archive, names, io, &failed);
    }
    chosen = KeepMatching(archive, std::move(chosen), options.globs, options.excludes);
    if (options.changedSince && !KeepChangedSince(archive, *options.changedSince, &chosen, io)) {
        return kExitUnusable;
    }

    // The qualified name picks the job's own planner. The function above returns only files and
    // ready text, whereas the run needs the whole plan and the count needs its skipped entries.
    const twJobs::ExtractPlan plan = twJobs::PlanExtraction(archive, chosen);
    for (const twJobs::EntryResult& s : plan.skipped) {
        io.err << TextField(archive.GetEntry(s.index).GetPath())
               << ": skipped: " << twFailures::FailureText(s.failure) << "\n";
    }
    // One skipped entry is enough for exit code 1. An earlier failure, such as an empty folder, is
    // kept.
    failed = failed || !plan.skipped.empty();

    Progress progress(io.progress && !options.quiet ? &io.err : nullptr, "extract",
                      plan.files.size());
    twJobs::JobControl control = ControlFor(options.jobs, progress);
    // Finished entries are wanted in the result only with `verbose`; the Done case below counts on
    // that and prints without a test.
    control.reportDone = options.verbose;
    const twJobs::JobResult result = twJobs::RunExtraction(
        archive, plan, options.outputFolder, control,
        options.keep ? twJobs::ExistingFiles::Keep : twJobs::ExistingFiles::Replace);
    progress.Finish();

    // Finished entries need not be listed in the result, so the number written is found by
    // subtraction. With 10 planned files, 1 unreadable and 2 kept, notDone is 3 and 7 were
    // written.
    size_t notDone = 0;
    size_t kept = 0;
    for (const twJobs::EntryResult& e : result.entries) {
        const std::string path = TextField(archive.GetEntry(e.index).GetPath());
        switch (e.status) {
            case twJobs::EntryStatus::Done:
                io.out << path << "\n";  // -v
                break;
            case twJobs::EntryStatus::WriteFailed:
                // A job stopped by its output (a full disk) says so once, below.
                if (!result.fatal)
                    io.err << path << ": " << twFailures::FailureText(e.failure) << "\n";
                // Counted even when the message above is held back for a stopped job. A mismatch
                // does not count here, because its file was written.
                ++notDone;
                failed = true;
                break;
            case twJobs::EntryStatus::Unreadable:
                io.err << path << ": " << EntryProblemText(e, "") << "\n";
                ++notDone;
                failed = true;
                break;
            case twJobs::EntryStatus::Mismatch:
                // Written all the same: nothing is withheld, but the run has failed.
                if (options.verbose) io.out << path << "\n";
                io.err << path << ": written, but its checksum " << e.computed
                       << " does not match the stored " << e.stored << "\n";
                failed = true;
                break;
            case twJobs::EntryStatus::Kept:
                // Asked for: the run has not failed.
                if (!options.quiet) io.err << path << ": skipped: already there\n";
                ++notDone;
                ++kept;
                break;
            default:
                ++notDone;
                failed = true;
                break;
        }
    }
    if (result.fatal) {
        // The one message of a job that stopped (a full disk, an archive that changed).
        io.err << twFailures::FailureText(result.fatal) << "\n";
        return kExitFailed;
    }
    if (!options.quiet) {
        // The first number starts from the planned files and the second from the chosen entries.
        // With 12 chosen, 2 skipped in the plan and 3 not done, it reads "Extracted 7 of 12".
        io.err << "Extracted " << (plan.files.size() - notDone) << " of " << chosen.size()
               << " entries to " << options.outputFolder;
        if (kept) io.err << ", " << kept << " left as they were";
        io.err << "\n";
    }
    return failed ? kExitFailed : kExitOk;
}

// Bad entries are the findings asked for, so they go to out as tab-separated records, while err is
// left for trouble with the command itself.
int RunValidate(const ValidateOptions& options, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    bool failed = false;
    // This call may set `failed`; the check still goes on with the entries it returned.
    const std::vector<int> chosen = NamedOrAllEntries(archive, options.entries, io, &failed);

    Progress progress(io.progress ? &io.err : nullptr, "validate", chosen.size());
    const twJobs::JobResult result =
        twJobs::RunValidation(archive, chosen, ControlFor(options.jobs, progress));
    progress.Finish();

    size_t mismatches = 0;
    size_t unreadable = 0;
    // Only the two kinds of bad entry get a line. Any other status passes without one.
    for (const twJobs::EntryResult& e : result.entries) {
        const std::string path = TextField(archive.GetEntry(e.index).GetPath());
        if (e.status == twJobs::EntryStatus::Mismatch) {
            ++mismatches;
            // The stored checksum comes before the computed one, the reverse of the sentence
            // EntryProblemText makes: stored 9 and computed 7 end the line with 9, then 7.
            io.out << "mismatch\t" << e.index << '\t' << path << '\t' << e.stored << '\t'
                   << e.computed << '\n';
        } else if (e.status == twJobs::EntryStatus::Unreadable) {
            ++unreadable;
            io.out << "unreadable\t" << e.index << '\t' << path << '\t'
                   << twFailures::FailureHeadline(e.failure);
            // The cause has a column of its own and is left out when there is none, so an
            // unreadable line has four or five columns.
            if (e.failure.cause) io.out << '\t' << twFailures::CauseText(e.failure);
            io.out << '\n';
        }
    }
    if (result.fatal) {
        io.err << twFailures::FailureText(result.fatal) << "\n";
        // Needed because a job can stop before it has found a single bad entry, and the two
        // counters alone would then give exit code 0.
        failed = true;
    }
    io.out << "checked " << chosen.size() << " entries: " << mismatches << " mismatched, "
           << unreadable << " unreadable\n";
    return failed || mismatches || unreadable ? kExitFailed : kExitOk;
}

}  // namespace twCli
