// A text cut into rows: at line ends of every kind, and long lines in pieces of at most the
// row width that never split a character; line numbers and offsets found from rows and back.
#include "support/Textrows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row as "line:text", with "+" before the text of a row that goes on a line.
std::vector<std::string> Shown(const TextRows& rows) {
    std::vector<std::string> out;
    for (size_t k = 0; k < rows.RowCount(); ++k) {
        out.push_back(std::to_string(rows.LineOf(k)) + ":" + (rows.Continues(k) ? "+" : "") +
                      std::string(rows.Row(k)));
        EXPECT_EQ(rows.RowAt(rows.RowStart(k)), k);
    }
    return out;
}

}  // namespace

TEST(TextRows, CutsAtLineEndsAndLongLinesAtCharacters) {
    struct Case {
        std::string text;
        size_t width;
        std::vector<std::string> rows;
        size_t lines;
    };
    const std::string e = "\xC3\xA9";  // U+00E9, two bytes
    const std::vector<Case> cases = {
        {"", 8, {}, 0},
        {"one", 8, {"0:one"}, 1},
        {"a\nb\n", 8, {"0:a", "1:b"}, 2},
        {"a\r\nb\rc\n\nd", 8, {"0:a", "1:b", "2:c", "3:", "4:d"}, 5},
        {"\r\r\n\n", 8, {"0:", "1:", "2:"}, 3},
        {"abcdefghij\nk", 4, {"0:abcd", "0:+efgh", "0:+ij", "1:k"}, 2},
        {"abcdefgh", 4, {"0:abcd", "0:+efgh"}, 1},
        // A two-byte character at the cut goes to the next row whole.
        {"abc" + e + "d", 4, {"0:abc", "0:+" + e + "d"}, 1},
        // A four-byte character fills a row of 4.
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2, {"0:\xF0\x9F\x98\x80", "0:+\xF0\x9F\x98\x80"}, 1},
        {std::string(3, '\0'), 8, {std::string("0:") + std::string(3, '\0')}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextRows rows(c.text, c.width);
        EXPECT_EQ(Shown(rows), c.rows);
        EXPECT_EQ(rows.LineCount(), c.lines);
    }
}

TEST(TextRows, ManyRowsCostFourBytesEachAndNumberTheirLines) {
    // 5000 lines of 3000 bytes, then 100,000 empty lines: rows of 1024 bytes.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += std::string(3000, 'a' + i % 26) + "\n";
    text += std::string(100000, '\n');
    const TextRows rows(text);
    ASSERT_EQ(rows.RowCount(), 5000u * 3 + 100000);
    EXPECT_EQ(rows.LineCount(), 5000u + 100000);
    EXPECT_EQ(rows.WidestRow(), TextRows::kRowBytes);
    for (size_t k : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{1023}, size_t{1024},
                     size_t{14999}, size_t{15000}, size_t{114999}}) {
        SCOPED_TRACE(k);
        const size_t line = k < 15000 ? k / 3 : 5000 + (k - 15000);
        EXPECT_EQ(rows.LineOf(k), line);
        EXPECT_EQ(rows.Continues(k), k < 15000 && k % 3 != 0);
        EXPECT_EQ(rows.Row(k).size(), k < 15000 ? (k % 3 == 2 ? 3000u - 2048 : 1024u) : 0u);
    }
    // A line end belongs to the row it ends.
    EXPECT_EQ(rows.RowAt(3000), 2u);
    EXPECT_EQ(rows.RowAt(3001), 3u);
    EXPECT_EQ(rows.RowAt(text.size() - 1), rows.RowCount() - 1);
}
