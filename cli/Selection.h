// Choosing entries the way the commands name them.
#pragma once

#include <string>
#include <vector>

namespace twVX9 {
class vxPakFile;
}

namespace twCli {

struct CommandIo;

// Opens the archive; on failure writes its error text to io.err and returns false.
bool OpenArchive(twVX9::vxPakFile& archive, const std::string& path, CommandIo& io);

// The entry a user names: the first entry whose path is exactly `name`, else the first whose
// path equals it once every "\" is read as "/" (in both). -1 when there is none.
int FindEntry(const twVX9::vxPakFile& archive, const std::string& name);

// FindEntry for each name, in the order given, without repeats; names that match nothing are
// added to *missing.
std::vector<int> FindEntries(const twVX9::vxPakFile& archive, const std::vector<std::string>& names,
                             std::vector<std::string>* missing);

// The named entries (FindEntries), or every entry when no name is given. Each name that
// matches nothing is reported on io.err as "No entry " + name and sets *failed.
std::vector<int> NamedOrAllEntries(const twVX9::vxPakFile& archive,
                                   const std::vector<std::string>& names, CommandIo& io,
                                   bool* failed);

// Non-empty entries in `folder` (tree form, see NormaliseFolderPath) or any folder below it,
// in directory order; every non-empty entry for the root "/". Letter case is ignored as in the
// tree, and empty parts of the entries' folders are skipped as the tree skips them.
std::vector<int> EntriesUnderFolder(const twVX9::vxPakFile& archive, const std::string& folder);

// Every entry index, in directory order.
std::vector<int> AllEntries(const twVX9::vxPakFile& archive);

}  // namespace twCli
