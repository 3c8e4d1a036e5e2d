// Sorting by byte keys made once: the keys lie one after another in one block, and they are
// put in order by their bytes a few at a time, so that many equal or nearly equal keys (a name
// that occurs in thousands of folders) cost what their length costs, not a comparison of
// whole keys each time two of them meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace twSort {

struct SortedKeys {
    // The keys' indexes in the order of their bytes (as memcmp orders them, a key before every
    // longer key it begins); equal keys by their index.
    std::vector<uint32_t> order;
    // By place in order: true where the key differs from the one before (always at place 0).
    std::vector<bool> firstOfGroup;
};

// Key i is block[starts[i], starts[i + 1]); starts holds one more place than there are keys,
// each no greater than the next, the last no greater than block.size().
SortedKeys SortKeys(std::string_view block, const std::vector<size_t>& starts);

}  // namespace twSort
