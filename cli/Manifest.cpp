#include <nlohmann/json.hpp>

#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Manifest.h"
#include "cli/Progress.h"
#include "cli/Selection.h"
#include "jobs/Manifestjob.h"
#include "support/Displaytext.h"

namespace twCli {

namespace {

// Reports what extraction would skip; true when something was.
bool ReportSkipped(const twVX9::vxPakFile& archive, const twJobs::ExtractPlan& plan,
                   CommandIo& io) {
    for (const twJobs::EntryResult& s : plan.skipped) {
        io.err << TextField(archive.GetEntry(s.index).GetPath())
               << ": skipped: " << twFailures::FailureText(s.failure) << "\n";
    }
    return !plan.skipped.empty();
}

// Reports entries that could not be read, and what stopped the job; true when anything did.
bool ReportFailures(const twVX9::vxPakFile& archive, const twJobs::JobResult& job, CommandIo& io) {
    bool failed = job.fatal || job.cancelled;
    if (job.fatal) io.err << twFailures::FailureText(job.fatal) << "\n";
    for (const twJobs::EntryResult& e : job.entries) {
        if (e.status == twJobs::EntryStatus::Done) continue;
        failed = true;
        io.err << TextField(archive.GetEntry(e.index).GetPath()) << ": "
               << EntryProblemText(e, "not read") << "\n";
    }
    return failed;
}

}  // namespace

int RunManifest(const ManifestOptions& options, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    const std::vector<int> chosen =
        options.folder ? EntriesUnderFolder(archive, NormaliseFolderPath(*options.folder))
                       : AllEntries(archive);
    const twJobs::ExtractPlan plan = twJobs::PlanExtraction(archive, chosen);
    bool failed = ReportSkipped(archive, plan, io);

    Progress progress(io.progress ? &io.err : nullptr, "manifest", plan.files.size());
    std::vector<twJobs::Sha256> digests;
    const twJobs::JobResult job =
        twJobs::ComputeManifest(archive, plan, ControlFor(options.jobs, progress), &digests);
    progress.Finish();

    std::vector<bool> bad(plan.files.size(), false);
    {
        size_t k = 0;
        for (const twJobs::EntryResult& e : job.entries) {
            while (k < plan.files.size() && plan.files[k].index != e.index) ++k;
            if (k < plan.files.size()) bad[k] = true;
        }
    }
    for (size_t i = 0; i < plan.files.size(); ++i) {
        if (bad[i]) continue;
        // Output paths hold no "\" and no control byte: sha256sum reads the line as it is.
        io.out << twJobs::Sha256Hex(digests[i]) << "  "
               << twVX9::JoinComponents(plan.files[i].components) << "\n";
    }
    failed = ReportFailures(archive, job, io) || failed;
    return failed ? kExitFailed : kExitOk;
}

int RunVerifyTree(const VerifyTreeOptions& options, CommandIo& io) {
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    const twJobs::ExtractPlan plan = twJobs::PlanExtraction(archive, AllEntries(archive));
    bool failed = ReportSkipped(archive, plan, io);

    Progress progress(io.progress ? &io.err : nullptr, "verify-tree", plan.files.size());
    const twJobs::TreeCheck check =
        twJobs::VerifyTree(archive, plan, options.folder, ControlFor(options.jobs, progress));
    progress.Finish();
    if (check.job.fatal && check.job.entriesDone == 0) {
        io.err << twFailures::FailureText(check.job.fatal) << "\n";
        return kExitUnusable;
    }

    if (options.json) {
        nlohmann::json missing = nlohmann::json::array(), different = nlohmann::json::array(),
                       unreadable = nlohmann::json::array(), extra = nlohmann::json::array();
        for (size_t i : check.missing)
            missing.push_back(twVX9::JoinComponents(plan.files[i].components));
        for (const auto& [i, why] : check.different) {
            different.push_back(
                {{"path", twVX9::JoinComponents(plan.files[i].components)}, {"reason", why}});
        }
        for (const auto& [i, why] : check.unreadable) {
            unreadable.push_back(
                {{"path", twVX9::JoinComponents(plan.files[i].components)}, {"reason", why}});
        }
        for (const std::string& path : check.extra) extra.push_back(path);
        const nlohmann::json document = {{"missing", missing},
                                         {"different", different},
                                         {"unreadable", unreadable},
                                         {"extra", extra}};
        io.out << JsonText(document, 2) << "\n";
    } else {
        for (size_t i : check.missing) {
            io.out << "missing\t" << TextField(twVX9::JoinComponents(plan.files[i].components))
                   << "\n";
        }
        for (const auto& [i, why] : check.different) {
            io.out << "different\t" << TextField(twVX9::JoinComponents(plan.files[i].components))
                   << "\t" << why << "\n";
        }
        for (const auto& [i, why] : check.unreadable) {
            io.out << "unreadable\t" << TextField(twVX9::JoinComponents(plan.files[i].components))
                   << "\t" << TextField(why) << "\n";
        }
        for (const std::string& path : check.extra) {
            io.out << "extra\t" << TextField(path) << "\n";
        }
        io.out << "checked " << plan.files.size() << " files: " << check.missing.size()
               << " missing, " << check.different.size() << " different, "
               << check.unreadable.size() << " unreadable, " << check.extra.size() << " extra\n";
    }
    failed = ReportFailures(archive, check.job, io) || failed;
    return failed || !check.Same() ? kExitFailed : kExitOk;
}

}  // namespace twCli
