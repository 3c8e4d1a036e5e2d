#include "archive/Pakencoder.h"

#include <libdeflate.h>

#include "support/Bytes.h"

namespace twVX9 {

void EncodeHeader(const PakHeader& header, std::vector<uint8_t>& out) {
    out.insert(out.end(), header.magic.begin(), header.magic.end());
    out.push_back(static_cast<uint8_t>(header.version));
    out.push_back(header.compression);
    twBytes::AppendLE32(out, static_cast<uint32_t>(header.entryCount));
}

void EncodeRecord(const PakRecord& record, std::vector<uint8_t>& out) {
    twBytes::AppendLE16(out, static_cast<uint16_t>(record.pathLength));
    out.insert(out.end(), record.path.begin(), record.path.end());
    twBytes::AppendLE32(out, static_cast<uint32_t>(record.offset));
    twBytes::AppendLE32(out, static_cast<uint32_t>(record.size));
    twBytes::AppendLE32(out, record.checksum);
}

ChunkEncoder::ChunkEncoder(int level) : compressor(libdeflate_alloc_compressor(level)) {}

ChunkEncoder::~ChunkEncoder() {
    if (compressor) libdeflate_free_compressor(compressor);
}

size_t ChunkEncoder::EncodeStream(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    if (!compressor) return 0;
    const size_t start = out.size();
    out.resize(start + libdeflate_zlib_compress_bound(compressor, size));
    const size_t length =
        libdeflate_zlib_compress(compressor, data, size, out.data() + start, out.size() - start);
    out.resize(start + length);
    return length;
}

size_t ChunkEncoder::EncodeChunk(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    const size_t start = out.size();
    out.resize(start + 4);
    const size_t length = EncodeStream(data, size, out);
    if (length == 0) {
        out.resize(start);
        return 0;
    }
    twBytes::StoreLE32(out.data() + start, static_cast<uint32_t>(length));
    return length;
}

}  // namespace twVX9
