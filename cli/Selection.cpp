#include "cli/Selection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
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
    return KeepMatching(archive, std::move(rows), std::vector<std::string>{*pattern}, {});
}

std::vector<int> KeepMatching(const twVX9::vxPakFile& archive, std::vector<int> rows,
                              const std::vector<std::string>& globs,
                              const std::vector<std::string>& excludes) {
    const std::vector<NameFilter> keep(globs.begin(), globs.end());
    const std::vector<NameFilter> drop(excludes.begin(), excludes.end());
    const auto matchesAny = [](const std::string& path, const std::vector<NameFilter>& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const NameFilter& filter) { return filter.Matches(path); });
    };
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int i) {
                                  const std::string& path = archive.GetEntry(i).GetPath();
                                  return (!keep.empty() && !matchesAny(path, keep)) ||
                                         matchesAny(path, drop);
                              }),
               rows.end());
    return rows;
}

bool ReadNameList(const std::string& path, bool null, std::vector<std::string>* names,
                  std::string* error) {
    std::ifstream file;
    if (path != "-") {
        const std::filesystem::path native = std::filesystem::u8path(path);
        std::error_code code;
        if (std::filesystem::is_directory(native, code)) {
            *error = std::strerror(EISDIR);
            return false;
        }
        file.open(native, std::ios::binary);
        if (!file) {
            *error = std::strerror(errno);
            return false;
        }
    }
    std::istream& in = path == "-" ? std::cin : file;
    for (std::string name; std::getline(in, name, null ? '\0' : '\n');) {
        if (!null && !name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names->push_back(std::move(name));
    }
    if (in.bad()) {
        *error = "read error";
        return false;
    }
    return true;
}

}  // namespace twCli
