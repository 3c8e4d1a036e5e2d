#include "cli/Selection.h"

#include <algorithm>

#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "jobs/Listjob.h"

namespace twCli {

std::vector<int> NamedOrAllEntries(const twVX9::vxPakFile& archive,
                                   const std::vector<std::string>& names, CommandIo& io,
                                   bool* failed) {
    if (names.empty()) return AllEntries(archive);
    std::vector<std::string> missing;
    std::vector<int> chosen = FindEntries(archive, names, &missing);
    for (const std::string& name : missing) io.err << "No entry " << TextField(name) << "\n";
    if (!missing.empty()) *failed = true;
    return chosen;
}

std::vector<int> KeepMatching(const twVX9::vxPakFile& archive, std::vector<int> rows,
                              const std::optional<std::string>& pattern) {
    if (!pattern) return rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int i) {
                                  return !twJobs::MatchesNameFilter(archive.GetEntry(i).GetPath(),
                                                                    *pattern);
                              }),
               rows.end());
    return rows;
}

}  // namespace twCli
