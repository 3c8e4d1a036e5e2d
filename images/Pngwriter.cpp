#include "images/Pngwriter.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "support/Bytes.h"
#include "support/Largebuffer.h"
#include "support/Tempfile.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// No filter: the pictures are mostly decoded textures, whose blocks repeat a few colours
// exactly; filtering by the left neighbour made their PNGs half as large again, and slower.
constexpr uint8_t kFilterNone = 0;
// Chunks are at most 2^31 - 1 bytes long; the compressed data is cut into pieces well below.
constexpr size_t kMaxIdatBytes = size_t{1} << 30;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One chunk: its length, type, data and the CRC of type and data.
bool WriteChunk(const PngSink& sink, const char (&type)[5], const uint8_t* data, size_t size) {
    uint8_t head[8];
    twBytes::StoreBE32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (size) crc = libdeflate_crc32(crc, data, size);
    uint8_t tail[4];
    twBytes::StoreBE32(tail, crc);
    return sink(head, sizeof head) && (size == 0 || sink(data, size)) && sink(tail, sizeof tail);
}

// Makes the PNG's rows in buffer, which holds height rows of width BGRA pixels and
// room for a byte more per row: from the last row up, each row moves to its place behind its
// filter byte (never onto a row not yet moved) and becomes RGBA.
void MakePngRows(uint8_t* buffer, size_t width, size_t height) {
    const size_t rowBytes = width * 4;
    for (size_t y = height; y-- > 0;) {
        uint8_t* row = buffer + y * (rowBytes + 1);
        std::memmove(row + 1, buffer + y * rowBytes, rowBytes);
        row[0] = kFilterNone;
        uint8_t* pixels = row + 1;
        for (size_t x = 0; x < rowBytes; x += 4) std::swap(pixels[x], pixels[x + 2]);
    }
}

}  // namespace

PngWriteFailure WritePng(Bitmap&& picture, PngEffort effort, const PngSink& sink) {
    if (picture.Empty() || picture.Format() != PixelFormat::pf32bit)
        return PngWriteFailure::NoPicture;
    const size_t width = static_cast<size_t>(picture.Width());
    const size_t height = static_cast<size_t>(picture.Height());
    twMemory::LargeBuffer rows = picture.TakePixels();
    const size_t rowsBytes = height * (width * 4 + 1);
    MakePngRows(rows.data(), width, height);

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(effort == PngEffort::Fast ? 1 : 6));
    if (!compressor) return PngWriteFailure::OutOfMemory;
    // Only the pages the compressed data reaches become resident.
    twMemory::LargeBuffer compressed;
    if (!compressed.Allocate(libdeflate_zlib_compress_bound(compressor.get(), rowsBytes)))
        return PngWriteFailure::OutOfMemory;
    const size_t compressedBytes = libdeflate_zlib_compress(
        compressor.get(), rows.data(), rowsBytes, compressed.data(), compressed.size());
    rows.Reset();
    if (compressedBytes == 0) return PngWriteFailure::OutOfMemory;

    uint8_t header[13];
    twBytes::StoreBE32(header, static_cast<uint32_t>(width));
    twBytes::StoreBE32(header + 4, static_cast<uint32_t>(height));
    header[8] = 8;   // bits per channel
    header[9] = 6;   // RGBA
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering, one filter byte per row
    header[12] = 0;  // not interlaced
    if (!sink(kSignature, sizeof kSignature) || !WriteChunk(sink, "IHDR", header, sizeof header))
        return PngWriteFailure::Output;
    for (size_t at = 0; at < compressedBytes; at += kMaxIdatBytes) {
        const size_t piece = std::min(kMaxIdatBytes, compressedBytes - at);
        if (!WriteChunk(sink, "IDAT", compressed.data() + at, piece))
            return PngWriteFailure::Output;
    }
    if (!WriteChunk(sink, "IEND", nullptr, 0)) return PngWriteFailure::Output;
    return PngWriteFailure::None;
}

PngWriteFailure EncodePng(const Bitmap& picture, PngEffort effort, std::vector<uint8_t>* png) {
    png->clear();
    if (picture.Empty() || picture.Format() != PixelFormat::pf32bit)
        return PngWriteFailure::NoPicture;
    try {
        Bitmap copy(picture);
        return WritePng(std::move(copy), effort, [png](const uint8_t* data, size_t size) {
            png->insert(png->end(), data, data + size);
            return true;
        });
    } catch (const std::bad_alloc&) {
        png->clear();
        return PngWriteFailure::OutOfMemory;
    }
}

PngWriteFailure WritePngFile(Bitmap&& picture, PngEffort effort, const std::string& path,
                             const twPlatform::FileIdentity* never, std::string* why) {
    if (picture.Empty() || picture.Format() != PixelFormat::pf32bit)
        return PngWriteFailure::NoPicture;
    twPlatform::TempFile file;
    if (!file.CreateOutput(path, why, never)) return PngWriteFailure::Output;
    const PngWriteFailure failure =
        WritePng(std::move(picture), effort,
                 [&](const uint8_t* data, size_t size) { return file.Write(data, size, why); });
    if (failure != PngWriteFailure::None) return failure;
    return file.Commit(why) ? PngWriteFailure::None : PngWriteFailure::Output;
}
