#include "support/Keysort.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace twSort {

namespace {

// A key as seen from a depth: its next 8 bytes, zeros past its end, most significant first,
// and how many bytes it has left from there, 9 standing for more than 8. Ordered by head,
// then rest, two keys order as their bytes from the depth on, except that keys with 9 still
// compare equal: those are told apart at the next depth.
struct Item {
    uint64_t head;
    uint32_t rest;
    uint32_t index;
};

// Ranges of at most this many keys are sorted by comparing their keys whole.
constexpr size_t kSmall = 48;

// Sorts items by (head, rest) keeping the order of equal ones: one pass per byte that is not
// the same in every item, the least significant (rest) first.
void RadixSort(std::vector<Item>& items, size_t begin, size_t end, std::vector<Item>& spare) {
    std::array<std::array<uint32_t, 256>, 9> counts{};
    const auto digit = [](const Item& item, int pass) -> unsigned {
        return pass == 0 ? item.rest : static_cast<unsigned>(item.head >> (8 * (pass - 1))) & 0xffu;
    };
    for (size_t i = begin; i < end; ++i) {
        for (int pass = 0; pass < 9; ++pass)
            ++counts[static_cast<size_t>(pass)][digit(items[i], pass)];
    }
    const size_t n = end - begin;
    Item* from = items.data() + begin;
    Item* to = spare.data() + begin;
    bool inSpare = false;
    for (int pass = 0; pass < 9; ++pass) {
        std::array<uint32_t, 256>& count = counts[static_cast<size_t>(pass)];
        if (count[digit(*from, pass)] == n) continue;  // one value: nothing moves
        uint32_t place = 0;
        for (uint32_t& c : count) {
            const uint32_t here = c;
            c = place;
            place += here;
        }
        for (size_t i = 0; i < n; ++i) to[count[digit(from[i], pass)]++] = from[i];
        std::swap(from, to);
        inSpare = !inSpare;
    }
    if (inSpare) std::copy(from, from + n, items.data() + begin);
}

}  // namespace

SortedKeys SortKeys(std::string_view block, const std::vector<size_t>& starts) {
    const size_t n = starts.empty() ? 0 : starts.size() - 1;
    SortedKeys sorted;
    sorted.order.resize(n);
    sorted.firstOfGroup.assign(n, true);
    if (n == 0) return sorted;
    const auto key = [&](uint32_t index) {
        return block.substr(starts[index], starts[index + 1] - starts[index]);
    };
    std::vector<Item> items(n);
    std::vector<Item> spare(n);
    for (size_t i = 0; i < n; ++i) items[i].index = static_cast<uint32_t>(i);

    struct Range {
        size_t begin, end, depth;
    };
    // Each range taken from here is put in order for good or split into ranges 8 bytes deeper,
    // no deeper than the longest key: the work ends.
    std::vector<Range> todo{{0, n, 0}};
    while (!todo.empty()) {
        Range range = todo.back();
        todo.pop_back();
        // The bytes every key of the range shares from the depth on are skipped, and a run of
        // one key repeated (a name in thousands of folders) ends here, whatever its length.
        const std::string_view firstKey = key(items[range.begin].index).substr(range.depth);
        size_t common = firstKey.size();
        bool allSame = true;
        for (size_t i = range.begin + 1; i < range.end; ++i) {
            const std::string_view k = key(items[i].index).substr(range.depth);
            size_t m = 0;
            const size_t limit = std::min(common, k.size());
            while (m < limit && k[m] == firstKey[m]) ++m;
            common = m;
            if (k.size() != firstKey.size() || m < firstKey.size()) allSame = false;
        }
        if (allSame) {
            for (size_t i = range.begin + 1; i < range.end; ++i) sorted.firstOfGroup[i] = false;
            continue;
        }
        range.depth += common;
        if (range.end - range.begin <= kSmall) {
            // Whole keys from the depth on, then the index.
            const auto less = [&](const Item& a, const Item& b) {
                const int by =
                    key(a.index).substr(range.depth).compare(key(b.index).substr(range.depth));
                return by != 0 ? by < 0 : a.index < b.index;
            };
            std::sort(items.begin() + static_cast<ptrdiff_t>(range.begin),
                      items.begin() + static_cast<ptrdiff_t>(range.end), less);
            for (size_t i = range.begin + 1; i < range.end; ++i) {
                sorted.firstOfGroup[i] = key(items[i - 1].index).substr(range.depth) !=
                                         key(items[i].index).substr(range.depth);
            }
            continue;
        }
        for (size_t i = range.begin; i < range.end; ++i) {
            const std::string_view k = key(items[i].index).substr(range.depth);
            uint64_t head = 0;
            const size_t take = std::min<size_t>(k.size(), 8);
            for (size_t b = 0; b < take; ++b) {
                head |= uint64_t{static_cast<unsigned char>(k[b])} << (56 - 8 * b);
            }
            items[i].head = head;
            items[i].rest = static_cast<uint32_t>(std::min<size_t>(k.size(), 9));
        }
        // Stable: the items of a range are in index order wherever their keys tie.
        RadixSort(items, range.begin, range.end, spare);
        for (size_t i = range.begin; i < range.end;) {
            size_t run = i + 1;
            while (run < range.end && items[run].head == items[i].head &&
                   items[run].rest == items[i].rest) {
                ++run;
            }
            if (items[i].rest == 9 && run - i > 1) {
                todo.push_back({i, run, range.depth + 8});
            } else {
                for (size_t j = i + 1; j < run; ++j) sorted.firstOfGroup[j] = false;
            }
            i = run;
        }
    }
    for (size_t i = 0; i < n; ++i) sorted.order[i] = items[i].index;
    return sorted;
}

}  // namespace twSort
