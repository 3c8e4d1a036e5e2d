/*
 * Compares two archives and turns the outcome into text, JSON or a shorter selection of entries.
 * The comparison is done by twJobs::DiffArchives; the code here chooses which entries of each side
 * go in and shapes what comes out. RunDiff prints the rows and counts, while KeepChangedSince uses
 * the same comparison to narrow the list of an extraction. Rows refer to entries by index, so
 * RunDiff keeps both archives open until the last row is printed.
 */
#include <nlohmann/json.hpp>

#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Diff.h"
#include "cli/Selection.h"
#include "jobs/Diffjob.h"
#include "support/Displaytext.h"

namespace twCli {

namespace {

// The folder is normalised here, so callers pass it as the user gave it. RunDiff applies the same
// limit to both sides, which means a file that went from inside the folder to outside has no
// partner in the input: with folder "a", a/x moved to b/x is seen only on the older side and
// cannot be shown as moved.
std::vector<int> ChosenEntries(const twVX9::vxPakFile& archive,
                               const std::optional<std::string>& folder) {
    if (!folder) return AllEntries(archive);
    return EntriesUnderFolder(archive, NormaliseFolderPath(*folder));
}

// Both output formats print these words, so a change here reaches scripts that read either one.
// The switch has no default, which lets a compiler that checks enum switches warn about a new
// kind.
const char* KindName(twJobs::DiffKind kind) {
    switch (kind) {
        case twJobs::DiffKind::Added:
            return "added";
        case twJobs::DiffKind::Removed:
            return "removed";
        case twJobs::DiffKind::Changed:
            return "changed";
        case twJobs::DiffKind::Moved:
            return "moved";
    }
    return "";
}

}  // namespace

int RunDiff(const DiffOptions& options, CommandIo& io) {
    twVX9::vxPakFile older;
    twVX9::vxPakFile newer;
    if (!OpenArchive(older, options.older, io)) return kExitUnusable;
    if (!OpenArchive(newer, options.newer, io)) return kExitUnusable;
    const twJobs::DiffResult diff = twJobs::DiffArchives(
        older, ChosenEntries(older, options.folder), newer, ChosenEntries(newer, options.folder));

    if (options.json) {
        nlohmann::json rows = nlohmann::json::array();
        for (const twJobs::DiffRow& row : diff.rows) {
            const twVX9::vxPakEntry& a = older.GetEntry(row.oldIndex);
            const twVX9::vxPakEntry& b = newer.GetEntry(row.newIndex);
            // Each item starts with its kind, and the switch merges in the keys that belong to
            // that kind. A reader of the JSON has to look at "kind" before it expects "oldPath" or
            // "oldSize".
            nlohmann::json item = {{"kind", KindName(row.kind)}};
            switch (row.kind) {
                case twJobs::DiffKind::Added:
                    item.update({{"path", b.GetPath()},
                                 {"size", b.GetSize()},
                                 {"checksum", b.GetChecksum()}});
                    break;
                case twJobs::DiffKind::Removed:
                    item.update({{"path", a.GetPath()},
                                 {"size", a.GetSize()},
                                 {"checksum", a.GetChecksum()}});
                    break;
                // The plain keys hold the newer side and the "old" ones the older side: an entry
                // that grew from 10 to 12 bytes gets oldSize 10 and size 12.
                case twJobs::DiffKind::Changed:
                    item.update({{"path", b.GetPath()},
                                 {"oldSize", a.GetSize()},
                                 {"size", b.GetSize()},
                                 {"oldChecksum", a.GetChecksum()},
                                 {"checksum", b.GetChecksum()}});
                    break;
                case twJobs::DiffKind::Moved:
                    item.update({{"oldPath", a.GetPath()},
                                 {"path", b.GetPath()},
                                 {"size", b.GetSize()},
                                 {"checksum", b.GetChecksum()}});
                    break;
            }
            rows.push_back(std::move(item));
        }
        // The JSON library reads a braced list of pairs that each begin with a string as an
        // object, so this becomes one object with six keys and not an array of arrays.
        const nlohmann::json document = {
            {"differences", std::move(rows)}, {"added", diff.added}, {"removed", diff.removed},
            {"changed", diff.changed},        {"moved", diff.moved}, {"unchanged", diff.unchanged}};
        io.out << JsonText(document, 2) << "\n";
    } else {
        for (const twJobs::DiffRow& row : diff.rows) {
            const twVX9::vxPakEntry& a = older.GetEntry(row.oldIndex);
            const twVX9::vxPakEntry& b = newer.GetEntry(row.newIndex);
            io.out << KindName(row.kind) << '\t';
            // The number of columns depends on the kind, which is why it comes first: four for
            // added and removed, five for moved (both paths), six for changed (both sizes, then
            // both checksums).
            switch (row.kind) {
                case twJobs::DiffKind::Added:
                    io.out << TextField(b.GetPath()) << '\t' << b.GetSize() << '\t'
                           << b.GetChecksum();
                    break;
                case twJobs::DiffKind::Removed:
                    io.out << TextField(a.GetPath()) << '\t' << a.GetSize() << '\t'
                           << a.GetChecksum();
                    break;
                case twJobs::DiffKind::Changed:
                    io.out << TextField(b.GetPath()) << '\t' << a.GetSize() << '\t' << b.GetSize()
                           << '\t' << a.GetChecksum() << '\t' << b.GetChecksum();
                    break;
                case twJobs::DiffKind::Moved:
                    io.out << TextField(a.GetPath()) << '\t' << TextField(b.GetPath()) << '\t'
                           << b.GetSize() << '\t' << b.GetChecksum();
                    break;
            }
            io.out << '\n';
        }
        // Printed to out even when there are no rows, so a script that reads the text form must
        // expect this last line, which has no tabs.
        io.out << diff.added << " added, " << diff.removed << " removed, " << diff.changed
               << " changed, " << diff.moved << " moved, " << diff.unchanged << " unchanged\n";
    }
    return diff.Same() ? kExitOk : kExitFailed;
}

// The older archive is opened before *chosen is touched, so a failure leaves the list as it was.
// The new list holds indices into `newer`, so it stays valid when `older` is destroyed on return.
bool KeepChangedSince(const twVX9::vxPakFile& newer, const std::string& olderPath,
                      std::vector<int>* chosen, CommandIo& io) {
    twVX9::vxPakFile older;
    if (!OpenArchive(older, olderPath, io)) return false;
    // The older side goes in whole but the newer one only as chosen so far, so that names and
    // filters applied earlier are not undone.
    const twJobs::DiffResult diff = twJobs::DiffArchives(older, AllEntries(older), newer, *chosen);
    *chosen = twJobs::EntriesChangedSince(diff);
    return true;
}

}  // namespace twCli
