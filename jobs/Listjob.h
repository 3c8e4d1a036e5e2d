// Listing: which entries a folder shows, which lie under it, which match a name filter.
#pragma once

#include <string>
#include <vector>

#include "jobs/Job.h"

namespace twVX9 {
class FolderIndex;
class vxPakFile;
}  // namespace twVX9

namespace twJobs {

// The rows of a folder (the files directly in it, in directory order), for a folder written
// as the user writes it ("a\b", "/a/b/", "" for the root); see twVX9::NormaliseFolderPath.
std::vector<int> FolderRows(const twVX9::FolderIndex& index, const std::string& folder);

// The non-empty entries in the folder or any folder below it, in directory order.
std::vector<int> EntriesBelow(const twVX9::vxPakFile& archive, const std::string& folder);

// True when the entry path matches the filter, letter case ignored as in the folder tree and
// "\" read as "/" in both: a filter with "*" (any run of characters, "/" included) or "?"
// (one character) must match the whole path, any other filter is a part of it. The empty
// filter matches every path.
bool MatchesNameFilter(const std::string& path, const std::string& filter);

// The non-empty entries of the whole archive whose path matches the filter, in directory
// order. Honours control.cancel (result->cancelled, with the entries found so far) and reports
// progress; result may be null.
std::vector<int> FilterEntries(const twVX9::vxPakFile& archive, const std::string& filter,
                               const JobControl& control, JobResult* result);

}  // namespace twJobs
