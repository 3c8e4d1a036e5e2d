#include "support/Displaytext.h"

#include <cstdint>

namespace {

const char kHex[] = "0123456789ABCDEF";

void AppendByteEscape(std::string& out, uint8_t byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

void AppendCodePointEscape(std::string& out, uint32_t code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

bool IsHiddenFormatCharacter(uint32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Length of the valid UTF-8 sequence at text[i] and its code point; 0 when there is none.
size_t DecodeSequence(const std::string& text, size_t i, uint32_t* code) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    size_t length;
    uint32_t value;
    uint32_t minimum;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (length - 1 > text.size() - i - 1) return 0;
    for (size_t k = 1; k < length; ++k) {
        const uint8_t next = byte(i + k);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return length;
}

}  // namespace

std::string DisplayText(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
        uint32_t code = 0;
        const size_t length = DecodeSequence(raw, i, &code);
        if (length == 0) {
            AppendByteEscape(out, static_cast<uint8_t>(raw[i]));
            ++i;
        } else if (code < 0x20 || code == 0x7F) {
            AppendByteEscape(out, static_cast<uint8_t>(code));
            ++i;
        } else if (IsHiddenFormatCharacter(code)) {
            AppendCodePointEscape(out, code);
            i += length;
        } else {
            out.append(raw, i, length);
            i += length;
        }
    }
    return out;
}

bool NeedsEscaping(const std::string& raw) {
    size_t i = 0;
    while (i < raw.size()) {
        uint32_t code = 0;
        const size_t length = DecodeSequence(raw, i, &code);
        if (length == 0 || code < 0x20 || code == 0x7F || IsHiddenFormatCharacter(code)) {
            return true;
        }
        i += length;
    }
    return false;
}
