#include "archive/Pakpaths.h"

#include <gtest/gtest.h>

using namespace twVX9;

TEST(Pakpaths, ControlCharacterIsOneRule) {
    // DEL is a control character for extraction, packing and text output alike.
    for (const std::string& name : {std::string("a\x7F"
                                                "b"),
                                    std::string("a\x01"
                                                "b"),
                                    std::string("a\0b", 3)}) {
        std::string reason;
        EXPECT_TRUE(OutputComponents(name, &reason).empty()) << EscapeText(name);
        EXPECT_FALSE(IsStorableName(name, &reason));
        EXPECT_NE(EscapeText(name), name);
    }
    std::string reason;
    EXPECT_TRUE(IsStorableName("dir/file.txt", &reason));
    EXPECT_FALSE(IsStorableName("dir\\file.txt", &reason));
    EXPECT_FALSE(IsStorableName("dir//file.txt", &reason));
}

// Issue 10, fault 11: everything that moves a terminal or reorders text is escaped.
TEST(Pakpaths, Fault11EscapeTextEscapesC1AndBidiControls) {
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain/name.dds", "plain/name.dds"},
        {"tab\there", "tab\\x09here"},
        {"del\x7F", "del\\x7F"},
        {"csi\xC2\x9B"
         "2J",
         "csi\\xC2\\x9B2J"},             // U+009B
        {"c1\xC2\x80", "c1\\xC2\\x80"},  // U+0080
        {"stray\x9B"
         "2J",
         "stray\\x9B2J"},                                         // a lone byte 0x9B
        {"rlo\xE2\x80\xAEtxt.exe", "rlo\\xE2\\x80\\xAEtxt.exe"},  // U+202E
        {"lre\xE2\x80\xAA", "lre\\xE2\\x80\\xAA"},                // U+202A
        {"lri\xE2\x81\xA6", "lri\\xE2\\x81\\xA6"},                // U+2066
        {"pdi\xE2\x81\xA9", "pdi\\xE2\\x81\\xA9"},                // U+2069
        {"lrm\xE2\x80\x8E", "lrm\\xE2\\x80\\x8E"},                // U+200E
        {"rlm\xE2\x80\x8F", "rlm\\xE2\\x80\\x8F"},                // U+200F
        {"caf\xC3\xA9", "caf\xC3\xA9"},                           // letters stay
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},                         // U+00A0 is no control
        {"\xE2\x80\xAF", "\xE2\x80\xAF"},                         // U+202F neither
        {"latin1\xE9", "latin1\xE9"},                             // a stray byte above 0x9F stays
        {"cut\xE2\x80", "cut\xE2\\x80"},                          // a cut sequence: its bytes alone
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeText(c.text), c.shown) << c.shown;
}

TEST(Pakpaths, NormaliseFolderPath) {
    EXPECT_EQ(NormaliseFolderPath(""), "/");
    EXPECT_EQ(NormaliseFolderPath("/"), "/");
    EXPECT_EQ(NormaliseFolderPath("a\\b//c/"), "a/b/c/");
}
