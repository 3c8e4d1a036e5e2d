// The one set of archive-path rules that packing, extraction, the folder tree and the folder
// arguments of the front ends share, so that what pack stores extraction gives back as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/Folderindex.h"
#include "support/Failure.h"

namespace twVX9 {

class vxPakFile;

// A control character of archive paths and text output: bytes 0x00-0x1F and 0x7F.
constexpr bool IsControlByte(unsigned char b) {
    return b < 0x20 || b == 0x7F;
}

// The parts of the output path of an archive path, relative to the output folder: split at
// "/" and "\", with empty and "." parts dropped (so leading, doubled and trailing separators
// change nothing). Empty, with *reason set, when the entry cannot land safely: a ".." part,
// a part holding ":" (a drive or stream on some systems, a folder end in archive paths) or a
// control character, or no part left at all; on Windows also a part IsSafeWindowsName refuses
// (a device name such as CON or nul.txt, a trailing dot or space, < > " | ? *).
std::vector<std::string> OutputComponents(const std::string& archivePath,
                                          twFailures::Failure* reason);

// The parts of a path joined with "/".
std::string JoinComponents(const std::vector<std::string>& components);

// True when pack may store the relative path (parts joined by "/") as it is: extraction gives
// back exactly that path. Otherwise false with *reason set.
bool IsStorableName(const std::string& relativePath, twFailures::Failure* reason);

// How a name the user wrote found its entry.
struct EntryMatch {
    int index = -1;               // the entry; -1 when none or several match
    std::vector<int> candidates;  // when several match alike: each of them, in directory order
};

// The entry a user names, for every command that takes one: the first entry whose path is
// exactly `name`; else the entry that the window's folder rules spell alike (letter case
// ignored as in the tree, "\" read as "/", empty folder parts dropped), so the path Copy Path
// gives ("Textures/UI/button.dds" for textures/ui/button.dds) names it. When several entries
// are spelled alike, the one whose path equals `name` once "\" is read as "/", if just one
// does; otherwise none, with the candidates.
EntryMatch MatchEntry(const vxPakFile& archive, const std::string& name);

// MatchEntry for each name, in the order given.
std::vector<EntryMatch> MatchEntries(const vxPakFile& archive,
                                     const std::vector<std::string>& names);

// Non-empty entries in `folder` (tree form, see NormaliseFolderPath) or any folder below it,
// in directory order; every non-empty entry for the root "/". Letter case is ignored as in the
// tree, and empty parts of the entries' folders are skipped as the tree skips them.
std::vector<int> EntriesUnderFolder(const vxPakFile& archive, const std::string& folder);

// Every entry index, in directory order.
std::vector<int> AllEntries(const vxPakFile& archive);

// The extension of a file name: from its last "." on (".pak"), "" when it has none.
std::string FileNameExtension(const std::string& fileName);
// True when a file of this name is taken as an archive (a dropped file): its extension is
// ".pak" in any letter case.
bool IsArchiveFileName(const std::string& fileName);

// How many entries are files (not empty) and how many bytes they declare (a negative size
// counts as none).
struct EntryTotals {
    uint64_t files = 0;
    uint64_t bytes = 0;
};
EntryTotals TotalsOf(const vxPakFile& archive);
// The same over the entries given; indexes out of range are skipped.
EntryTotals TotalsOf(const vxPakFile& archive, const std::vector<int>& entries);

}  // namespace twVX9
