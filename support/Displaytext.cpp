#include "support/Displaytext.h"

#include <cstdint>

#include "support/Utf8.h"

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

}  // namespace

std::string DisplayText(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
        uint32_t code = 0;
        const size_t length = DecodeUtf8(raw, i, &code);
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
        const size_t length = DecodeUtf8(raw, i, &code);
        if (length == 0 || code < 0x20 || code == 0x7F || IsHiddenFormatCharacter(code)) {
            return true;
        }
        i += length;
    }
    return false;
}
