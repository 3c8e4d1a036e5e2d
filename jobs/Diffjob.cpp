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

// A hash of the key of a path, eight bytes at a time, with no copy of the path.
uint64_t KeyHash(std::string_view path) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ path.size();
    size_t i = 0;
    for (; i + 8 <= path.size(); i += 8) {
        h = (h ^ KeyWord(path.data() + i, 8)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    if (i < path.size()) {
        h = (h ^ KeyWord(path.data() + i, path.size() - i)) * 0xFF51AFD7ED558CCDull;
    }
    h ^= h >> 32;
    return h * 0xC4CEB9FE1A85EC53ull ^ (h >> 29);
}

bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i += 8) {
        const size_t n = std::min<size_t>(8, a.size() - i);
        if (KeyWord(a.data() + i, n) != KeyWord(b.data() + i, n)) return false;
    }
    return true;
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

std::string DiffKey(const std::string& path) {
    std::string key = path;
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

DiffResult DiffArchives(const twVX9::vxPakFile& older, const std::vector<int>& oldEntries,
                        const twVX9::vxPakFile& newer, const std::vector<int>& newEntries,
                        const std::atomic<bool>* cancel) {
    DiffResult result;
    const auto oldPath = [&](size_t p) -> twVX9::EntryPath {
        return older.GetEntry(oldEntries[p]).GetPath();
    };

    // An open-addressed table of the older entries' keys: each slot holds the first unpaired
    // position in oldEntries with that key (plus one), or kEmpty, or kSpent once every entry
    // with the key is paired. nextSame chains later positions with the same key in order.
    constexpr uint32_t kEmpty = 0;
    constexpr uint32_t kSpent = UINT32_MAX;
    constexpr uint32_t kNone = UINT32_MAX;
    size_t capacity = 16;
    while (capacity < oldEntries.size() * 2) capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<uint32_t> slots(capacity, kEmpty);
    std::vector<uint64_t> slotHash(capacity, 0);
    std::vector<uint32_t> nextSame(oldEntries.size(), kNone);
    for (size_t p = oldEntries.size(); p-- > 0;) {
        if (Cancelled(cancel, p)) return CancelledResult();
        const uint64_t h = KeyHash(oldPath(p));
        for (size_t s = h & mask;; s = (s + 1) & mask) {
            if (slots[s] == kEmpty) {
                slots[s] = static_cast<uint32_t>(p + 1);
                slotHash[s] = h;
                break;
            }
            if (slotHash[s] == h && SameKey(oldPath(slots[s] - 1), oldPath(p))) {
                nextSame[p] = slots[s] - 1;
                slots[s] = static_cast<uint32_t>(p + 1);
                break;
            }
        }
    }

    std::vector<bool> oldPaired(oldEntries.size(), false);
    std::vector<DiffRow> rows;  // in newer's order; Added rows may become Moved below
    for (size_t q = 0; q < newEntries.size(); ++q) {
        if (Cancelled(cancel, q)) return CancelledResult();
        const twVX9::vxPakEntry& b = newer.GetEntry(newEntries[q]);
        const uint64_t h = KeyHash(b.GetPath());
        size_t found = SIZE_MAX;
        for (size_t s = h & mask; slots[s] != kEmpty; s = (s + 1) & mask) {
            // A spent slot stays occupied, so that probing goes on past it.
            const uint32_t first = slots[s];
            if (first == kSpent || slotHash[s] != h) continue;
            if (SameKey(oldPath(first - 1), b.GetPath())) {
                found = first - 1;
                slots[s] = nextSame[found] == kNone ? kSpent : nextSame[found] + 1;
                break;
            }
        }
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
