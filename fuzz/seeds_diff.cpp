// Seeds for fuzz_diff: two small archive images, the older one's size first (4 bytes,
// little-endian), with kept, changed, moved, added, removed and repeated paths.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "fuzz/Seeds.h"

namespace {

std::vector<uint8_t> Pair(const twVX9::PakWriter& older, const twVX9::PakWriter& newer) {
    const std::vector<uint8_t> a = older.Build(), b = newer.Build();
    std::vector<uint8_t> seed(4);
    const uint32_t size = static_cast<uint32_t>(a.size());
    std::memcpy(seed.data(), &size, 4);
    seed.insert(seed.end(), a.begin(), a.end());
    seed.insert(seed.end(), b.begin(), b.end());
    return seed;
}

}  // namespace

void WriteSeeds_diff(const std::string& dir) {
    using twVX9::PakWriter;
    PakWriter older(0), newer(0);
    older.Add("keep.txt", {'k'});
    older.Add("edit.txt", {'1'});
    older.Add("from.bin", {'m', 'v'});
    older.Add("drop.txt", {'d'});
    older.Add("twice", {'a'});
    older.Add("twice", {'b'});
    newer.Add("to.bin", {'m', 'v'});
    newer.Add("new.txt", {'n'});
    newer.Add("edit.txt", {'2'});
    newer.Add("keep.txt", {'k'});
    newer.Add("twice", {'b'});
    newer.Add("a\\b.txt", {'x'});
    WriteSeed(dir, "mixed", Pair(older, newer));

    PakWriter slashes(0), backslashes(0);
    for (int i = 0; i < 20; ++i) {
        slashes.Add("dir/sub/" + std::to_string(i), {static_cast<uint8_t>(i)});
        backslashes.Add("dir\\sub\\" + std::to_string(19 - i), {static_cast<uint8_t>(i)});
    }
    WriteSeed(dir, "separators", Pair(slashes, backslashes));
    WriteSeed(dir, "empty", Pair(PakWriter(1), PakWriter(1)));
}
