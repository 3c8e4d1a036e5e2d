// ".IMG" entry data as hostile input: the asset container, then the PNG inside it. Each
// input is decoded as it is and, when its chunk CRCs are wrong, once more with them made
// right, so that mutations get past the CRC check into the decoder.
#include <lodepng.h>

#include <cstdint>
#include <vector>

#include "images/Assetimage.h"
#include "images/Bitmaphelpers.h"

namespace {

// Rewrites the CRC of every whole chunk; true if any changed.
bool FixChunkCrcs(std::vector<uint8_t>& png) {
    bool changed = false;
    size_t pos = 8;
    while (png.size() - pos >= 12 && png.size() >= 8) {
        const uint32_t length = (uint32_t{png[pos]} << 24) | (uint32_t{png[pos + 1]} << 16) |
                                (uint32_t{png[pos + 2]} << 8) | png[pos + 3];
        if (length > png.size() - pos - 12) break;
        if (lodepng_chunk_check_crc(png.data() + pos) != 0) {
            lodepng_chunk_generate_crc(png.data() + pos);
            changed = true;
        }
        pos += 12 + length;
    }
    return changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t key[kAssetKeySize];
    static const bool keyMade = (MakeAssetKey(kDefaultAssetKeyPhrase, key), true);
    (void)keyMade;
    std::vector<uint8_t> bytes(data, data + size);
    size_t start = 0;
    if (!UnwrapAssetImage(bytes.data(), bytes.size(), key, &start)) return 0;
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
    int width = 0;
    if (auto bitmap = DecodePngToBitmap(bytes)) width += bitmap->Width();
    if (FixChunkCrcs(bytes))
        if (auto bitmap = DecodePngToBitmap(bytes)) width += bitmap->Width();
    volatile int sink = width;
    (void)sink;
    return 0;
}
