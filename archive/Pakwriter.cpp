#include "archive/Pakwriter.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include "archive/Pakencoder.h"
#include "archive/Pakformat.h"
#include "archive/Vx9pakfile.h"
#include "support/Platform.h"

namespace twVX9 {

std::vector<uint8_t> ZlibCompress(const uint8_t* data, size_t size, int level) {
    std::vector<uint8_t> out;
    ChunkEncoder(level).EncodeStream(data, size, out);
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
    ChunkEncoder encoder(level);
    std::vector<uint8_t> out;
    size_t position = 0;
    for (uint32_t chunk : sizes) {
        const size_t take = std::min<size_t>(chunk, data.size() - position);
        encoder.EncodeChunk(data.data() + position, take, out);
        position += take;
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
        directorySize += static_cast<size_t>(RecordSize(e.path.size()));
        if (e.rawData) {
            stored.push_back(*e.rawData);
        } else if (compression == kCompressionChunked) {
            stored.push_back(ChunkCompress(e.data, e.chunkSizes, level));
        } else {
            stored.push_back(e.data);
        }
    }

    std::vector<uint8_t> out;
    PakHeader header;
    header.magic = magic;
    header.version = version;
    header.compression = compression;
    header.entryCount = entryCount.value_or(static_cast<int32_t>(entries.size()));
    EncodeHeader(header, out);

    size_t dataOffset = out.size() + directorySize;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PakWriterEntry& e = entries[i];
        PakRecord record;
        record.path = e.path;
        record.pathLength = e.pathLength.value_or(static_cast<int16_t>(e.path.size()));
        record.offset = e.offset.value_or(static_cast<int32_t>(dataOffset));
        record.size = e.size.value_or(static_cast<int32_t>(e.data.size()));
        record.checksum =
            e.checksum.value_or(ComputeChecksum(e.data.data(), static_cast<int>(e.data.size())));
        EncodeRecord(record, out);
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
