#include "archive/Pakwriter.h"

#include <libdeflate.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "archive/Pakformat.h"
#include "archive/Vx9pakfile.h"
#include "support/Platform.h"

namespace twVX9 {

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> ZlibCompress(const uint8_t* data, size_t size, int level) {
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(level));
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), size));
    out.resize(libdeflate_zlib_compress(compressor.get(), data, size, out.data(), out.size()));
    return out;
}

std::vector<uint8_t> ChunkCompress(const std::vector<uint8_t>& data,
                                   const std::vector<uint32_t>& chunkSizes, int level) {
    std::vector<uint32_t> sizes = chunkSizes;
    if (sizes.empty()) {
        for (size_t done = 0; done < data.size(); done += kChunkMaxOutput) {
            sizes.push_back(
                static_cast<uint32_t>(std::min<size_t>(kChunkMaxOutput, data.size() - done)));
        }
    }
    std::vector<uint8_t> out;
    size_t position = 0;
    for (uint32_t chunk : sizes) {
        const size_t take = std::min<size_t>(chunk, data.size() - position);
        std::vector<uint8_t> stream = ZlibCompress(data.data() + position, take, level);
        position += take;
        PutLE(out, static_cast<uint32_t>(stream.size()), 4);
        out.insert(out.end(), stream.begin(), stream.end());
    }
    return out;
}

PakWriter::PakWriter(uint8_t compression_, int compressionLevel)
    : compression(compression_), level(compressionLevel) {}

PakWriterEntry& PakWriter::Add(const std::string& path, std::vector<uint8_t> data) {
    PakWriterEntry entry;
    entry.path = path;
    entry.data = std::move(data);
    entries.push_back(std::move(entry));
    return entries.back();
}

std::vector<uint8_t> PakWriter::Build() const {
    std::vector<std::vector<uint8_t>> stored;
    stored.reserve(entries.size());
    size_t directorySize = 0;
    for (const PakWriterEntry& e : entries) {
        directorySize += 2 + e.path.size() + 12;
        if (e.rawData) {
            stored.push_back(*e.rawData);
        } else if (compression == kCompressionChunked) {
            stored.push_back(ChunkCompress(e.data, e.chunkSizes, level));
        } else {
            stored.push_back(e.data);
        }
    }

    std::vector<uint8_t> out;
    out.insert(out.end(), magic.begin(), magic.end());
    out.push_back(static_cast<uint8_t>(version));
    out.push_back(compression);
    PutLE(out, static_cast<uint32_t>(entryCount.value_or(static_cast<int32_t>(entries.size()))), 4);

    size_t dataOffset = out.size() + directorySize;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PakWriterEntry& e = entries[i];
        PutLE(out,
              static_cast<uint16_t>(e.pathLength.value_or(static_cast<int16_t>(e.path.size()))), 2);
        out.insert(out.end(), e.path.begin(), e.path.end());
        PutLE(out, static_cast<uint32_t>(e.offset.value_or(static_cast<int32_t>(dataOffset))), 4);
        PutLE(out, static_cast<uint32_t>(e.size.value_or(static_cast<int32_t>(e.data.size()))), 4);
        PutLE(out,
              e.checksum.value_or(ComputeChecksum(e.data.data(), static_cast<int>(e.data.size()))),
              4);
        dataOffset += stored[i].size();
    }
    for (const auto& bytes : stored) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

bool PakWriter::WriteTo(const std::string& path, std::string* error) const {
    const std::vector<uint8_t> bytes = Build();
    std::ofstream file(twPlatform::NativePath(path), std::ios::binary | std::ios::trunc);
    if (file)
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    if (file) file.flush();
    if (!file) {
        if (error) *error = "Unable to write " + path;
        return false;
    }
    return true;
}

}  // namespace twVX9
