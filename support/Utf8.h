// The one UTF-8 decoder and encoder. Reading is strict: what is not a valid sequence is a byte
// on its own, never guessed at; each caller decides what such a byte becomes (an escape, a key
// of its own, a reason to read the text as Latin-1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// True when text[i] starts a sequence that would be valid but for the end of the text, which
// cuts it short (the head of a longer text read so far).
inline bool IsCutShortUtf8(std::string_view text, size_t i) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || length <= text.size() - i) return false;
    for (size_t k = i + 1; k < text.size(); ++k) {
        if ((static_cast<uint8_t>(text[k]) & 0xC0) != 0x80) return false;
    }
    return true;
}

// Appends the code point (at most U+10FFFF) as UTF-8.
inline void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}
