#include "cli/Selection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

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
    return KeepMatching(archive, std::move(rows), std::vector<std::string>{*pattern}, {});
}

std::vector<int> KeepMatching(const twVX9::vxPakFile& archive, std::vector<int> rows,
                              const std::vector<std::string>& globs,
                              const std::vector<std::string>& excludes) {
    const auto matchesAny = [&](const std::string& path, const std::vector<std::string>& list) {
        return std::any_of(list.begin(), list.end(), [&](const std::string& pattern) {
            return twJobs::MatchesNameFilter(path, pattern);
        });
    };
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int i) {
                                  const std::string& path = archive.GetEntry(i).GetPath();
                                  return (!globs.empty() && !matchesAny(path, globs)) ||
                                         matchesAny(path, excludes);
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
