// tovrel-cli validate: the command-line front of the core's validation job.
#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/Selection.h"
#include "jobs/Validatejob.h"
#include "support/Failure.h"

namespace twCli {

int RunValidate(const ValidateOptions& options, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    bool failed = false;
    const std::vector<int> chosen = NamedOrAllEntries(archive, options.entries, io, &failed);

    Progress progress(io.progress ? &io.err : nullptr, "validate", chosen.size());
    const twJobs::JobResult result =
        twJobs::RunValidation(archive, chosen, ControlFor(options.jobs, progress));
    progress.Finish();

    for (const twJobs::EntryResult& e : result.entries) {
        const std::string path = TextField(archive.GetEntry(e.index).GetPath());
        if (e.status == twJobs::EntryStatus::Mismatch) {
            io.out << "mismatch\t" << e.index << '\t' << path << '\t' << e.stored << '\t'
                   << e.computed << '\n';
        } else if (e.status == twJobs::EntryStatus::Unreadable) {
            io.out << "unreadable\t" << e.index << '\t' << path << '\t'
                   << twFailures::FailureHeadline(e.failure);
            if (e.failure.cause) io.out << '\t' << twFailures::CauseText(e.failure);
            io.out << '\n';
        }
    }
    if (result.fatal) {
        io.err << twFailures::FailureText(result.fatal) << "\n";
        failed = true;
    }
    const twJobs::JobSummary counts = twJobs::Summarize(result);
    io.out << "checked " << chosen.size() << " entries: " << counts.mismatched << " mismatched, "
           << counts.unreadable << " unreadable\n";
    return failed || counts.mismatched || counts.unreadable ? kExitFailed : kExitOk;
}

}  // namespace twCli
