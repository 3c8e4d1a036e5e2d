#include "fuzz/Fuzzentry.h"

#include "archive/Pakwriter.h"

std::vector<uint8_t> EntryArchiveFromInput(uint8_t compression, const uint8_t* input, size_t size) {
    if (size < 4) return {};
    const uint32_t entrySize =
        static_cast<uint32_t>(input[0]) | (static_cast<uint32_t>(input[1]) << 8) |
        (static_cast<uint32_t>(input[2]) << 16) | (static_cast<uint32_t>(input[3]) << 24);
    twVX9::PakWriter writer(compression);
    twVX9::PakWriterEntry& entry = writer.Add("fuzz.bin", {});
    entry.rawData = std::vector<uint8_t>(input + 4, input + size);
    entry.size = static_cast<int32_t>(entrySize);
    entry.checksum = 0;
    return writer.Build();
}

std::vector<uint8_t> EntryInput(int32_t size, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * i)));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}
