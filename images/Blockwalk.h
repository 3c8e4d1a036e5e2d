// The walk over the 4x4 blocks of a block-compressed picture, shared by its decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Pixels are 32-bit words whose memory order is red, green, blue, alpha: on the little-endian
// targets the decoders are built for, R | G << 8 | B << 16 | A << 24.
#if defined(__BYTE_ORDER__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel words assume little-endian");
#endif

inline uint32_t PackRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Calls decode(out, pitch, block) for every block of every slice, in storage order: whole
// interior blocks are decoded straight into the picture (dst, width * 4 bytes a row), the
// blocks on the right and bottom edges into a scratch block of which only the pixels inside
// the picture are kept. Always inlined, so that a decoder built for a processor feature is
// inlined into a caller built for the same feature.
template <size_t BlockBytes, typename Decode>
__attribute__((always_inline)) inline void WalkBlocks(uint8_t* dst, const uint8_t* src, int width,
                                                      int height, int depth, Decode decode) {
    const size_t pitch = static_cast<size_t>(width) * 4;
    const size_t sliceBytes = pitch * static_cast<size_t>(height);
    const int fullCols = width / 4, fullRows = height / 4;
    const int blockCols = (width + 3) / 4, blockRows = (height + 3) / 4;
    for (int z = 0; z < depth; ++z) {
        uint8_t* slice = dst + static_cast<size_t>(z) * sliceBytes;
        for (int by = 0; by < blockRows; ++by) {
            uint8_t* rowStart = slice + static_cast<size_t>(by) * 4 * pitch;
            const int rowsHere = by < fullRows ? 4 : height - by * 4;
            int bx = 0;
            if (rowsHere == 4)
                for (; bx < fullCols; ++bx, src += BlockBytes)
                    decode(rowStart + bx * 16, pitch, src);
            for (; bx < blockCols; ++bx, src += BlockBytes) {
                uint8_t scratch[64];
                decode(scratch, 16, src);
                const int colsHere = bx < fullCols ? 4 : width - bx * 4;
                for (int r = 0; r < rowsHere; ++r)
                    std::memcpy(rowStart + r * pitch + bx * 16, scratch + r * 16,
                                static_cast<size_t>(colsHere) * 4);
            }
        }
    }
}
