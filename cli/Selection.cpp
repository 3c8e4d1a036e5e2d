#include "cli/Selection.h"

#include <algorithm>
#include <unordered_set>

#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "support/Namematch.h"

namespace twCli {

namespace {

// Says on io.err why `name` names no entry; `where` follows the name (" in ARCHIVE" or "").
void ReportUnmatched(const twVX9::vxPakFile& archive, const std::string& name,
                     const twVX9::EntryMatch& match, const std::string& where, CommandIo& io) {
    if (match.candidates.empty()) {
        io.err << "No entry " << TextField(name) << where << "\n";
        return;
    }
    io.err << "Entry " << TextField(name) << where << " is ambiguous, it may be any of:";
    for (int i : match.candidates) io.err << ' ' << TextField(archive.GetEntry(i).GetPath());
    io.err << "\n";
}

}  // namespace

int NamedEntry(const twVX9::vxPakFile& archive, const std::string& archivePath,
               const std::string& name, CommandIo& io) {
    const twVX9::EntryMatch match = twVX9::MatchEntry(archive, name);
    if (match.index < 0) ReportUnmatched(archive, name, match, " in " + archivePath, io);
    return match.index;
}

std::vector<int> NamedOrAllEntries(const twVX9::vxPakFile& archive,
                                   const std::vector<std::string>& names, CommandIo& io,
                                   bool* failed) {
    if (names.empty()) return AllEntries(archive);
    const std::vector<twVX9::EntryMatch> matches = twVX9::MatchEntries(archive, names);
    std::vector<int> chosen;
    std::unordered_set<int> seen;
    for (size_t n = 0; n < names.size(); ++n) {
        if (matches[n].index < 0) {
            ReportUnmatched(archive, names[n], matches[n], "", io);
            *failed = true;
        } else if (seen.insert(matches[n].index).second) {
            chosen.push_back(matches[n].index);
        }
    }
    return chosen;
}

std::vector<int> KeepMatching(const twVX9::vxPakFile& archive, std::vector<int> rows,
                              const std::optional<std::string>& pattern) {
    if (!pattern) return rows;
    const NameFilter filter(*pattern);
    rows.erase(
        std::remove_if(rows.begin(), rows.end(),
                       [&](int i) { return !filter.Matches(archive.GetEntry(i).GetPath()); }),
        rows.end());
    return rows;
}

}  // namespace twCli
