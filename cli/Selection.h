// Choosing entries the way the commands name them (the matching rules live in the core).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/Pakpaths.h"

namespace twCli {

struct CommandIo;

using twVX9::AllEntries;
using twVX9::EntriesUnderFolder;

// Opens the archive; on failure writes its error text to io.err and returns false.
bool OpenArchive(twVX9::vxPakFile& archive, const std::string& path, CommandIo& io);

// The entry `name` names (twVX9::MatchEntry: exactly, else as the window spells it); -1
// after writing to io.err that there is none ("No entry NAME in ARCHIVE") or which entries it
// could be.
int NamedEntry(const twVX9::vxPakFile& archive, const std::string& archivePath,
               const std::string& name, CommandIo& io);

// The named entries (twVX9::MatchEntries), in the order given without repeats, or every entry
// when no name is given. Each name that matches no entry or several is reported on io.err and
// sets *failed.
std::vector<int> NamedOrAllEntries(const twVX9::vxPakFile& archive,
                                   const std::vector<std::string>& names, CommandIo& io,
                                   bool* failed);

// The entries of `rows` that the pattern picks by the window filter's rule (NameFilter), in
// their order; `rows` itself when there is no pattern.
std::vector<int> KeepMatching(const twVX9::vxPakFile& archive, std::vector<int> rows,
                              const std::optional<std::string>& pattern);

// The entries of `rows` that match one of `globs` (all when there is none) and none of
// `excludes`, by KeepMatching's rules, in their order.
std::vector<int> KeepMatching(const twVX9::vxPakFile& archive, std::vector<int> rows,
                              const std::vector<std::string>& globs,
                              const std::vector<std::string>& excludes);

// Names from the file at `path` ("-": standard input): one per line ("\r\n" ends a line too),
// or each ended by a NUL when `null` is set; empty names are dropped. False with *error (the
// system's reason) when the file cannot be read.
bool ReadNameList(const std::string& path, bool null, std::vector<std::string>* names,
                  std::string* error);

}  // namespace twCli
