#include "jobs/Listjob.h"

#include <algorithm>
#include <chrono>

#include "archive/Folderindex.h"
#include "archive/Pakpaths.h"
#include "archive/Vx9pakfile.h"
#include "support/Namematch.h"

namespace twJobs {

namespace {

// The key of a path for matching: "\" as "/", letters folded as the folder tree folds them.
std::string MatchKey(const std::string& text) {
    std::string slashes = text;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    return twVX9::FolderNameKey(slashes);
}

bool MatchesKey(const std::string& pathKey, const std::string& filterKey, bool wildcard) {
    return wildcard ? WildcardMatch(pathKey, filterKey)
                    : pathKey.find(filterKey) != std::string::npos;
}

}  // namespace

std::vector<int> FolderRows(const twVX9::FolderIndex& index, const std::string& folder) {
    return index.FilesOf(twVX9::NormaliseFolderPath(folder));
}

std::vector<int> EntriesBelow(const twVX9::vxPakFile& archive, const std::string& folder) {
    return twVX9::EntriesUnderFolder(archive, twVX9::NormaliseFolderPath(folder));
}

bool MatchesNameFilter(const std::string& path, const std::string& filter) {
    const bool wildcard = filter.find_first_of("*?") != std::string::npos;
    return MatchesKey(MatchKey(path), MatchKey(filter), wildcard);
}

std::vector<int> FilterEntries(const twVX9::vxPakFile& archive, const std::string& filter,
                               const JobControl& control, JobResult* result) {
    const auto started = std::chrono::steady_clock::now();
    const bool wildcard = filter.find_first_of("*?") != std::string::npos;
    const std::string filterKey = MatchKey(filter);
    const int count = archive.GetEntryCount();
    std::vector<int> rows;
    JobProgress progress;
    progress.entriesTotal = static_cast<uint64_t>(count);
    bool cancelled = false;
    int i = 0;
    for (; i < count; ++i) {
        if ((i & 4095) == 0 && i > 0) {
            if (control.cancel && control.cancel->load()) {
                cancelled = true;
                break;
            }
            progress.entriesDone = static_cast<uint64_t>(i);
            if (control.progress) control.progress(progress);
        }
        const twVX9::vxPakEntry& e = archive.GetEntry(i);
        if (!e.IsEmpty() && MatchesKey(MatchKey(e.GetPath()), filterKey, wildcard)) {
            rows.push_back(i);
        }
    }
    progress.entriesDone = static_cast<uint64_t>(i);
    if (control.progress) control.progress(progress);
    if (result) {
        result->cancelled = cancelled;
        result->entriesDone = static_cast<uint64_t>(i);
        result->seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    return rows;
}

}  // namespace twJobs
