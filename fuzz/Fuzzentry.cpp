#include "fuzz/Fuzzentry.h"

#include "archive/Pakwriter.h"
#include "support/Bytes.h"

std::vector<uint8_t> EntryArchiveFromInput(uint8_t compression, const uint8_t* input, size_t size) {
    if (size < 4) return {};
    const uint32_t entrySize = twBytes::LoadLE32(input);
    twVX9::PakWriter writer(compression);
    twVX9::PakWriterEntry& entry = writer.Add("fuzz.bin", {});
    entry.rawData = std::vector<uint8_t>(input + 4, input + size);
    entry.size = static_cast<int32_t>(entrySize);
    entry.checksum = 0;
    return writer.Build();
}

std::vector<uint8_t> EntryInput(int32_t size, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    twBytes::AppendLE32(out, static_cast<uint32_t>(size));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}
