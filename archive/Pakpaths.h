// The one set of archive-path rules that packing, extraction, the folder tree and the folder
// arguments of the front ends share, so that what pack stores extraction gives back as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
std::vector<std::string> OutputComponents(const std::string& archivePath, std::string* reason);

// The parts of a path joined with "/".
std::string JoinComponents(const std::vector<std::string>& components);

// True when pack may store the relative path (parts joined by "/") as it is: extraction gives
// back exactly that path. Otherwise false with *reason set.
bool IsStorableName(const std::string& relativePath, std::string* reason);

// A folder as the user wrote it, in the tree's form: "/" and "\" both separate, empty parts
// are dropped, each part is followed by "/"; "/" for the root (also for "" and "/").
std::string NormaliseFolderPath(const std::string& folder);

// The entry a user names: the first entry whose path is exactly `name`, else the first whose
// path equals it once every "\" is read as "/" (in both). -1 when there is none.
int FindEntry(const vxPakFile& archive, const std::string& name);

// FindEntry for each name, in the order given, without repeats; names that match nothing are
// added to *missing.
std::vector<int> FindEntries(const vxPakFile& archive, const std::vector<std::string>& names,
                             std::vector<std::string>* missing);

// Non-empty entries in `folder` (tree form, see NormaliseFolderPath) or any folder below it,
// in directory order; every non-empty entry for the root "/". Letter case is ignored as in the
// tree, and empty parts of the entries' folders are skipped as the tree skips them.
std::vector<int> EntriesUnderFolder(const vxPakFile& archive, const std::string& folder);

// Every entry index, in directory order.
std::vector<int> AllEntries(const vxPakFile& archive);

// How many entries are files (not empty) and how many bytes they declare (a negative size
// counts as none).
struct EntryTotals {
    uint64_t files = 0;
    uint64_t bytes = 0;
};
EntryTotals TotalsOf(const vxPakFile& archive);
// The same over the entries given; indexes out of range are skipped.
EntryTotals TotalsOf(const vxPakFile& archive, const std::vector<int>& entries);

// A name from an archive (or the disk) as a field of text output, safe on any terminal and
// for any text direction: control bytes (0x00-0x1F, 0x7F), the C1 controls U+0080-U+009F
// (also as stray bytes 0x80-0x9F outside UTF-8), and the direction controls U+200E, U+200F,
// U+202A-U+202E and U+2066-U+2069 become "\xNN" per byte; every other byte is kept.
std::string EscapeText(const std::string& text);

}  // namespace twVX9
