// The block and pixel layouts a texture's data can have, their block sizes and their names.
#pragma once

#include <cstddef>

enum class TextureKind : int {
    Rgba8 = 1,   // 4-byte RGBA pixels (masked pixels after conversion)
    Dxt1 = 2,    // BC1
    Dxt3 = 3,    // BC2
    Dxt5 = 4,    // BC3
    Bc4 = 5,     // one channel, shown grey
    Bc4s = 6,    // one signed channel
    Bc5 = 7,     // red and green
    Bc5s = 8,    // signed red and green
    Bc6h = 9,    // unsigned half-float RGB
    Bc6hs = 10,  // signed half-float RGB
    Bc7 = 11,
};

// Bytes of one 4x4 block (0 for Rgba8, which has no blocks).
constexpr size_t TextureBlockBytes(TextureKind kind) {
    switch (kind) {
        case TextureKind::Rgba8:
            return 0;
        case TextureKind::Dxt1:
        case TextureKind::Bc4:
        case TextureKind::Bc4s:
            return 8;
        default:
            return 16;
    }
}

// The name a user knows the layout by ("DXT5", "BC7", "RGBA8").
const char* TextureKindName(TextureKind kind);
