// Small archives for the job tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"

inline std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// `copies` entries "shared/N" whose records all point at the data of the first one, "one"
// (size bytes of a repeating pattern), written to path.
inline bool WriteSharedRegionArchive(const std::string& path, int copies, size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7);
    twVX9::PakWriter writer(1);
    writer.Add("one", data);
    for (int i = 0; i < copies; ++i) writer.Add("shared/" + std::to_string(i), {});
    if (!writer.WriteTo(path)) return false;
    twVX9::vxPakFile first;
    if (!first.Open(path)) return false;
    const twVX9::vxPakEntry& one = first.GetEntry(0);
    for (int i = 1; i <= copies; ++i) {
        twVX9::PakWriterEntry& e = writer.Entries()[static_cast<size_t>(i)];
        e.offset = one.GetOffset();
        e.size = one.GetSize();
        e.checksum = one.GetChecksum();
    }
    return writer.WriteTo(path);
}
