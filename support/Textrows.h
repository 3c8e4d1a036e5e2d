// A text cut into the rows a viewer draws: a row ends at each line end ("\n", "\r\n" or "\r"),
// and a line longer than the row width goes on in the rows after it, cut after at most that
// many bytes where a UTF-8 character starts. Only where each row starts is kept (4 bytes a
// row), so that a text of millions of short lines or of one long line costs little beyond
// itself, and a viewer lays out only the rows it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextRows {
  public:
    // The widest row in bytes: about a screen's width of text or more, and short enough that
    // a row is drawn at once.
    static constexpr size_t kRowBytes = 1024;
    // The most of a text that is kept: row starts are 31-bit offsets.
    static constexpr size_t kMaxTextBytes = (size_t{1} << 31) - 1;

    TextRows() = default;
    // Takes text (cut at kMaxTextBytes) and finds its rows; rowBytes below 4 counts as 4, so
    // that a row holds any UTF-8 character. A line end at the very end starts no row of its
    // own; an empty text has no row.
    explicit TextRows(std::string text, size_t rowBytes = kRowBytes);

    const std::string& Text() const { return text; }
    size_t RowCount() const { return starts.size(); }
    // Row k's bytes without its line end.
    std::string_view Row(size_t row) const;
    // Where row k starts in the text.
    size_t RowStart(size_t row) const { return starts[row] & kOffsetMask; }
    // True when row k goes on with the line of the row before it.
    bool Continues(size_t row) const { return (starts[row] & kContinues) != 0; }
    // The line (from 0) that row k belongs to, and how many lines there are.
    size_t LineOf(size_t row) const;
    size_t LineCount() const { return lines; }
    // The row that holds byte offset of the text (a line end belongs to the row it ends).
    size_t RowAt(size_t offset) const;
    // The most bytes in one row.
    size_t WidestRow() const { return widest; }

  private:
    static constexpr uint32_t kContinues = uint32_t{1} << 31;
    static constexpr uint32_t kOffsetMask = kContinues - 1;
    // The line of every kCheckpoint-th row, so that LineOf counts at most that many rows.
    static constexpr size_t kCheckpoint = 1024;

    std::string text;
    std::vector<uint32_t> starts;       // each row's start, kContinues when it goes on a line
    std::vector<uint32_t> checkpoints;  // LineOf(k * kCheckpoint)
    size_t lines = 0;
    size_t widest = 0;
};
