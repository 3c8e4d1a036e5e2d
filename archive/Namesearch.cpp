#include "archive/Namesearch.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

#include "archive/Vx9pakfile.h"

namespace twVX9 {

void NameSearchIndex::Clear() {
    *this = NameSearchIndex();
}

void NameSearchIndex::Build(const vxPakFile& archive, twMemory::BufferPool* pool) {
    Clear();
    names = twMemory::LargeVector<char>(twMemory::LargeAllocator<char>(pool));
    starts = twMemory::LargeVector<uint32_t>(twMemory::LargeAllocator<uint32_t>(pool));
    entries = twMemory::LargeVector<int>(twMemory::LargeAllocator<int>(pool));
    const int count = archive.GetEntryCount();
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        const EntryPath path = archive.GetEntry(i).GetPath();
        total += path.size() - NameStart(path);
    }
    // Offsets are 32-bit; a directory of names past 4 GiB is not searched by this index (a key
    // is at most twice its text: an invalid byte takes two).
    if (total >= std::numeric_limits<uint32_t>::max() / 2) return;
    names.reserve(total);
    starts.reserve(static_cast<size_t>(count) + 1);
    entries.reserve(static_cast<size_t>(count));
    std::string key;  // one name's key, reused
    for (int i = 0; i < count; ++i) {
        const EntryPath path = archive.GetEntry(i).GetPath();
        if (path.empty()) continue;
        starts.push_back(static_cast<uint32_t>(names.size()));
        entries.push_back(i);
        key.clear();
        AppendCaseKey(key, path.substr(NameStart(path)));
        names.insert(names.end(), key.begin(), key.end());
    }
    starts.push_back(static_cast<uint32_t>(names.size()));
}

std::vector<int> NameSearchIndex::Find(const NameFilter& filter, const vxPakFile& archive) const {
    std::vector<int> found;
    if (starts.empty()) return found;
    const size_t count = starts.size() - 1;
    const auto nameAt = [this](size_t k, const char** data, size_t* size) {
        *data = names.data() + starts[k];
        *size = starts[k + 1] - starts[k];
    };

    if (filter.MatchesPaths()) {
        // Whole paths: every entry is tested.
        for (size_t k = 0; k < count; ++k) {
            const EntryPath path = archive.GetEntry(entries[k]).GetPath();
            if (filter.MatchesKey(filter.SearchKey(path))) found.push_back(entries[k]);
        }
        return found;
    }

    const std::string& required = filter.RequiredText();
    if (required.empty()) {
        for (size_t k = 0; k < count; ++k) {
            const char* data;
            size_t size;
            nameAt(k, &data, &size);
            if (filter.MatchesKey(std::string_view(data, size))) found.push_back(entries[k]);
        }
        return found;
    }

    // Scan the block for the text every match must hold; each hit that lies within one name
    // makes that name a candidate, and the scan goes on at the next name.
    const std::boyer_moore_horspool_searcher searcher(required.begin(), required.end());
    auto from = names.begin();
    size_t k = 0;  // the name that holds `from`; hits only move forward, and so does k
    while (from != names.end()) {
        const auto hit = std::search(from, names.end(), searcher);
        if (hit == names.end()) break;
        const auto offset = static_cast<uint32_t>(hit - names.begin());
        // The name that holds the hit's first byte.
        while (starts[k + 1] <= offset) ++k;
        if (offset + required.size() <= starts[k + 1]) {
            const char* data;
            size_t size;
            nameAt(k, &data, &size);
            if (!filter.IsWildcard() || filter.MatchesKey(std::string_view(data, size))) {
                found.push_back(entries[k]);
            }
            from = names.begin() + starts[k + 1];
        } else {
            from = hit + 1;
        }
    }
    return found;
}

}  // namespace twVX9
