#include "jobs/Listjob.h"

#include "archive/Folderindex.h"

namespace twJobs {

std::vector<int> FolderRows(const twVX9::FolderIndex& index, const std::string& folder) {
    return index.FilesOf(twVX9::NormaliseFolderPath(folder));
}

}  // namespace twJobs
