// Comparing two archives from their directories alone: which entries were added, removed,
// changed or moved. Nothing is read beyond the directories.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace twVX9 {
class vxPakFile;
}

namespace twJobs {

enum class DiffKind { Added, Removed, Changed, Moved };

// One difference. oldIndex is -1 for Added, newIndex -1 for Removed.
struct DiffRow {
    DiffKind kind;
    int oldIndex = -1;
    int newIndex = -1;
};

struct DiffResult {
    // Added, Changed and Moved in the newer archive's directory order, then Removed in the
    // older one's.
    std::vector<DiffRow> rows;
    size_t added = 0, removed = 0, changed = 0, moved = 0, unchanged = 0;
    bool cancelled = false;
    // Path comparisons made: about (n + m) log(n + m) for n and m entries, whatever the paths
    // hold (the measure of the work, for benchmarks and tests).
    uint64_t keyComparisons = 0;
    bool Same() const { return rows.empty(); }
};

// Compares the given entries of `older` with the given entries of `newer` (indices into each,
// in directory order). An entry's key is its path with every "\" read as "/" (letter case
// kept, as a named entry is matched); entries with the same key are the same entry, paired
// first with first in directory order when one archive holds a key twice: unchanged when size and
// checksum agree, else Changed. Of the rest, an entry of `newer` with the size and checksum of
// an unpaired entry of `older` is Moved from it (first with first); the others are Added or
// Removed. Stops early with `cancelled` when *cancel becomes true.
DiffResult DiffArchives(const twVX9::vxPakFile& older, const std::vector<int>& oldEntries,
                        const twVX9::vxPakFile& newer, const std::vector<int>& newEntries,
                        const std::atomic<bool>* cancel = nullptr);

// The entries of `newer` (of those given) that a folder extracted from `older` lacks or holds
// in another form: Added, Changed and Moved, in directory order.
std::vector<int> EntriesChangedSince(const DiffResult& diff);

}  // namespace twJobs
