#include "support/Namematch.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixtures/Namefiltercases.h"

namespace {

TEST(NameFilterTest, SubstringsAndWildcardsIgnoreLetterCase) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"", "anything", true},
        {"BUT", "button.dds", true},
        {"ton.d", "Button.DDS", true},
        {"x", "button.dds", false},
        {"*.dds", "button.DDS", true},
        {"*.dds", "button.dds.bak", false},
        {"ui_??.png", "ui_01.png", true},
        {"ui_??.png", "ui_1.png", false},
        {"ui_??.png", "ui_001.png", false},
        {"ui_??.png", "levels/one/ui_02.png", true},  // a name pattern: the name alone
        {"b?tton", "tex/UI/Button.dds", false},       // wildcards do not search for a part
        {"*b?tton*", "tex/UI/Button.dds", true},
        {"ui", "tex/UI/Button.dds", false},     // the folder is not part of the name
        {"ui/but", "tex/UI/Button.dds", true},  // with "/": the whole path
        {"ui/but", "tex\\UI\\Button.dds", true},
        {"tex/*/b?tton.dds", "tex/UI/Button.dds", true},
        {"*.dd", "tex/UI/Button.dds", false},
        {"?", "\xC3\xA9", true},             // one character of two bytes
        {"?", "\xFF", true},                 // a byte that is no UTF-8 is one character too
        {"\xC3\x89", "\xC3\xA9.txt", true},  // É and é: one letter-case rule for all
        {"\xC3\x84rger/\xC3\x96L", "\xC3\xA4rger/\xC3\xB6l.txt", true},
        {"K", "\xE2\x84\xAA.txt", true},  // the Kelvin sign folds to k
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*", "", true},
        {"**a**", "bab", true},
        {"a*?*c", "abc", true},
        {"a?c", "ac", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
        EXPECT_EQ(NameFilter(c.pattern).Matches(c.path), c.matches);
    }
    EXPECT_EQ(NameFilter("ui_??.PNG").RequiredText(), ".png");
    EXPECT_EQ(NameFilter("*").RequiredText(), "");
    EXPECT_FALSE(NameFilter("*.png").MatchesPaths());
    EXPECT_TRUE(NameFilter("a\\b").MatchesPaths());
}

// The table every use of the filter is held to (see also the window's and --glob's tests).
TEST(NameFilterTest, TheSharedTable) {
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.pattern);
        std::vector<int> picks;
        const NameFilter filter(c.pattern);
        for (size_t i = 0; i < kFilterPaths.size(); ++i) {
            if (filter.Matches(kFilterPaths[i])) picks.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(picks, c.picks);
    }
}

TEST(CaseKeyTest, EqualExactlyWhenEqualWithoutLetterCase) {
    EXPECT_EQ(CaseKey("Textures/UI"), "textures/ui");
    EXPECT_EQ(CaseKey("\xC3\x89t\xC3\xA9"), CaseKey("\xC3\xA9T\xC3\x89"));
    EXPECT_NE(CaseKey("\xC3\x89"), CaseKey("e"));
    EXPECT_EQ(CaseKey("\xFF"), std::string("\xFF\xFF"));
    EXPECT_NE(CaseKey("\xC3"), CaseKey("\xC3\x89"));
    EXPECT_EQ(CaseKey("*?/\\"), "*?/\\");
}

TEST(NameStartTest, AfterTheLastSlashBackslashOrColon) {
    EXPECT_EQ(NameStart("a/b\\c:d.txt"), 6u);
    EXPECT_EQ(NameStart("plain.txt"), 0u);
    EXPECT_EQ(NameStart("dir/"), 4u);
}

TEST(NameFilterTest, PathologicalPatternEndsQuickly) {
    const std::string name(2000, 'a');
    EXPECT_FALSE(NameFilter("*a*a*a*a*a*a*a*a*a*b").Matches(name));
}

TEST(NaturalCompareTest, NumbersByValueLettersWithoutCaseAndATotalOrder) {
    std::vector<std::string> names = {"tex10", "tex2", "Tex1", "tex01", "tex", "b", "A", "tex1"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; });
    // Equal in the natural order, "Tex1", "tex01" and "tex1" fall back on their bytes.
    const std::vector<std::string> expected = {"A",     "b",    "tex",  "Tex1",
                                               "tex01", "tex1", "tex2", "tex10"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(NaturalCompare("same", "same"), 0);
    EXPECT_LT(NaturalCompare("a99999999999999999999999", "a100000000000000000000000"), 0);
}

// Keys compared as bytes order every pair of names as NaturalCompare does: names with digit
// runs against letters and ends, leading zeros, case, NUL and high bytes, prefixes of each
// other; and a folder's key followed by a name's orders by the folder first.
TEST(NaturalKeyTest, KeysOrderAsNaturalCompareForEveryPair) {
    const std::vector<std::string> names = {"",
                                            "0",
                                            "00",
                                            "007",
                                            "7",
                                            "10",
                                            "9",
                                            "a",
                                            "A",
                                            "a0",
                                            "a00",
                                            "a1",
                                            "a01",
                                            "a1b",
                                            "a10",
                                            "a9z",
                                            "a 1",
                                            "a/1",
                                            "a:1",
                                            "a_1",
                                            "tex2",
                                            "tex10",
                                            "Tex1",
                                            "tex01",
                                            "x.dds",
                                            "x.DDS",
                                            "x1.dds",
                                            "x1",
                                            "x~",
                                            "\x7f",
                                            "\xc3\xa9",
                                            "\xff",
                                            std::string("n\0b", 3),
                                            std::string("n\0", 2),
                                            std::string("n\0\0", 3),
                                            "n",
                                            "nb",
                                            "n1",
                                            "a99999999999999999999999",
                                            "a100000000000000000000000"};
    const auto key = [](const std::string& text) {
        std::string made;
        AppendNaturalKey(made, text);
        return made;
    };
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            EXPECT_EQ(sign(key(a).compare(key(b))), sign(NaturalCompare(a, b)))
                << "\"" << a << "\" against \"" << b << "\"";
        }
    }
    // Folder, then name: "a/" before "a1/" whatever the names, and within a folder by name.
    const auto pair = [](const std::string& folder, const std::string& name) {
        std::string made;
        AppendNaturalKey(made, folder);
        AppendNaturalKey(made, name);
        return made;
    };
    EXPECT_LT(pair("a", "zzz"), pair("a1", "a"));
    EXPECT_LT(pair("a", "b2"), pair("a", "b10"));
    EXPECT_LT(pair("a", std::string("\0", 1)), pair("a", "\x01"));
    EXPECT_LT(pair("", "z"), pair(std::string("\0", 1), "a"));
}

}  // namespace
