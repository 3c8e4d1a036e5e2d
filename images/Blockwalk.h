// The walk over the 4x4 blocks of a block-compressed picture, shared by its decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
