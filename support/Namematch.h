// Matching and ordering names as people expect: a filter that is a substring or a wildcard
// pattern, letter case ignored, and the natural order in which "tex2" comes before "tex10".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The one rule by which entries are picked by a pattern: the window's filter over a folder's
// rows, its search of the whole archive and tovrel-cli's --glob all use it.
// - A pattern without "/" or "\" is matched against the entry's file name (the part after
//   the last "/", "\" or ":", see NameStart); a pattern with one against the whole path,
//   "\" read as "/" in both.
// - A pattern with "*" (any run of characters, "/" included) or "?" (one character) must
//   match all of that; any other pattern matches where it occurs in it.
// - Letter case is ignored by one rule, CaseKey's. The empty pattern matches everything.
// So "ui_??.png" finds levels/one/ui_02.png, and "levels/*/ui_*" or "*/one/*" find it by path.
class NameFilter {
  public:
    explicit NameFilter(const std::string& pattern = std::string());

    bool Empty() const { return key.empty(); }
    bool IsWildcard() const { return wildcard; }
    // True when the pattern is matched against whole paths, false for file names.
    bool MatchesPaths() const { return paths; }
    // CaseKey of the pattern, "\" as "/".
    const std::string& Key() const { return key; }
    // The longest run of Key() without "*" or "?": every match's key holds it (empty when
    // there is none).
    const std::string& RequiredText() const { return required; }

    // The entry path (or a name alone, for a pattern without "/") matched by the rule.
    bool Matches(std::string_view path) const;
    // As Matches, given the key (SearchKey) of what the pattern is matched against.
    bool MatchesKey(std::string_view searchKey) const;
    // The key of what this pattern is matched against in `path`: CaseKey of its file name, or
    // of the whole path with "\" as "/".
    std::string SearchKey(std::string_view path) const;

  private:
    std::string key;
    std::string required;
    bool wildcard = false;
    bool paths = false;
};

// Where the file name of an archive path starts: after its last "/", "\" or ":" (0 when it
// has none).
size_t NameStart(std::string_view path);

// The extension of the file name (after NameStart): from its last "." on, ASCII letters in
// lower case (".png" for "ui/Logo.PNG"); empty when the name has no ".".
std::string LowerExtension(std::string_view path);

// The one letter-case rule of names, folders and filters: a key that is equal for two texts
// exactly when they are equal without regard to letter case. UTF-8 text; ASCII letters fold as
// ASCII (so a Turkish locale cannot fold "I" to a dotless i), other characters by their simple
// lower-case mapping (twPlatform::LowerCaseCodePoint); bytes that are not valid UTF-8 stand
// for themselves, as 0xFF and the byte (0xFF never occurs in UTF-8). "*", "?", "/" and "\"
// are kept, so a pattern's key is a pattern over keys.
std::string CaseKey(std::string_view text);
// CaseKey(text) appended to key.
void AppendCaseKey(std::string& key, std::string_view text);

// The whole text against a pattern of bytes in which "*" is any run of characters and "?"
// one character (a UTF-8 lead byte with its continuation bytes, or an invalid byte as CaseKey
// writes it). Bytes compare as they are: take the CaseKey of both sides to ignore case.
// Iterative, going back only to the last "*", so it costs at most text x pattern steps.
bool WildcardMatch(std::string_view text, std::string_view pattern);

// ASCII letters to lower case, other bytes unchanged (the natural order's letter rule).
char FoldCase(char c);

// <0, 0 or >0 as a sorts before, with or after b: runs of digits compare by their value
// ("2" < "10", "007" after "7" only as a tie-break), letters without regard to case, and
// names equal in that order by their bytes, so the order is total.
int NaturalCompare(const char* a, size_t aSize, const char* b, size_t bSize);
inline int NaturalCompare(const std::string& a, const std::string& b) {
    return NaturalCompare(a.data(), a.size(), b.data(), b.size());
}

// Appends to key the natural order's sort key of text: compared as bytes (memcmp, the shorter
// first), two keys order their texts exactly as NaturalCompare does, so a list is sorted by
// making each row's key once and comparing keys, not texts. A key ends itself, so keys written
// one after another (a folder's, then a name's) order by the first text, then the next.
void AppendNaturalKey(std::string& key, std::string_view text);
