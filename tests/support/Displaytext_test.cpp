/*
 * Checks how text from untrusted names is made visible, once for people and once for JSON.
 * DisplayText writes out characters that could hide or reorder a name, IsInvisibleCharacter
 * decides on single code points, and JsonText makes similar characters visible without changing
 * what a parser reads back. All three tests are tables of input and exact output.
 */
#include "support/Displaytext.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
        {"inner spaces stay", "my file .txt", "my file .txt"},
        {"inner no-break space stays", "\xC2\xA0nbsp", "\xC2\xA0nbsp"},
        {"newline", "a\nb", "a\\x0Ab"},
        {"tab", "tab\there", "tab\\x09here"},
        {"NUL inside a name and DEL", std::string("nul\0byte.txt\x7F", 13),
         "nul\\x00byte.txt\\x7F"},
        {"right-to-left override", "x/\xE2\x80\xAEgnp.exe", "x/\\u202Egnp.exe"},
        {"embedding", "lre\xE2\x80\xAA", "lre\\u202A"},
        {"isolates", "\xE2\x81\xA6.\xE2\x81\xA9", "\\u2066.\\u2069"},
        {"marks", "\xE2\x80\x8E\xE2\x80\x8F", "\\u200E\\u200F"},
        {"C1 control", "a\xC2\x85", "a\\u0085"},
        {"CSI as a C1 control",
         "csi\xC2\x9B"
         "2J",
         "csi\\u009B2J"},
        {"CSI as a stray byte",
         "stray\x9B"
         "2J",
         "stray\\x9B2J"},
        {"zero-width space", "zero\xE2\x80\x8Bwidth.txt", "zero\\u200Bwidth.txt"},
        {"zero-width non-joiner and joiner", "a\xE2\x80\x8C\xE2\x80\x8D", "a\\u200C\\u200D"},
        {"byte order mark", "\xEF\xBB\xBFname.txt", "\\uFEFFname.txt"},
        {"soft hyphen", "soft\xC2\xADhyphen", "soft\\u00ADhyphen"},
        {"word joiner", "word\xE2\x81\xA0joiner", "word\\u2060joiner"},
        {"Arabic letter mark", "x\xD8\x9C", "x\\u061C"},
        {"line and paragraph separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "a\\u2028b\\u2029"},
        {"Hangul filler", "x\xE3\x85\xA4y", "x\\u3164y"},
        {"tag character", "flag\xF3\xA0\x81\x81", "flag\\U0E0041"},
        {"trailing space", "trail.exe ", "trail.exe\\x20"},
        {"trailing spaces", "trail.exe  ", "trail.exe\\x20\\x20"},
        {"trailing no-break space", "trail.exe\xC2\xA0", "trail.exe\\u00A0"},
        {"only a space", " ", "\\x20"},
        {"space then a name", " lead", " lead"},
        {"byte that is no UTF-8", "a\xFF.txt", "a\\xFF.txt"},
        {"cut-short sequence at the end", "a\xE2\x80", "a\\xE2\\x80"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DisplayText(c.raw), c.shown);
    }
}

TEST(DisplayTextTest, InvisibleCharactersAreTheFormatClassAndTheSeparators) {
    struct Case {
        uint32_t code;
        bool invisible;
    };
    // Mostly the two sides of each range's edge, such as 0x0605 and 0x0606, or the gap at 0x2065.
    // DEL and the no-break space are false here although DisplayText can escape them, so it has
    // rules beyond this function: DEL as a control, the no-break space by its place at the end.
    const Case cases[] = {
        {0x0041, false}, {0x007F, false}, {0x0080, true},   {0x009F, true},    {0x00A0, false},
        {0x00AD, true},  {0x0600, true},  {0x0605, true},   {0x0606, false},   {0x200A, false},
        {0x200B, true},  {0x200F, true},  {0x2010, false},  {0x2027, false},   {0x2028, true},
        {0x202E, true},  {0x202F, false}, {0x205F, false},  {0x2060, true},    {0x2064, true},
        {0x2065, false}, {0x2066, true},  {0x206F, true},   {0x2070, false},   {0xFEFF, true},
        {0xFFFB, true},  {0xFFFC, false}, {0x1D173, true},  {0x1D17B, false},  {0xE0001, true},
        {0xE0020, true}, {0xE007F, true}, {0xE0080, false}, {0x10FFFF, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsInvisibleCharacter(c.code), c.invisible) << std::hex << c.code;
    }
}

// JSON output: the same characters as DisplayText escapes, in JSON's escapes, so that a parser
// gives back the very text; bytes that are no UTF-8 cannot be JSON text and become U+FFFD.
TEST(DisplayTextTest, JsonTextEscapesTheInvisibleCharactersAsJsonDoes) {
    struct Case {
        const char* what;
        std::string raw;
        std::string json;  // the string as it stands in the document
        std::string parsed;
    };
    // JSON has only four-digit escapes, so a character past U+FFFF needs a surrogate pair: 0xE0041
    // - 0x10000 = 0xD0041, whose upper bits 0x340 give DB40 and lower bits 0x41 give DC41. In the
    // last row alone parsed differs from raw, as the bad byte is replaced for good.
    const Case cases[] = {
        {"plain and accented", "caf\xC3\xA9/a.png", "\"caf\xC3\xA9/a.png\"", "caf\xC3\xA9/a.png"},
        {"newline, NUL and DEL", std::string("a\nb\0\x7F", 5), "\"a\\nb\\u0000\\u007f\"",
         std::string("a\nb\0\x7F", 5)},
        {"right-to-left override", "x\xE2\x80\xAEgnp.exe", "\"x\\u202egnp.exe\"",
         "x\xE2\x80\xAEgnp.exe"},
        {"CSI",
         "\xC2\x9B"
         "31m",
         "\"\\u009b31m\"",
         "\xC2\x9B"
         "31m"},
        {"zero-width space and byte order mark", "a\xE2\x80\x8B\xEF\xBB\xBF", "\"a\\u200b\\ufeff\"",
         "a\xE2\x80\x8B\xEF\xBB\xBF"},
        {"a tag past U+FFFF", "\xF3\xA0\x81\x81", "\"\\udb40\\udc41\"", "\xF3\xA0\x81\x81"},
        {"a byte that is no UTF-8", "a\xFF", "\"a\xEF\xBF\xBD\"", "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An indent of -1 asks for compact output on one line, so the text is just the quoted
        // string. With its default settings dump() would throw on the row with invalid UTF-8.
        const std::string text = JsonText(nlohmann::json(c.raw), -1);
        EXPECT_EQ(text, c.json);
        // Comparing the text alone would accept an escape that is readable but wrong; parsing it
        // proves that the characters survive.
        EXPECT_EQ(nlohmann::json::parse(text).get<std::string>(), c.parsed);
    }
    // Only strings hold them: the document's structure is as dump() writes it.
    const nlohmann::json document = {{"path", "\xE2\x80\xAE"}, {"size", 3}};
    // With an indent of 2 the line breaks between members must stay real ones, while the override
    // inside the value is escaped.
    EXPECT_EQ(JsonText(document, 2), "{\n  \"path\": \"\\u202e\",\n  \"size\": 3\n}");
}

}  // namespace
