#include "support/Displaytext.h"

#include <nlohmann/json.hpp>

#include "support/Utf8.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

void AppendByteEscape(std::string& out, uint8_t byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

void AppendCodePointEscape(std::string& out, uint32_t code) {
    const int digits = code > 0xFFFF ? 6 : 4;
    out += digits == 6 ? "\\U" : "\\u";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

struct Range {
    uint32_t first;
    uint32_t last;
};

// Unicode's format characters (Cf), the line and paragraph separators and the blank fillers,
// in ascending order.
constexpr Range kInvisible[] = {
    {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x115F, 0x1160},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0x3164, 0x3164},   {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// The space characters (Unicode category Zs).
bool IsSpace(uint32_t code) {
    return code == 0x20 || code == 0xA0 || code == 0x1680 || (code >= 0x2000 && code <= 0x200A) ||
           code == 0x202F || code == 0x205F || code == 0x3000;
}

// Where the run of spaces that ends the text starts (raw.size() when it ends otherwise).
size_t TrailingSpacesStart(const std::string& raw) {
    size_t start = raw.size();
    size_t i = 0;
    while (i < raw.size()) {
        uint32_t code = 0;
        const size_t length = DecodeUtf8(raw, i, &code);
        if (length == 0 || !IsSpace(code)) {
            start = raw.size();
        } else if (start == raw.size()) {
            start = i;
        }
        i += length == 0 ? 1 : length;
    }
    return start;
}

}  // namespace

bool IsInvisibleCharacter(uint32_t code) {
    for (const Range& r : kInvisible) {
        if (code < r.first) return false;
        if (code <= r.last) return true;
    }
    return false;
}

std::string DisplayText(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    const size_t trailing = TrailingSpacesStart(raw);
    size_t i = 0;
    while (i < raw.size()) {
        uint32_t code = 0;
        const size_t length = DecodeUtf8(raw, i, &code);
        if (length == 0) {
            AppendByteEscape(out, static_cast<uint8_t>(raw[i]));
            ++i;
        } else if (code < 0x20 || code == 0x7F || (code == 0x20 && i >= trailing)) {
            AppendByteEscape(out, static_cast<uint8_t>(code));
            ++i;
        } else if (IsInvisibleCharacter(code) || (i >= trailing && IsSpace(code))) {
            AppendCodePointEscape(out, code);
            i += length;
        } else {
            out.append(raw, i, length);
            i += length;
        }
    }
    return out;
}

std::string JsonText(const nlohmann::json& document, int indent) {
    // The serialiser writes valid UTF-8 (bad bytes as U+FFFD) and escapes the controls; the
    // invisible characters can only stand inside strings, where an escape means the same.
    const std::string plain =
        document.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(plain.size());
    // Lower-case hexadecimal digits, as the serialiser writes its own escapes.
    const auto appendUnit = [&out](uint32_t unit) {
        static const char kLowerHex[] = "0123456789abcdef";
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kLowerHex[(unit >> shift) & 0xF];
    };
    size_t i = 0;
    while (i < plain.size()) {
        uint32_t code = 0;
        const size_t length = DecodeUtf8(plain, i, &code);
        if (code == 0x7F && length == 1) {
            appendUnit(code);  // DEL, which JSON leaves alone, as the text style escapes it
        } else if (length > 1 && IsInvisibleCharacter(code)) {
            if (code > 0xFFFF) {
                appendUnit(0xD800 + ((code - 0x10000) >> 10));
                appendUnit(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                appendUnit(code);
            }
        } else {
            out.append(plain, i, length == 0 ? 1 : length);
        }
        i += length == 0 ? 1 : length;
    }
    return out;
}
