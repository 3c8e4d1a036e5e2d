#include "support/Textrows.h"

#include <algorithm>
#include <cstring>

TextRows::TextRows(std::string text_, size_t rowBytes) : text(std::move(text_)) {
    if (text.size() > kMaxTextBytes) text.resize(kMaxTextBytes);
    rowBytes = std::max<size_t>(rowBytes, 4);
    const char* data = text.data();
    const size_t size = text.size();
    size_t at = 0;
    size_t newline = 0;  // the next "\n" at or after at, or size; each byte is looked at once
    bool found = false;
    while (at < size) {
        // The line from at to its end (a "\n", a "\r" or the text's end).
        if (!found || newline < at) {
            const void* nl = std::memchr(data + at, '\n', size - at);
            newline = nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) : size;
            found = true;
        }
        size_t end = newline;
        const void* cr = std::memchr(data + at, '\r', end - at);
        if (cr) end = static_cast<size_t>(static_cast<const char*>(cr) - data);
        bool continues = false;
        for (size_t row = at;;) {
            if (starts.size() % kCheckpoint == 0) {
                checkpoints.push_back(static_cast<uint32_t>(lines - (continues ? 1 : 0)));
            }
            starts.push_back(static_cast<uint32_t>(row) | (continues ? kContinues : 0));
            if (!continues) ++lines;
            if (end - row <= rowBytes) {
                widest = std::max(widest, end - row);
                break;
            }
            // Cut where a character starts: back over at most 3 continuation bytes.
            size_t cut = row + rowBytes;
            for (int k = 0; k < 3 && (static_cast<uint8_t>(data[cut]) & 0xC0) == 0x80; ++k) --cut;
            widest = std::max(widest, cut - row);
            row = cut;
            continues = true;
        }
        // Past the line end: "\r\n" is one.
        at = end;
        if (at < size && data[at] == '\r') ++at;
        if (at < size && data[at] == '\n' && (at == end || data[at - 1] == '\r')) ++at;
    }
}

std::string_view TextRows::Row(size_t row) const {
    const size_t start = RowStart(row);
    size_t end = text.size();
    if (row + 1 < starts.size()) {
        end = RowStart(row + 1);
        if (!Continues(row + 1)) {
            // Back over the line end that ends this row.
            if (end > start && text[end - 1] == '\n') --end;
            if (end > start && text[end - 1] == '\r') --end;
        }
    } else {
        if (end > start && text[end - 1] == '\n') --end;
        if (end > start && text[end - 1] == '\r') --end;
    }
    return std::string_view(text.data() + start, end - start);
}

size_t TextRows::LineOf(size_t row) const {
    const size_t checkpoint = row / kCheckpoint;
    size_t line = checkpoints[checkpoint];
    for (size_t k = checkpoint * kCheckpoint + 1; k <= row; ++k) {
        if (!Continues(k)) ++line;
    }
    // The checkpoint row itself counts as a line of its own unless it goes on one.
    return line;
}

size_t TextRows::RowAt(size_t offset) const {
    if (starts.empty()) return 0;
    const auto it = std::upper_bound(
        starts.begin(), starts.end(), offset,
        [](size_t value, uint32_t start) { return value < (start & kOffsetMask); });
    return it == starts.begin() ? 0 : static_cast<size_t>(it - starts.begin()) - 1;
}
