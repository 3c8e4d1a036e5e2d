// Matching and ordering names as people expect: a filter that is a substring or a wildcard
// pattern, letter case ignored, and the natural order in which "tex2" comes before "tex10".
// Letter case is folded for ASCII letters; other characters are compared as their bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class NameFilter {
  public:
    // An empty pattern matches every name. A pattern with "*" (any run of characters) or "?"
    // (one character) must match the whole name; any other pattern matches where it occurs.
    explicit NameFilter(const std::string& pattern = std::string());

    bool Empty() const { return pattern.empty(); }
    bool IsWildcard() const { return wildcard; }
    // The pattern with ASCII letters in lower case.
    const std::string& Lowered() const { return pattern; }
    // The longest run of the pattern without "*" or "?", lower case: every name that matches
    // holds it (empty when there is none).
    const std::string& RequiredText() const { return required; }

    bool Matches(const char* name, size_t size) const;
    bool Matches(const std::string& name) const { return Matches(name.data(), name.size()); }
    // As Matches, for a name whose ASCII letters are already lower case.
    bool MatchesLowered(const char* name, size_t size) const;

  private:
    std::string pattern;
    std::string required;
    bool wildcard = false;
};

// The whole text against a pattern of bytes in which "*" is any run of characters and "?"
// one character (a UTF-8 lead byte with its continuation bytes). Bytes compare as they are:
// fold both sides first to ignore case. Iterative, going back only to the last "*", so it
// costs at most text x pattern steps.
bool WildcardMatch(std::string_view text, std::string_view pattern);

// ASCII letters to lower case, other bytes unchanged.
char FoldCase(char c);
std::string FoldCase(const std::string& text);

// <0, 0 or >0 as a sorts before, with or after b: runs of digits compare by their value
// ("2" < "10", "007" after "7" only as a tie-break), letters without regard to case, and
// names equal in that order by their bytes, so the order is total.
int NaturalCompare(const char* a, size_t aSize, const char* b, size_t bSize);
inline int NaturalCompare(const std::string& a, const std::string& b) {
    return NaturalCompare(a.data(), a.size(), b.data(), b.size());
}
