#include "support/Namematch.h"

#include <cstring>
#include <string_view>

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Length of the character that starts at text[i]: a UTF-8 lead byte with its continuation
// bytes; any other byte stands alone.
size_t CharacterLength(const char* text, size_t size, size_t i) {
    size_t length = 1;
    while (i + length < size && IsContinuation(text[i + length]) && length < 4) ++length;
    return length;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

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

std::string FoldCase(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = FoldCase(c);
    return out;
}

NameFilter::NameFilter(const std::string& text) : pattern(FoldCase(text)) {
    wildcard = pattern.find_first_of("*?") != std::string::npos;
    if (!wildcard) {
        required = pattern;
        return;
    }
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t end = pattern.find_first_of("*?", start);
        if (end == std::string::npos) end = pattern.size();
        if (end - start > required.size()) required = pattern.substr(start, end - start);
        start = end + 1;
    }
}

bool NameFilter::MatchesLowered(const char* name, size_t size) const {
    if (pattern.empty()) return true;
    if (wildcard) return WildcardMatch(std::string_view(name, size), pattern);
    if (pattern.size() > size) return false;
    return std::string_view(name, size).find(pattern) != std::string_view::npos;
}

bool NameFilter::Matches(const char* name, size_t size) const {
    if (pattern.empty()) return true;
    thread_local std::string lowered;
    lowered.assign(name, size);
    for (char& c : lowered) c = FoldCase(c);
    return MatchesLowered(lowered.data(), lowered.size());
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
