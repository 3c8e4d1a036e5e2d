#include "jobs/Diffjob.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "archive/Vx9pakfile.h"

namespace twJobs {

namespace {

// The keys of a list of entries, copied into one block: the entries' storage is not ours to
// point into, and one block costs a single allocation for a million paths.
class KeyTable {
  public:
    KeyTable(const twVX9::vxPakFile& archive, const std::vector<int>& entries) {
        size_t total = 0;
        for (int i : entries) total += archive.GetEntry(i).GetPath().size();
        bytes.reserve(total);
        ends.reserve(entries.size());
        for (int i : entries) {
            const std::string& path = archive.GetEntry(i).GetPath();
            const size_t start = bytes.size();
            bytes += path;
            std::replace(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(), '\\',
                         '/');
            ends.push_back(bytes.size());
        }
    }
    std::string_view Key(size_t position) const {
        const size_t start = position == 0 ? 0 : ends[position - 1];
        return std::string_view(bytes).substr(start, ends[position] - start);
    }

  private:
    std::string bytes;
    std::vector<size_t> ends;
};

constexpr size_t kCancelStride = 1 << 16;

bool Cancelled(const std::atomic<bool>* cancel, size_t i) {
    return cancel && i % kCancelStride == 0 && cancel->load(std::memory_order_relaxed);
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
    const KeyTable oldKeys(older, oldEntries);
    const KeyTable newKeys(newer, newEntries);

    // Key -> first unpaired position in oldEntries; nextSame chains the later ones with the
    // same key in directory order.
    std::unordered_map<std::string_view, size_t> firstOfKey;
    firstOfKey.reserve(oldEntries.size());
    constexpr size_t kNone = SIZE_MAX;
    std::vector<size_t> nextSame(oldEntries.size(), kNone);
    for (size_t p = oldEntries.size(); p-- > 0;) {
        if (Cancelled(cancel, p)) return DiffResult{{}, 0, 0, 0, 0, 0, true};
        auto [it, inserted] = firstOfKey.emplace(oldKeys.Key(p), p);
        if (!inserted) {
            nextSame[p] = it->second;
            it->second = p;
        }
    }

    std::vector<bool> oldPaired(oldEntries.size(), false);
    std::vector<size_t> unpairedNew;  // positions in newEntries
    std::vector<DiffRow> rows;        // in newer's order, Added filled in afterwards
    for (size_t q = 0; q < newEntries.size(); ++q) {
        if (Cancelled(cancel, q)) return DiffResult{{}, 0, 0, 0, 0, 0, true};
        auto it = firstOfKey.find(newKeys.Key(q));
        if (it == firstOfKey.end()) {
            unpairedNew.push_back(q);
            rows.push_back(DiffRow{DiffKind::Added, -1, newEntries[q]});
            continue;
        }
        const size_t p = it->second;
        if (nextSame[p] == kNone) {
            firstOfKey.erase(it);
        } else {
            it->second = nextSame[p];
        }
        oldPaired[p] = true;
        const twVX9::vxPakEntry& a = older.GetEntry(oldEntries[p]);
        const twVX9::vxPakEntry& b = newer.GetEntry(newEntries[q]);
        if (a.GetSize() == b.GetSize() && a.GetChecksum() == b.GetChecksum()) {
            ++result.unchanged;
        } else {
            rows.push_back(DiffRow{DiffKind::Changed, oldEntries[p], newEntries[q]});
        }
    }

    // Moves: unpaired entries of both sides with the same size and checksum, first with first.
    std::unordered_map<uint64_t, std::vector<size_t>> removedByContent;
    const auto contentKey = [](const twVX9::vxPakEntry& e) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(e.GetSize())) << 32) | e.GetChecksum();
    };
    for (size_t p = oldEntries.size(); p-- > 0;) {
        if (!oldPaired[p]) removedByContent[contentKey(older.GetEntry(oldEntries[p]))].push_back(p);
    }
    for (DiffRow& row : rows) {
        if (row.kind != DiffKind::Added) continue;
        auto it = removedByContent.find(contentKey(newer.GetEntry(row.newIndex)));
        if (it == removedByContent.end() || it->second.empty()) continue;
        const size_t p = it->second.back();  // the lists were filled back to front
        it->second.pop_back();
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
