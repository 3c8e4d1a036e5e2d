/*
 * Turns a folder, or the archive as a whole, into the entry indices a list shows: a folder's rows
 * come from the folder index and are then thinned by the filter, while a whole-archive search asks
 * the name index.
 */
#include "jobs/Listjob.h"

#include <algorithm>

#include "archive/Folderindex.h"
#include "archive/Vx9pakfile.h"

namespace twJobs {

std::vector<int> FolderRows(const twVX9::FolderIndex& index, const std::string& folder) {
    return index.FilesOf(twVX9::NormaliseFolderPath(folder));
}

std::vector<int> EntryListing::Folder(const twVX9::FolderIndex& index, const std::string& folder,
                                      const twVX9::vxPakFile& archive, const NameFilter& filter) {
    std::vector<int> rows = FolderRows(index, folder);
    if (filter.Empty()) return rows;
    // remove_if keeps the order of the rows that stay, so the result is still in directory order.
    rows.erase(
        std::remove_if(rows.begin(), rows.end(),
                       [&](int i) { return !filter.Matches(archive.GetEntry(i).GetPath()); }),
        rows.end());
    return rows;
}

std::vector<int> EntryListing::WholeArchive(const twVX9::vxPakFile& archive,
                                            const NameFilter& filter) {
    if (names.Empty()) names.Build(archive);
    return names.Find(filter, archive);
}

void EntryListing::Clear() {
    names.Clear();
}

}  // namespace twJobs
