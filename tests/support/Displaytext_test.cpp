#include "support/Displaytext.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayTextTest, HostileCharactersAreWrittenOutAndOthersKept) {
    struct Case {
        const char* what;
        std::string raw;
        std::string shown;
    };
    const Case cases[] = {
        {"plain", "textures/ui/button.dds", "textures/ui/button.dds"},
        {"backslash paths stay", "a\\b.txt", "a\\b.txt"},
        {"accented letters stay", "caf\xC3\xA9.png", "caf\xC3\xA9.png"},
        {"four-byte character stays", "\xF0\x9F\x98\x80.txt", "\xF0\x9F\x98\x80.txt"},
        {"newline", "a\nb", "a\\x0Ab"},
        {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\x00b\\x7F"},
        {"right-to-left override", "x/\xE2\x80\xAEgnp.exe", "x/\\u202Egnp.exe"},
        {"isolates", "\xE2\x81\xA6.\xE2\x81\xA9", "\\u2066.\\u2069"},
        {"marks", "\xE2\x80\x8E\xE2\x80\x8F", "\\u200E\\u200F"},
        {"C1 control", "a\xC2\x85", "a\\u0085"},
        {"byte that is no UTF-8", "a\xFF.txt", "a\\xFF.txt"},
        {"cut-short sequence at the end", "a\xE2\x80", "a\\xE2\\x80"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DisplayText(c.raw), c.shown);
        EXPECT_EQ(NeedsEscaping(c.raw), c.raw != c.shown);
    }
}

}  // namespace
