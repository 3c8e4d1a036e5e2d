// Listing: which entries a folder shows.
#pragma once

#include <string>
#include <vector>

namespace twVX9 {
class FolderIndex;
}  // namespace twVX9

namespace twJobs {

// The rows of a folder (the files directly in it, in directory order), for a folder written
// as the user writes it ("a\b", "/a/b/", "" for the root); see twVX9::NormaliseFolderPath.
std::vector<int> FolderRows(const twVX9::FolderIndex& index, const std::string& folder);

}  // namespace twJobs
