#include <nlohmann/json.hpp>

#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Grep.h"
#include "cli/Progress.h"
#include "cli/Selection.h"
#include "jobs/Grepjob.h"
#include "support/Displaytext.h"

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
    const auto path = [&](const twJobs::GrepHit& h) -> std::string {
        return archive.GetEntry(h.index).GetPath();
    };
    // Each hit is written as it comes (in order), so memory does not grow with the output.
    bool first = true;
    const auto write = [&](const twJobs::GrepHit& h) {
        if (options.json) {
            nlohmann::json item;
            if (options.namesOnly) {
                item = path(h);
            } else if (h.binary) {
                item = {{"path", path(h)}, {"binary", true}, {"offset", h.offset}};
            } else {
                item = {{"path", path(h)}, {"line", h.line}, {"text", h.text}};
                if (h.cut) item["lineLength"] = h.lineLength;
            }
            io.out << (first ? "[\n  " : ",\n  ") << JsonText(item, -1);
        } else if (options.namesOnly) {
            io.out << TextField(path(h)) << '\n';
        } else if (h.binary) {
            io.out << TextField(path(h)) << ": binary match at offset " << h.offset << '\n';
        } else {
            // The line is data from the archive too: control bytes escaped as in paths.
            io.out << TextField(path(h)) << ':' << h.line << ':' << TextField(h.text);
            if (h.cut) {
                io.out << " [line cut at " << twJobs::kGrepShownLine << " of " << h.lineLength
                       << " bytes]";
            }
            io.out << '\n';
        }
        first = false;
    };
    Progress progress(io.progress ? &io.err : nullptr, "grep", chosen.size());
    const twJobs::GrepResult result =
        twJobs::RunGrep(archive, chosen, search, ControlFor(options.jobs, progress), write);
    progress.Finish();
    if (!result.patternError.empty()) {
        io.err << "Bad pattern: " << result.patternError << "\n";
        return kExitUnusable;
    }
    if (options.json) io.out << (first ? "[]\n" : "\n]\n");

    bool failed = result.job.cancelled || result.job.fatal;
    if (result.job.fatal) io.err << twFailures::FailureText(result.job.fatal) << "\n";
    for (const twJobs::EntryResult& e : result.job.entries) {
        failed = true;
        io.err << TextField(archive.GetEntry(e.index).GetPath()) << ": "
               << EntryProblemText(e, "not searched") << "\n";
    }
    return !failed && result.hits > 0 ? kExitOk : kExitFailed;
}

}  // namespace twCli
