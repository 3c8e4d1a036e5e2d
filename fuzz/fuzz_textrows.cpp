// The text view's rows on any bytes and row width: rows cover the text in order, none wider
// than the width, cut only where a character starts (when the text is UTF-8), and joined with
// their line ends they give the text back; line numbers and offsets agree with the rows.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/Textrows.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t width = 4 + data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const TextRows rows(text, width);
    Check(rows.Text() == text);
    const auto isLineEnd = [](const std::string& gap) {
        return gap == "\n" || gap == "\r" || gap == "\r\n";
    };
    size_t consumed = 0;  // the text's bytes the rows and their line ends have taken so far
    size_t line = 0;
    for (size_t k = 0; k < rows.RowCount(); ++k) {
        const std::string_view row = rows.Row(k);
        Check(rows.RowStart(k) == consumed);
        Check(row.size() <= width);
        Check(rows.RowAt(rows.RowStart(k)) == k);
        Check(!(k == 0 && rows.Continues(k)));
        if (k > 0 && !rows.Continues(k)) ++line;
        Check(rows.LineOf(k) == line);
        Check(row.find('\n') == std::string_view::npos && row.find('\r') == std::string_view::npos);
        if (rows.Continues(k)) {
            // A line is cut only when full, and not before a continuation byte unless the row
            // before would have lost more than 3 bytes.
            Check(rows.Row(k - 1).size() + 3 >= width);
            const auto lead = static_cast<uint8_t>(text[rows.RowStart(k)]);
            const size_t before = rows.Row(k - 1).size();
            Check((lead & 0xC0) != 0x80 || before == width || before + 3 == width);
        }
        consumed += row.size();
        if (k + 1 < rows.RowCount()) {
            const std::string gap = text.substr(consumed, rows.RowStart(k + 1) - consumed);
            Check(rows.Continues(k + 1) ? gap.empty() : isLineEnd(gap));
            consumed += gap.size();
        }
    }
    Check(rows.LineCount() == (rows.RowCount() ? line + 1 : 0));
    // What is left is the last line end, if any.
    const std::string rest = text.substr(consumed);
    Check(rest.empty() || isLineEnd(rest));
    return 0;
}
