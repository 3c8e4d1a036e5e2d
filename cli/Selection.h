// Choosing entries the way the commands name them (the matching rules live in the core).
#pragma once

#include <string>
#include <vector>

#include "archive/Pakpaths.h"

namespace twCli {

struct CommandIo;

using twVX9::AllEntries;
using twVX9::EntriesUnderFolder;
using twVX9::FindEntries;
using twVX9::FindEntry;

// Opens the archive; on failure writes its error text to io.err and returns false.
bool OpenArchive(twVX9::vxPakFile& archive, const std::string& path, CommandIo& io);

// The named entries (FindEntries), or every entry when no name is given. Each name that
// matches nothing is reported on io.err as "No entry " + name and sets *failed.
std::vector<int> NamedOrAllEntries(const twVX9::vxPakFile& archive,
                                   const std::vector<std::string>& names, CommandIo& io,
                                   bool* failed);

}  // namespace twCli
