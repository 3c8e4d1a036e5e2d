// The archive header and directory as hostile input, read from memory exactly as from a file.
#include <cstdint>
#include <string>

#include "archive/Vx9pakfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    twVX9::vxPakFile pak;
    if (!pak.OpenMemory("fuzz.pak", data, size)) return 0;
    // Touch what the window does with every entry, and read a few of them.
    size_t total = 0;
    for (int i = 0; i < pak.GetEntryCount(); ++i) {
        const twVX9::vxPakEntry& entry = pak.GetEntry(i);
        total += entry.GetFolder().size() + entry.GetFileName().size();
        if (i < 8) {
            auto block = pak.ReadEntryData(&entry);
            if (block) total += twVX9::ComputeChecksum(block.data(), entry.GetSize());
        }
    }
    volatile size_t sink = total;
    (void)sink;
    return 0;
}
