// Listing: which entries a folder shows, and which the whole archive shows for a filter. The
// window's list and tovrel-cli list both list through this.
#pragma once

#include <string>
#include <vector>

#include "archive/Namesearch.h"
#include "support/Namematch.h"

namespace twVX9 {
class FolderIndex;
class vxPakFile;
}  // namespace twVX9

namespace twJobs {

// The rows of a folder (the files directly in it, in directory order), for a folder written
// as the user writes it ("a\b", "/a/b/", "" for the root); see twVX9::NormaliseFolderPath.
std::vector<int> FolderRows(const twVX9::FolderIndex& index, const std::string& folder);

// The one listing of an archive's files. An entry without a name (an empty path) is no file:
// it lies in no folder, no filter finds it, and no listing shows it, as the archive's count of
// files leaves it out.
class EntryListing {
  public:
    // The rows of `folder` (see FolderRows) that the filter lets through (NameFilter's rule).
    static std::vector<int> Folder(const twVX9::FolderIndex& index, const std::string& folder,
                                   const twVX9::vxPakFile& archive, const NameFilter& filter);
    // Every file of the archive that the filter lets through (every file for the empty
    // filter), in directory order. The index of the names is made by the first call and kept
    // for the next ones until Clear.
    std::vector<int> WholeArchive(const twVX9::vxPakFile& archive, const NameFilter& filter);
    // Lets go of the names' index (another archive is listed next).
    void Clear();

  private:
    twVX9::NameSearchIndex names;
};

}  // namespace twJobs
