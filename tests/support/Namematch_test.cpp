#include "support/Namematch.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(NameFilterTest, SubstringsAndWildcardsIgnoreLetterCase) {
    struct Case {
        const char* pattern;
        const char* name;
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
        {"?", "\xC3\xA9", true},  // one character of two bytes
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*", "", true},
        {"**a**", "bab", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(NameFilter(c.pattern).Matches(c.name), c.matches);
    }
    EXPECT_EQ(NameFilter("ui_??.PNG").RequiredText(), ".png");
    EXPECT_EQ(NameFilter("*").RequiredText(), "");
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

}  // namespace
