// Entry data as hostile input: the bytes at an entry's offset and its size come from the
// fuzzer, read as a stored and as a chunked entry.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/Vx9pakfile.h"
#include "fuzz/Fuzzentry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (uint8_t compression : {0, 1}) {
        const std::vector<uint8_t> image = EntryArchiveFromInput(compression, data, size);
        if (image.empty()) return 0;
        twVX9::vxPakFile pak;
        if (!pak.OpenMemory("fuzz.pak", image.data(), image.size())) std::abort();
        const twVX9::vxPakEntry& entry = pak.GetEntry(0);
        auto block = pak.ReadEntryData(&entry);
        if (!block) continue;
        const int32_t length = entry.GetSize();
        volatile uint32_t checksum = twVX9::ComputeChecksum(block.data(), length);
        (void)checksum;
        // A stored entry is the bytes after the size, unchanged, and never more than them.
        if (compression == 0 && (static_cast<size_t>(length) > size - 4 ||
                                 std::memcmp(block.data(), data + 4, length) != 0)) {
            std::abort();
        }
    }
    return 0;
}
