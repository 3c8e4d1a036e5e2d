#include "support/Namematch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/Platform.h"
#include "support/Utf8.h"

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Length of the character that starts at text[i]: a UTF-8 lead byte with its continuation
// bytes, or 0xFF with the byte after it (an invalid byte as CaseKey writes it); any other byte
// stands alone.
size_t CharacterLength(const char* text, size_t size, size_t i) {
    if (static_cast<unsigned char>(text[i]) == 0xFF) return i + 1 < size ? 2 : 1;
    size_t length = 1;
    while (i + length < size && IsContinuation(text[i + length]) && length < 4) ++length;
    return length;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr uint32_t kInvalidByteBase = 0x110000;  // above every code point

// The character at text[pos] (pos < size), pos moved past it: a code point, or
// kInvalidByteBase + byte for a byte that does not start a valid UTF-8 sequence.
uint32_t DecodeOne(std::string_view text, size_t& pos) {
    uint32_t c = 0;
    const size_t length = DecodeUtf8(text, pos, &c);
    if (length == 0) return kInvalidByteBase + static_cast<unsigned char>(text[pos++]);
    pos += length;
    return c;
}

}  // namespace

void AppendCaseKey(std::string& key, std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const char b = text[pos];
        if (static_cast<unsigned char>(b) < 0x80) {
            key += FoldCase(b);
            ++pos;
            continue;
        }
        const uint32_t c = DecodeOne(text, pos);
        if (c >= kInvalidByteBase) {
            key += static_cast<char>(0xFF);
            key += static_cast<char>(c - kInvalidByteBase);
            continue;
        }
        // A character that folds into ASCII keys like that letter, whatever the platform's
        // table says (Wine's leaves the Kelvin sign as it is).
        const uint32_t lower = c == 0x212A ? 'k' : twPlatform::LowerCaseCodePoint(c);
        AppendUtf8(key, lower >= kInvalidByteBase ? c : lower);
    }
}

std::string CaseKey(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    AppendCaseKey(key, text);
    return key;
}

size_t NameStart(std::string_view path) {
    const size_t last = path.find_last_of("/\\:");
    return last == std::string_view::npos ? 0 : last + 1;
}

std::string LowerExtension(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < NameStart(path)) return std::string();
    std::string extension(path.substr(dot));
    for (char& c : extension) c = FoldCase(c);
    return extension;
}

bool WildcardMatch(std::string_view text, std::string_view pattern) {
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::string_view::npos;
    size_t starN = 0;
    while (n < text.size()) {
        if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharacterLength(text.data(), text.size(), n);
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == text[n]) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP;
            starN += CharacterLength(text.data(), text.size(), starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

NameFilter::NameFilter(const std::string& pattern) {
    paths = pattern.find_first_of("/\\") != std::string::npos;
    key = CaseKey(pattern);
    if (paths) std::replace(key.begin(), key.end(), '\\', '/');
    wildcard = key.find_first_of("*?") != std::string::npos;
    if (!wildcard) {
        required = key;
        return;
    }
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find_first_of("*?", start);
        if (end == std::string::npos) end = key.size();
        if (end - start > required.size()) required = key.substr(start, end - start);
        start = end + 1;
    }
}

std::string NameFilter::SearchKey(std::string_view path) const {
    if (!paths) return CaseKey(path.substr(NameStart(path)));
    std::string searchKey = CaseKey(path);
    std::replace(searchKey.begin(), searchKey.end(), '\\', '/');
    return searchKey;
}

bool NameFilter::MatchesKey(std::string_view searchKey) const {
    if (key.empty()) return true;
    if (wildcard) return WildcardMatch(searchKey, key);
    return searchKey.find(key) != std::string_view::npos;
}

bool NameFilter::Matches(std::string_view path) const {
    if (key.empty()) return true;
    return MatchesKey(SearchKey(path));
}

int NaturalCompare(const char* a, size_t aSize, const char* b, size_t bSize) {
    size_t i = 0;
    size_t j = 0;
    while (i < aSize && j < bSize) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Skip leading zeros, then the longer run is the larger number; equal lengths
            // compare digit by digit.
            size_t ai = i;
            size_t bj = j;
            while (ai < aSize && a[ai] == '0') ++ai;
            while (bj < bSize && b[bj] == '0') ++bj;
            size_t aEnd = ai;
            size_t bEnd = bj;
            while (aEnd < aSize && IsDigit(a[aEnd])) ++aEnd;
            while (bEnd < bSize && IsDigit(b[bEnd])) ++bEnd;
            if (aEnd - ai != bEnd - bj) return aEnd - ai < bEnd - bj ? -1 : 1;
            for (size_t k = 0; k < aEnd - ai; ++k) {
                if (a[ai + k] != b[bj + k]) return a[ai + k] < b[bj + k] ? -1 : 1;
            }
            i = aEnd;
            j = bEnd;
            continue;
        }
        const unsigned char ca = static_cast<unsigned char>(FoldCase(a[i]));
        const unsigned char cb = static_cast<unsigned char>(FoldCase(b[j]));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < aSize) return 1;
    if (j < bSize) return -1;
    // Equal but for case or leading zeros: the bytes decide.
    const int bytes = std::memcmp(a, b, aSize < bSize ? aSize : bSize);
    if (bytes != 0) return bytes;
    return aSize == bSize ? 0 : (aSize < bSize ? -1 : 1);
}

namespace {

// A byte of a key part: 0 is written as 0 1, so that the part's end, 0 0, sorts before
// anything that could follow in a longer part.
// Writes a byte of a key part at out: a zero byte as 0, 1, so that 0, 0 ends the part.
char* PutKeyByte(char* out, unsigned char byte) {
    *out++ = static_cast<char>(byte);
    if (byte == 0) *out++ = '\1';
    return out;
}

char* EndKeyPart(char* out) {
    *out++ = '\0';
    *out++ = '\0';
    return out;
}

}  // namespace

void AppendNaturalKey(std::string& key, std::string_view text) {
    // Written in place: a list sorts by a key for each of up to millions of rows. A text byte
    // takes at most 2 key bytes, a run of digits at most 9 more (its "0" and its count), and
    // each part ends with 2.
    const size_t size = text.size();
    const size_t was = key.size();
    key.resize(was + 11 * size + 4);
    char* const begin = &key[was];
    char* out = begin;
    // NaturalCompare's first pass: a run of digits as "0" (below any byte a letter or other
    // character folds to exactly where a digit is), the count of its digits after the leading
    // zeros (4 bytes, most significant first) and those digits; other bytes folded.
    for (size_t i = 0; i < size;) {
        if (!IsDigit(text[i])) {
            out = PutKeyByte(out, static_cast<unsigned char>(FoldCase(text[i])));
            ++i;
            continue;
        }
        while (i < size && text[i] == '0') ++i;
        const size_t first = i;
        while (i < size && IsDigit(text[i])) ++i;
        const uint64_t digits = i - first;
        *out++ = '0';
        for (int shift = 24; shift >= 0; shift -= 8)
            out = PutKeyByte(out, static_cast<unsigned char>((digits >> shift) & 0xFF));
        out = std::copy(text.data() + first, text.data() + i, out);
    }
    out = EndKeyPart(out);
    // The tie-break: the bytes as they are.
    for (char c : text) out = PutKeyByte(out, static_cast<unsigned char>(c));
    out = EndKeyPart(out);
    key.resize(was + static_cast<size_t>(out - begin));
}
