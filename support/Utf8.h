// Reading UTF-8 strictly: what is not a valid sequence is a byte on its own, never guessed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The valid UTF-8 sequence at text[i] (i < text.size()): its length, 1 to 4, with its code
// point in *code; 0 when none starts there (a stray or cut-short byte, an overlong form, a
// surrogate or a code point past U+10FFFF).
inline size_t DecodeUtf8(std::string_view text, size_t i, uint32_t* code) {
    const auto at = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = at(i);
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    size_t length;
    uint32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000;
    } else {
        return 0;
    }
    if (length > text.size() - i) return 0;
    uint32_t value = lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (at(i + k) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return length;
}
