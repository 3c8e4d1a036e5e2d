// tovrel-cli extract: the command-line front of the core's extraction job.
#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Diff.h"
#include "cli/Progress.h"
#include "cli/Selection.h"
#include "jobs/Extractjob.h"

namespace twCli {

// Narrows one list of entry indices step by step: by name or folder, then by pattern, then against
// an older archive. Only what is left is planned and run. Problems with single entries set
// `failed` and become exit code 1 at the end, while an archive or name list that cannot be read
// ends the command at once with 2, before anything is extracted.
int RunExtract(const ExtractOptions& options, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    bool failed = false;

    // A copy, because the options are const and the names from the list file are read into the
    // same vector as those of the command line.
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
        // An empty folder does not end the command. It goes on with nothing chosen, and the exit
        // code is 1 even though no entry failed.
        if (chosen.empty()) {
            io.err << "No entries in " << TextField(folder) << "\n";
            failed = true;
        }
    } else if (!names.empty() || !options.filesFrom) {
        // A name list that names nothing extracts nothing, not everything.
        chosen = NamedOrAllEntries(archive, names, io, &failed);
    }
    // The patterns also apply to entries asked for by name. One dropped here is not a failure, and
    // it no longer counts in the "of N entries" total below.
    chosen = KeepMatching(archive, std::move(chosen), options.globs, options.excludes);
    if (options.changedSince && !KeepChangedSince(archive, *options.changedSince, &chosen, io)) {
        return kExitUnusable;
    }

    twJobs::PlanOptions planOptions;
    // The layout and the rule for existing files go in with the plan, since RunExtraction is given
    // neither.
    planOptions.layout = options.flat ? twJobs::FolderLayout::Flat : twJobs::FolderLayout::Whole;
    planOptions.existing.rest = options.existing;
    const twJobs::ExtractPlan plan = twJobs::PlanExtraction(archive, chosen, planOptions);
    // Entries kept while planning are counted here and those kept by the run in counts.kept. The
    // closing message adds them: 2 here and 3 there give "5 left as they were".
    uint64_t keptInPlan = 0;
    for (const twJobs::EntryResult& s : plan.skipped) {
        const std::string path = TextField(archive.GetEntry(s.index).GetPath());
        if (s.status == twJobs::EntryStatus::Kept) {
            // An earlier entry of the same name, as asked: the run has not failed.
            if (!options.quiet) io.err << path << ": skipped: an earlier entry is there\n";
            ++keptInPlan;
            continue;
        }
        io.err << path << ": skipped: " << twFailures::FailureText(s.failure) << "\n";
        failed = true;
    }

    Progress progress(io.progress && !options.quiet ? &io.err : nullptr, "extract",
                      plan.files.size());
    twJobs::JobControl control = ControlFor(options.jobs, progress);
    // The Done case below prints without testing `verbose`, so it relies on this flag to keep
    // finished entries out of the result.
    control.reportDone = options.verbose;
    const twJobs::JobResult result =
        twJobs::RunExtraction(archive, plan, options.outputFolder, control);
    // Must come before the messages below, as progress is drawn on the same stream.
    progress.Finish();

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
                failed = true;
                break;
            case twJobs::EntryStatus::Unreadable:
                io.err << path << ": " << EntryProblemText(e, "") << "\n";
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
                break;
            // Takes the remaining statuses, such as NotRun. They get no line of their own but
            // still make the run fail.
            default:
                failed = true;
                break;
        }
    }
    // Comes after the loop so that the entries' own messages are out first. The early return
    // leaves out the closing summary.
    if (result.fatal) {
        // The one message of a job that stopped (a full disk, an archive that changed).
        io.err << twFailures::FailureText(result.fatal) << "\n";
        return kExitFailed;
    }
    if (!options.quiet) {
        const twJobs::JobSummary counts = twJobs::Summarize(result);
        // The total is what was chosen, not what was planned, so skipped entries show as a gap:
        // with 10 chosen, 2 skipped in the plan and the rest written, it reads "Extracted 8 of
        // 10".
        io.err << "Extracted " << counts.Written() << " of " << chosen.size() << " entries to "
               << options.outputFolder;
        const uint64_t kept = counts.kept + keptInPlan;
        if (kept) io.err << ", " << kept << " left as they were";
        io.err << "\n";
    }
    return failed ? kExitFailed : kExitOk;
}

}  // namespace twCli
