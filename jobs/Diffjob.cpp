#include "jobs/Diffjob.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "archive/Vx9pakfile.h"

namespace twJobs {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;

// One 8-byte word of a key: every "\\" byte read as "/".
uint64_t KeyWord(const char* bytes, size_t n) {
    uint64_t x = 0;
    std::memcpy(&x, bytes, n);
    const uint64_t t = x ^ (kOnes * '\\');
    // 0x80 in each byte of t that is zero, nothing elsewhere.
    const uint64_t low = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t zero = ~(((t & low) + low) | t | low);
    return x ^ ((zero >> 7) * ('\\' ^ '/'));
}

// Orders two paths by their keys, byte by byte as unsigned values with "\\" read as "/",
// eight bytes at a time while they agree. Counts itself in *count.
int CompareKeys(std::string_view a, std::string_view b, uint64_t* count) {
    ++*count;
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i + 8 <= n && KeyWord(a.data() + i, 8) == KeyWord(b.data() + i, 8)) i += 8;
    for (; i < n; ++i) {
        const auto byte = [](char c) { return static_cast<unsigned char>(c == '\\' ? '/' : c); };
        const unsigned char x = byte(a[i]);
        const unsigned char y = byte(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Positions 0 .. entries.size()-1 ordered by the key of their path, and among equal keys by
// position: a sort whose cost depends on the number and length of the paths alone, never on
// how their bytes are chosen.
std::vector<uint32_t> ByKey(const twVX9::vxPakFile& archive, const std::vector<int>& entries,
                            uint64_t* comparisons) {
    std::vector<uint32_t> order(entries.size());
    for (size_t p = 0; p < order.size(); ++p) order[p] = static_cast<uint32_t>(p);
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        const int c = CompareKeys(archive.GetEntry(entries[x]).GetPath(),
                                  archive.GetEntry(entries[y]).GetPath(), comparisons);
        return c < 0 || (c == 0 && x < y);
    });
    return order;
}

constexpr size_t kCancelStride = 1 << 16;

bool Cancelled(const std::atomic<bool>* cancel, size_t i) {
    return cancel && i % kCancelStride == 0 && cancel->load(std::memory_order_relaxed);
}

DiffResult CancelledResult() {
    DiffResult r;
    r.cancelled = true;
    return r;
}

// The size and checksum of an entry as one number.
uint64_t ContentKey(const twVX9::vxPakEntry& e) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(e.GetSize())) << 32) | e.GetChecksum();
}

}  // namespace

DiffResult DiffArchives(const twVX9::vxPakFile& older, const std::vector<int>& oldEntries,
                        const twVX9::vxPakFile& newer, const std::vector<int>& newEntries,
                        const std::atomic<bool>* cancel) {
    DiffResult result;
    const auto oldPath = [&](size_t p) -> twVX9::EntryPath {
        return older.GetEntry(oldEntries[p]).GetPath();
    };

    // Both sides sorted by key and merged: entries with the same key pair in directory order
    // (first with first). pairOf[q] is the position in oldEntries paired with newEntries[q].
    constexpr uint32_t kNone = UINT32_MAX;
    if (Cancelled(cancel, 0)) return CancelledResult();
    const std::vector<uint32_t> oldOrder = ByKey(older, oldEntries, &result.keyComparisons);
    if (Cancelled(cancel, 0)) return CancelledResult();
    const std::vector<uint32_t> newOrder = ByKey(newer, newEntries, &result.keyComparisons);
    std::vector<uint32_t> pairOf(newEntries.size(), kNone);
    for (size_t x = 0, y = 0, step = 0; x < oldOrder.size() && y < newOrder.size(); ++step) {
        if (Cancelled(cancel, step)) return CancelledResult();
        const int c =
            CompareKeys(oldPath(oldOrder[x]), newer.GetEntry(newEntries[newOrder[y]]).GetPath(),
                        &result.keyComparisons);
        if (c < 0) {
            ++x;
        } else if (c > 0) {
            ++y;
        } else {
            pairOf[newOrder[y++]] = oldOrder[x++];
        }
    }

    std::vector<bool> oldPaired(oldEntries.size(), false);
    std::vector<DiffRow> rows;  // in newer's order; Added rows may become Moved below
    for (size_t q = 0; q < newEntries.size(); ++q) {
        if (Cancelled(cancel, q)) return CancelledResult();
        const twVX9::vxPakEntry& b = newer.GetEntry(newEntries[q]);
        const size_t found = pairOf[q] == kNone ? SIZE_MAX : pairOf[q];
        if (found == SIZE_MAX) {
            rows.push_back(DiffRow{DiffKind::Added, -1, newEntries[q]});
            continue;
        }
        oldPaired[found] = true;
        const twVX9::vxPakEntry& a = older.GetEntry(oldEntries[found]);
        if (a.GetSize() == b.GetSize() && a.GetChecksum() == b.GetChecksum()) {
            ++result.unchanged;
        } else {
            rows.push_back(DiffRow{DiffKind::Changed, oldEntries[found], newEntries[q]});
        }
    }

    // Moves: unpaired entries of both sides with the same size and checksum, first with first.
    std::vector<std::pair<uint64_t, uint32_t>> candidates;  // content, position; sorted
    for (size_t p = 0; p < oldEntries.size(); ++p) {
        if (!oldPaired[p]) {
            candidates.emplace_back(ContentKey(older.GetEntry(oldEntries[p])),
                                    static_cast<uint32_t>(p));
        }
    }
    std::sort(candidates.begin(), candidates.end());
    std::vector<uint32_t> nextFree(candidates.size());  // at a group's start: its next unused
    for (size_t i = 0; i < candidates.size(); ++i) nextFree[i] = static_cast<uint32_t>(i);
    for (DiffRow& row : rows) {
        if (row.kind != DiffKind::Added) continue;
        const uint64_t content = ContentKey(newer.GetEntry(row.newIndex));
        const auto group = std::lower_bound(candidates.begin(), candidates.end(),
                                            std::make_pair(content, uint32_t{0}));
        if (group == candidates.end() || group->first != content) continue;
        const size_t g = static_cast<size_t>(group - candidates.begin());
        const size_t k = nextFree[g];
        if (k >= candidates.size() || candidates[k].first != content) continue;
        nextFree[g] = static_cast<uint32_t>(k + 1);
        const size_t p = candidates[k].second;
        oldPaired[p] = true;
        row.kind = DiffKind::Moved;
        row.oldIndex = oldEntries[p];
    }
    for (const DiffRow& row : rows) {
        if (row.kind == DiffKind::Added) ++result.added;
        if (row.kind == DiffKind::Changed) ++result.changed;
        if (row.kind == DiffKind::Moved) ++result.moved;
    }
    for (size_t p = 0; p < oldEntries.size(); ++p) {
        if (oldPaired[p]) continue;
        rows.push_back(DiffRow{DiffKind::Removed, oldEntries[p], -1});
        ++result.removed;
    }
    result.rows = std::move(rows);
    return result;
}

std::vector<int> EntriesChangedSince(const DiffResult& diff) {
    std::vector<int> entries;
    for (const DiffRow& row : diff.rows) {
        if (row.kind != DiffKind::Removed) entries.push_back(row.newIndex);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace twJobs
