// The diff of two directories as hostile input: the first four bytes (little-endian) give the
// size of the older archive image, the rest is the newer one. Every entry of either side must
// land in exactly one row or the unchanged count, and for small directories the pairing by
// path must agree with a plain quadratic search.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/Vx9pakfile.h"
#include "jobs/Diffjob.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::vector<int> All(const twVX9::vxPakFile& archive) {
    std::vector<int> all(static_cast<size_t>(archive.GetEntryCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    return all;
}

// The key the diff pairs entries by, stated plainly: the path with each backslash read as "/".
std::string PathKey(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t split = 0;
    std::memcpy(&split, data, 4);
    data += 4;
    size -= 4;
    if (split > size) split = static_cast<uint32_t>(size);
    twVX9::vxPakFile older, newer;
    if (!older.OpenMemory("old.pak", data, split)) return 0;
    if (!newer.OpenMemory("new.pak", data + split, size - split)) return 0;
    const std::vector<int> oldAll = All(older), newAll = All(newer);
    const twJobs::DiffResult diff = twJobs::DiffArchives(older, oldAll, newer, newAll);

    // Each entry once: in a row of its side, or unchanged.
    std::vector<int> oldSeen(oldAll.size(), 0), newSeen(newAll.size(), 0);
    size_t changed = 0;
    for (const twJobs::DiffRow& row : diff.rows) {
        if (row.oldIndex >= 0) ++oldSeen[static_cast<size_t>(row.oldIndex)];
        if (row.newIndex >= 0) ++newSeen[static_cast<size_t>(row.newIndex)];
        changed += row.kind == twJobs::DiffKind::Changed;
    }
    for (int n : oldSeen) Check(n <= 1);
    for (int n : newSeen) Check(n <= 1);
    Check(diff.changed == changed);
    Check(diff.unchanged + diff.changed + diff.moved + diff.added == newAll.size());
    Check(diff.unchanged + diff.changed + diff.moved + diff.removed == oldAll.size());
    const std::vector<int> since = twJobs::EntriesChangedSince(diff);
    Check(since.size() == diff.added + diff.changed + diff.moved);

    // The pairing by path against a quadratic search: first with first, in directory order.
    if (oldAll.size() > 256 || newAll.size() > 256) return 0;
    std::vector<bool> paired(oldAll.size(), false);
    size_t unchanged = 0;
    std::vector<std::pair<int, int>> changedPairs;
    for (int q : newAll) {
        const std::string key = PathKey(newer.GetEntry(q).GetPath());
        for (int p : oldAll) {
            if (paired[static_cast<size_t>(p)] || PathKey(older.GetEntry(p).GetPath()) != key) {
                continue;
            }
            paired[static_cast<size_t>(p)] = true;
            const twVX9::vxPakEntry& a = older.GetEntry(p);
            const twVX9::vxPakEntry& b = newer.GetEntry(q);
            if (a.GetSize() == b.GetSize() && a.GetChecksum() == b.GetChecksum()) {
                ++unchanged;
            } else {
                changedPairs.emplace_back(p, q);
            }
            break;
        }
    }
    Check(diff.unchanged == unchanged);
    size_t k = 0;
    for (const twJobs::DiffRow& row : diff.rows) {
        if (row.kind != twJobs::DiffKind::Changed) continue;
        Check(k < changedPairs.size() &&
              changedPairs[k] == std::make_pair(row.oldIndex, row.newIndex));
        ++k;
    }
    Check(k == changedPairs.size());
    return 0;
}
