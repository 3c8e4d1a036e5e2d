#include <nlohmann/json.hpp>

#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Inspect.h"
#include "cli/Progress.h"
#include "cli/Selection.h"
#include "jobs/Grepjob.h"

namespace twCli {

int RunGrep(const GrepOptions& options, CommandIo& io) {
    if (options.fixed && options.extended) {
        io.err << "Use -F or -E, not both\n";
        return kExitUnusable;
    }
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    std::vector<int> chosen =
        options.folder ? EntriesUnderFolder(archive, NormaliseFolderPath(*options.folder))
                       : AllEntries(archive);
    chosen = KeepMatching(archive, std::move(chosen), options.glob);

    twJobs::GrepOptions search;
    search.pattern = options.pattern;
    search.fixed = options.fixed;
    search.ignoreCase = options.ignoreCase;
    search.firstOnly = options.namesOnly;
    Progress progress(io.progress ? &io.err : nullptr, "grep", chosen.size());
    const twJobs::GrepResult result =
        twJobs::RunGrep(archive, chosen, search, ControlFor(options.jobs, progress));
    progress.Finish();
    if (!result.patternError.empty()) {
        io.err << "Bad pattern: " << result.patternError << "\n";
        return kExitUnusable;
    }

    const auto path = [&](const twJobs::GrepHit& h) -> std::string {
        return archive.GetEntry(h.index).GetPath();
    };
    if (options.json) {
        nlohmann::json list = nlohmann::json::array();
        for (const twJobs::GrepHit& h : result.hits) {
            if (options.namesOnly) {
                list.push_back(path(h));
            } else if (h.binary) {
                list.push_back({{"path", path(h)}, {"binary", true}, {"offset", h.offset}});
            } else {
                list.push_back({{"path", path(h)}, {"line", h.line}, {"text", h.text}});
            }
        }
        io.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        for (const twJobs::GrepHit& h : result.hits) {
            if (options.namesOnly) {
                io.out << TextField(path(h)) << '\n';
            } else if (h.binary) {
                io.out << TextField(path(h)) << ": binary match at offset " << h.offset << '\n';
            } else {
                // The line is data from the archive too: control bytes escaped as in paths.
                io.out << TextField(path(h)) << ':' << h.line << ':' << TextField(h.text) << '\n';
            }
        }
    }

    bool failed = result.job.cancelled || !result.job.fatal.empty();
    if (!result.job.fatal.empty()) io.err << result.job.fatal << "\n";
    for (const twJobs::EntryResult& e : result.job.entries) {
        failed = true;
        io.err << TextField(archive.GetEntry(e.index).GetPath()) << ": "
               << (e.status == twJobs::EntryStatus::NotRun ? std::string("not searched") : e.reason)
               << (e.detail.empty() ? "" : " (" + e.detail + ")") << "\n";
    }
    return !failed && !result.hits.empty() ? kExitOk : kExitFailed;
}

}  // namespace twCli
